// Sound output: the device, the clips and the queue.
#include "app/window/WindowAudio.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "app/window/SoundSynth.h"
#include "engine/AudioSource.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"

namespace app {

// Turns rising play counts into queued mono float samples. open() must succeed first, as play()
// returns early while device_ is 0. Each playNewSounds() call compares the sources' counts with
// those in heard_ and passes new plays to play(), which renders a clip once, scales a copy and
// queues it.
WindowAudio::~WindowAudio() {
  if (device_)
    SDL_CloseAudioDevice(device_);
}

void WindowAudio::open() {
  // Sound only where a sound device or server exists (otherwise the audio libraries complain).
  std::error_code ec;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  bool soundServer = runtime && (std::filesystem::exists(std::filesystem::path(runtime) / "pulse", ec) ||
                                 std::filesystem::exists(std::filesystem::path(runtime) / "pipewire-0", ec));
  if ((soundServer || std::filesystem::exists("/dev/snd", ec)) && SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    SDL_AudioSpec want{}, have{};
    want.freq = SoundSynth::kSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 1024;
    // With no allowed changes, SDL converts from this format itself, so `have` needs no check. The
    // device opens paused.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_)
      SDL_PauseAudioDevice(device_, 0);
  }
  if (!device_)
    engine::Log::get().info("No audio device found: the game plays without sound");
}

void WindowAudio::setVolume(float volume) {
  volume_ = std::clamp(volume, 0.0f, 1.0f);
}

void WindowAudio::play(const std::string& clip) {
  if (!device_ || muted_ || volume_ <= 0)
    return;
  auto it = clips_.find(clip);
  if (it == clips_.end())
    it = clips_.emplace(clip, SoundSynth::Render(clip)).first;
  const std::vector<float>* buf = &it->second;
  if (volume_ < 1.0f) {
    // Scaling a copy keeps the cached clip at full level for later volumes.
    scaled_ = *buf;
    for (float& v : scaled_)
      v *= volume_;
    buf = &scaled_;
  }
  // Sounds never pile up behind one another for more than a moment.
  if (SDL_GetQueuedAudioSize(device_) > SoundSynth::kSampleRate * sizeof(float) / 4)
    SDL_ClearQueuedAudio(device_);
  // SDL copies the samples, so scaled_ can be reused at once.
  SDL_QueueAudio(device_, buf->data(), static_cast<Uint32>(buf->size() * sizeof(float)));
}

void WindowAudio::playNewSounds(engine::World& world) {
  for (auto* src : world.FindObjectsOfType<engine::AudioSource>()) {
    auto it = heard_.find(src);
    engine::ObjectId owner = src->gameObject().id();
    // The owner id tells a new source at a reused address from the old one. A first meeting only
    // records the count, without sound.
    if (it == heard_.end() || !(it->second.first == owner)) {
      heard_[src] = {owner, src->playCount()};
      continue;
    }
    if (src->playCount() > it->second.second)
      play(src->clip);
    // Updated even when muted, so unmuting replays nothing; a jump from 3 to 5 plays once.
    it->second.second = src->playCount();
  }
}

}  // namespace app
