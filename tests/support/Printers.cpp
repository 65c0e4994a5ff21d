// Test names made from free text (see Printers.h).
#include "tests/support/Printers.h"

#include <cctype>

namespace testsupport {

// Builds the name in one pass, holding a separator back until the next kept character, so leading
// and trailing runs leave no underscore.
std::string CaseName(std::string_view text) {
  std::string out;
  bool gap = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (std::isalnum(c)) {
      if (gap && !out.empty())
        out += '_';
      gap = false;
      out += static_cast<char>(c);
    } else if (c == '-' && i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1]))) {
      if (!out.empty())
        out += '_';
      gap = false;
      out += "minus";
    } else {
      gap = true;
    }
  }
  // GoogleTest needs a name that is not empty, so text without letters or digits gets this word.
  return out.empty() ? "empty" : out;
}

}  // namespace testsupport
