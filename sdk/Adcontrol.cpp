// Adcontrol: single instance, SDK start-up and the first three ad requests.
#include "sdk/Adcontrol.h"

#include "engine/GameObject.h"
#include "engine/World.h"
#include "sdk/KEMBManager.h"

namespace Kemb {

void Adcontrol::Awake() {
  Adcontrol* registered = instance.get();
  if (!registered) {
    instance = handle<Adcontrol>();
    return;
  }
  if (&registered->gameObject() != &gameObject())
    world().Destroy(&gameObject());
}

void Adcontrol::Start() {
  if (instance.get() != this)
    return;  // a copy that is going away
  world().DontDestroyOnLoad(&gameObject());
  KEMBManager::init();
  RequestInterstitial();
  RequestBanner();
  RequestRewardBasedVideo();
}

void Adcontrol::RequestInterstitial() {
  KEMBManager::loadAdvertmentIfNot(INTERSTITIAL_PLACEMENT, &gameObject(), nullptr);
}

void Adcontrol::RequestBanner() {
  KEMBManager::loadAdvertmentIfNot(BANNER_PLACEMENT, &gameObject(), nullptr);
}

void Adcontrol::RequestRewardBasedVideo() {
  KEMBManager::loadAdvertmentIfNot(REWARDVIDEO_PLACEMENT, &gameObject(), nullptr);
}

}  // namespace Kemb
