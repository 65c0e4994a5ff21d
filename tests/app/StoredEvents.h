// Every event of the analytics store in a data folder, failing the current test when the store
// cannot be read.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/host/AnalyticsStore.h"

inline std::vector<app::AnalyticsEvent> StoredEvents(const std::filesystem::path& dataDir) {
  std::vector<app::AnalyticsEvent> events;
  std::string error;
  EXPECT_TRUE(app::AnalyticsStore::ReadAll(app::AnalyticsStore::FileIn(dataDir), &events, &error)) << error;
  return events;
}
