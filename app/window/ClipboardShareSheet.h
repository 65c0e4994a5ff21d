// The share sheet of the window: the shared text also goes to the clipboard.
#pragma once

#include <string>

#include "engine/ShareSheet.h"

namespace app {

class ClipboardShareSheet : public engine::ShareSheet {
 public:
  void share(const std::string& subject, const std::string& text) override;
};

}  // namespace app
