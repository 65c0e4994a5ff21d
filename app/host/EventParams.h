// Reading back the parameter string of an analytics event ("reporter,unity|key,value|..."). The
// string is written without escaping, so this is a best reading: pairs are split at "|", key and
// value at the first "," of each pair; a pair without "," has no value.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace app {

using EventParamList = std::vector<std::pair<std::string, std::optional<std::string>>>;

// The pairs of `param` in order, "reporter,unity" included. An empty string has no pairs.
EventParamList ParseEventParams(std::string_view param);

// The value of the first pair named `key`, or none.
std::optional<std::string> EventParamValue(const EventParamList& params, std::string_view key);

}  // namespace app
