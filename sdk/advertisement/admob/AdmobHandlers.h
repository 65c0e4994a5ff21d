// Binds a controller's event handler to an AdMob ad object's event so that the call is skipped
// once the controller is gone (ad objects can outlive the controller that made them).
#pragma once

#include <functional>
#include <memory>

#include "engine/LifeToken.h"

namespace Kemb::advertisement::Admob {

template <class Controller, class Args>
std::function<void(const void*, const Args&)> bindHandler(engine::LifeToken::Watch life, Controller* self,
                                                          void (Controller::*handler)(const void*,
                                                                                      const Args&)) {
  return [life = std::move(life), self, handler](const void* sender, const Args& args) {
    if (life.alive())
      (self->*handler)(sender, args);
  };
}

}  // namespace Kemb::advertisement::Admob
