// The SDK's own log lines (those starting "KEMBMSG") among everything a test's sink caught.
#pragma once

#include <vector>

#include "engine/Log.h"

inline std::vector<engine::MemorySink::Entry> KembLines(const engine::MemorySink& sink) {
  return sink.startingWith("KEMBMSG");
}
