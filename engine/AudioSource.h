// A sound an object can play. Play counts; the desktop frontend turns new plays into sound.
#pragma once

#include <string>

#include "engine/Component.h"

namespace engine {

class AudioSource : public Component {
 public:
  std::string clip;  // name of the sound, e.g. "click"
  float volume = 1;
  void Play() { ++playCount_; }
  int playCount() const { return playCount_; }

 private:
  int playCount_ = 0;
};

}  // namespace engine
