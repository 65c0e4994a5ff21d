// Failure kinds of the simulated networks and their codes and texts per network.
#include "adclients/AdFailure.h"

#include <array>
#include <utility>

namespace engine::adclients {

namespace {
// Turns failure kinds into settings names and back, and words each kind the way a given network
// reports it. Settings text enters through ParseAdFailureList, which splits it at commas and
// leaves trimming and lookup of each piece to ParseAdFailure. On a failed load the AdMob ad
// objects pass the kind to DescribeAdFailure and raise the code and text they get back. The
// functions share nothing but this constant table, so they need no order of calls.
constexpr std::array<std::pair<AdFailure, const char*>, 5> kNames{{
    {AdFailure::NoFill, "no_fill"},
    {AdFailure::NetworkError, "network_error"},
    {AdFailure::Timeout, "timeout"},
    {AdFailure::InvalidUnitId, "invalid_unit_id"},
    {AdFailure::NotInitialized, "not_initialized"},
}};

// Narrows the view without copying, so the result points into the caller's characters. Spaces and
// tabs go; a line break stays and makes the name unknown.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
    s.remove_suffix(1);
  return s;
}
}  // namespace

const char* AdFailureName(AdFailure kind) {
  for (const auto& [k, name] : kNames)
    if (k == kind)
      return name;
  // Reached for a value outside the table, so callers never get a null pointer.
  return "no_fill";
}

std::optional<AdFailure> ParseAdFailure(std::string_view name) {
  name = trim(name);
  // The match is exact and case-sensitive: " timeout " is found after trimming, "Timeout" is not.
  for (const auto& [k, n] : kNames)
    if (name == n)
      return k;
  return std::nullopt;
}

std::vector<AdFailure> ParseAdFailureList(std::string_view list) {
  std::vector<AdFailure> out;
  while (!list.empty()) {
    const size_t comma = list.find(',');
    // Without a comma, substr takes the rest of the list. Order and duplicates are kept: "timeout,
    // bogus,,no_fill" gives Timeout, then NoFill.
    if (auto kind = ParseAdFailure(list.substr(0, comma)))
      out.push_back(*kind);
    if (comma == std::string_view::npos)
      break;
    // Steps past the comma as well; after a trailing comma the list is empty and the loop ends.
    list.remove_prefix(comma + 1);
  }
  return out;
}

AdFailureText DescribeAdFailure(const std::string& network, AdFailure kind, const std::string& unitId) {
  if (network == "Admob") {
    // AdMob's load error codes: 0 internal error, 1 invalid request, 2 network error, 3 no fill.
    switch (kind) {
      case AdFailure::NoFill:
        return {"3", "Request Error: No ad to show."};
      case AdFailure::NetworkError:
        return {"2", "Network Error: the request could not reach the ad server."};
      case AdFailure::Timeout:
        return {"2", "Network Error: the ad request timed out."};
      case AdFailure::InvalidUnitId:
        return {"1", "Invalid Request: the ad unit id is empty or invalid."};
      case AdFailure::NotInitialized:
        return {"0", "Internal Error: the Mobile Ads SDK is not initialized."};
    }
  }
  // A name that is neither "Admob" nor "TopOn" falls through to the Unity wording below.
  if (network == "TopOn") {
    switch (kind) {
      case AdFailure::NoFill:
        return {"4001", "Return Ad is empty."};
      case AdFailure::NetworkError:
        return {"2001", "Network error."};
      case AdFailure::Timeout:
        return {"2002", "Load timeout."};
      case AdFailure::InvalidUnitId:
        return {"3002", "Placement id is invalid: " + unitId};
      case AdFailure::NotInitialized:
        return {"3001", "SDK is not initialized."};
    }
  }
  // Unity Ads reports errors as a kind name and a text, with no placement id argument.
  switch (kind) {
    case AdFailure::NoFill:
      return {"NO_FILL", "NO_FILL: No fill for placement " + unitId};
    case AdFailure::NetworkError:
      return {"INTERNAL_ERROR", "INTERNAL_ERROR: network error while preparing " + unitId};
    case AdFailure::Timeout:
      return {"INTERNAL_ERROR", "INTERNAL_ERROR: timed out preparing " + unitId};
    case AdFailure::InvalidUnitId:
      return {"INVALID_ARGUMENT", "INVALID_ARGUMENT: placement " + unitId + " does not exist"};
    case AdFailure::NotInitialized:
      return {"NOT_INITIALIZED", "NOT_INITIALIZED: Unity Ads is not initialized"};
  }
  return {"", ""};
}

}  // namespace engine::adclients
