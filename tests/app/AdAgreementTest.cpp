// The agreement rule of `ads status --check`: the events are compared on the numbers made of ad
// events; banner impressions without a show event and banner refreshes, which make none, only
// between the SDK's record and the network's counters.
#include <gtest/gtest.h>

#include <sstream>

#include "app/report/AdAgreement.h"

namespace {

using Kemb::KEMBAdCounts;

struct AgreementCase {
  const char* name;
  KEMBAdCounts events, sdk, counters;
  bool agrees;
};

void PrintTo(const AgreementCase& c, std::ostream* os) {
  *os << c.name;
}

class Agreement : public ::testing::TestWithParam<AgreementCase> {};

TEST_P(Agreement, ComparesEachNumberWhereItsRecordsHaveIt) {
  const AgreementCase& c = GetParam();
  const nlohmann::json status = {
      {"networks", {{"TopOn", {{"sdk", c.sdk.toJson()}, {"network", c.counters.toJson()}}}}}};
  const auto rows = app::CompareAdCounts({{"TopOn", c.events}}, status);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].sdk, c.sdk);  // every number survives the saved report
  EXPECT_EQ(rows[0].counters, c.counters);
  EXPECT_EQ(rows[0].agrees(), c.agrees);
  std::ostringstream out;
  app::WriteAdAgreement(rows, out);
  EXPECT_NE(out.str().find(c.agrees ? "all networks agree" : "the records disagree"), std::string::npos)
      << out.str();
}

// requests, fills, shows, clicks, failures, banner shows, impressions, refreshes, failed refreshes
const KEMBAdCounts kEvents{1, 1, 0, 0, 0, 1, 0, 0, 0};
const KEMBAdCounts kRefreshed{1, 1, 0, 0, 0, 1, 1, 40, 3};

INSTANTIATE_TEST_SUITE_P(
    Rows, Agreement,
    ::testing::Values(AgreementCase{"RefreshesTheEventsCannotSee", kEvents, kRefreshed, kRefreshed, true},
                      AgreementCase{"RefreshesTheSdkMissed", kEvents, kEvents, kRefreshed, false},
                      AgreementCase{"FailedRefreshesDiffer", kEvents, kRefreshed,
                                    KEMBAdCounts{1, 1, 0, 0, 0, 1, 1, 40, 4}, false},
                      AgreementCase{"ImpressionsDiffer", kEvents, kRefreshed,
                                    KEMBAdCounts{1, 1, 0, 0, 0, 1, 0, 40, 3}, false},
                      AgreementCase{"BannerShowsTheEventsDoNotHave", KEMBAdCounts{1, 1, 0, 0, 0, 0, 0, 0, 0},
                                    kRefreshed, kRefreshed, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
