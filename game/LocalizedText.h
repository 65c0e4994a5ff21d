// A label that shows one localized text and follows the language: it sets the text of the
// UIText on its own object to the text of `id`, and again after every settings change (the
// language may have changed), whether or not its object shows.
#pragma once

#include <string>

#include "engine/Component.h"
#include "engine/LifeToken.h"

namespace game {

class LocalizedText : public engine::Component {
 public:
  // Shows the text of `id` now and after every settings change.
  void bind(const std::string& id);
  const std::string& id() const { return id_; }
  // Sets the text again.
  void refresh();

 private:
  std::string id_;
  engine::LifeToken life_;
};

}  // namespace game
