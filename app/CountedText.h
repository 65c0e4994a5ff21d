// A count with its noun in the singular for one and the plural otherwise ("1 shot", "3 shots"),
// for the command lines that print counts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace app {

inline std::string Counted(uint64_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

}  // namespace app
