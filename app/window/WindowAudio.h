// The window's sound: one mono output device (where a sound device or server exists) on which
// every audio source's new plays are queued as synthesized clips. Sound can be muted and its
// volume set (the player's settings).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/Handle.h"

namespace engine {
class AudioSource;
class World;
}  // namespace engine

namespace app {

class WindowAudio {
 public:
  WindowAudio() = default;
  ~WindowAudio();
  WindowAudio(const WindowAudio&) = delete;
  WindowAudio& operator=(const WindowAudio&) = delete;

  // Opens the output device after SDL video started; without one the game plays silent (logged).
  void open();
  bool available() const { return device_ != 0; }
  // Queues the clip of every audio source that played since the last call.
  void playNewSounds(engine::World& world);
  // Plays one clip now (unless muted or without a device).
  void play(const std::string& clip);

  void setMuted(bool muted) { muted_ = muted; }
  bool muted() const { return muted_; }
  // 0 (silent) to 1 (as synthesized).
  void setVolume(float volume);
  float volume() const { return volume_; }

 private:
  uint32_t device_ = 0;
  bool muted_ = false;
  float volume_ = 1.0f;
  // Per source, the object it belongs to and the play count heard last.
  std::unordered_map<const engine::AudioSource*, std::pair<engine::ObjectId, int>> heard_;
  std::map<std::string, std::vector<float>> clips_;  // rendered once
  std::vector<float> scaled_;
};

}  // namespace app
