// A clickable area of the screen overlay. The world clicks the topmost visible, interactable
// button under a pointer press in its input step; Click() runs the handlers in order.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

class UIButton : public Component {
 public:
  Rect rect{};
  Color color{0.2f, 0.5f, 0.9f, 1};
  bool interactable = true;
  int order = 0;

  void AddListener(std::function<void()> handler) { onClick_.push_back(std::move(handler)); }
  void RemoveAllListeners() { onClick_.clear(); }
  void Click() {
    auto handlers = onClick_;  // a handler may change the list
    for (auto& h : handlers)
      h();
  }
  size_t listenerCount() const { return onClick_.size(); }

 private:
  std::vector<std::function<void()>> onClick_;
};

}  // namespace engine
