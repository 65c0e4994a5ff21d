// Splitting an event's parameter string into its pairs.
#include "app/host/EventParams.h"

namespace app {

// Splits the string in one forward pass into copied pairs, which EventParamValue then searches in
// order. "a,1,2|b|" gives a with "1,2", b without a value, and a last entry with an empty key.
EventParamList ParseEventParams(std::string_view param) {
  EventParamList out;
  if (param.empty())
    return out;
  size_t start = 0;
  for (;;) {
    const size_t bar = param.find('|', start);
    const std::string_view pair =
        param.substr(start, bar == std::string_view::npos ? param.npos : bar - start);
    const size_t comma = pair.find(',');
    if (comma == std::string_view::npos)
      out.emplace_back(std::string(pair), std::nullopt);
    else
      out.emplace_back(std::string(pair.substr(0, comma)), std::string(pair.substr(comma + 1)));
    if (bar == std::string_view::npos)
      break;
    start = bar + 1;
  }
  return out;
}

// None means either no such key or a first match without a value; later duplicates are not
// consulted.
std::optional<std::string> EventParamValue(const EventParamList& params, std::string_view key) {
  for (const auto& [k, v] : params)
    if (k == key)
      return v;
  return std::nullopt;
}

}  // namespace app
