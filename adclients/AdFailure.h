// Why a simulated load fails, and how each network words it: the failure kinds the settings can
// choose per network, with the code and text each network reports for them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::adclients {

enum class AdFailure {
  NoFill,          // the network had no ad for the request
  NetworkError,    // the request did not reach the network
  Timeout,         // no answer within the time-out (answered late, after timeoutSeconds)
  InvalidUnitId,   // empty or unknown unit id (always for an empty id)
  NotInitialized,  // a load before the network's start-up (always then)
};

// What a network reports for one failure: its code (empty where the network has none) and text.
struct AdFailureText {
  std::string code;
  std::string message;
};

// The settings name of a kind: "no_fill", "network_error", "timeout", "invalid_unit_id",
// "not_initialized".
const char* AdFailureName(AdFailure kind);
// The kind of a settings name; none when unknown.
std::optional<AdFailure> ParseAdFailure(std::string_view name);
// Parses a comma-separated list of kind names; unknown names are skipped.
std::vector<AdFailure> ParseAdFailureList(std::string_view list);
// The code and text `network` ("Admob", "TopOn", "Unity") reports for `kind`; `unitId` is named in
// the texts that name one.
AdFailureText DescribeAdFailure(const std::string& network, AdFailure kind, const std::string& unitId);

}  // namespace engine::adclients
