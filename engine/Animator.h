// Boolean animation parameters; a frontend plays the clip a parameter selects.
#pragma once

#include <map>
#include <string>

#include "engine/Component.h"

namespace engine {

class Animator : public Component {
 public:
  void SetBool(const std::string& name, bool value) {
    params_[name] = value;
    ++changes_;
  }
  bool GetBool(const std::string& name) const {
    auto it = params_.find(name);
    return it != params_.end() && it->second;
  }
  int changeCount() const { return changes_; }

 private:
  std::map<std::string, bool> params_;
  int changes_ = 0;
};

}  // namespace engine
