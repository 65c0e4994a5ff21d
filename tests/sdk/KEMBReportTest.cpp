// KEMBReport: the parameter string on the wire, the log line and the host call of every report.
#include <gtest/gtest.h>

#include "sdk/KEMBHostBridge.h"
#include "sdk/KEMBReport.h"
#include "sdk/KEMBUtil.h"
#include "tests/sdk/KembLines.h"
#include "tests/support/Printers.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/TestPlatform.h"

using Kemb::KEMBEventParam;
using Kemb::KEMBReport;
using testsupport::RecordingHost;
using testsupport::ScopedRecordingHost;
using testsupport::TestPlatform;

namespace {

// The "KEMBMSG" lines of the log, with their levels.
class KEMBReportTest : public ::testing::Test {
 protected:
  TestPlatform platform_;
  // Declared after platform_, so it is set up once the platform exists and removed before the
  // platform goes away.
  ScopedRecordingHost host_;
};

}  // namespace

// Checks the text form alone, with no host or platform. The pair "reporter,unity" comes first,
// then each entry follows as "|key,value".
TEST(KEMBReportParamString, FlattensPairsInInsertionOrderWithoutEscaping) {
  KEMBEventParam empty;
  // A missing value and an empty one look the same in the result: both leave nothing after the
  // comma.
  KEMBEventParam withNone{{"a", "1"}, {"b", std::nullopt}, {"c", ""}};
  KEMBEventParam unsorted{{"zeta", "1"}, {"alpha", "2"}, {"mid", "3"}};
  // Separators inside keys and values pass through as they are. "k|1" with "v,1|x" becomes
  // "k|1,v,1|x", which a reader cannot split back into the same pair.
  KEMBEventParam raw{{"k|1", "v,1|x"}, {"引号\"", "line\nbreak"}};
  struct Case {
    const KEMBEventParam* param;
    std::string expected;
  };
  // The parameter is passed as a pointer, so null is a valid input and gives the same text as an
  // empty map.
  const Case cases[] = {
      {nullptr, "reporter,unity"},
      {&empty, "reporter,unity"},
      {&withNone, "reporter,unity|a,1|b,|c,"},
      {&unsorted, "reporter,unity|zeta,1|alpha,2|mid,3"},
      {&raw, "reporter,unity|k|1,v,1|x|引号\",line\nbreak"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(KEMBReport::buildParamString(c.param), c.expected);
}

TEST(KEMBReportParamMap, KeysAreUniqueAndKeepTheirPlace) {
  // With a repeated key in the list the first value wins: a stays 1 and the 3 is dropped.
  KEMBEventParam m{{"a", "1"}, {"b", "2"}, {"a", "3"}};
  EXPECT_EQ(KEMBReport::buildParamString(&m), "reporter,unity|a,1|b,2");
  // add refuses a key that is present and returns false, leaving b at 2. set overwrites a in its
  // old place, and appends c because it is new.
  EXPECT_FALSE(m.add("b", "9"));
  m.set("a", std::nullopt);
  m.set("c", "4");
  EXPECT_EQ(KEMBReport::buildParamString(&m), "reporter,unity|a,|b,2|c,4");
}

TEST_F(KEMBReportTest, ReportEventLogsAndHandsFourPartsToTheHost) {
  KEMBEventParam p{{"placement", "levelend_it"}, {"event-name", "onAdShow"}};
  KEMBReport::reportEvent("Admob-Interstitial", p);
  KEMBReport::reportEvent("iner_arrive");

  // Stops the test here if the count is wrong, since the lines below index into the list.
  ASSERT_EQ(host_->events().size(), 2u);
  EXPECT_EQ(host_->events()[0].vendor, "umeng");
  EXPECT_EQ(host_->events()[0].name, std::optional<std::string>("Admob-Interstitial"));
  EXPECT_EQ(host_->events()[0].param, "reporter,unity|placement,levelend_it|event-name,onAdShow");
  EXPECT_EQ(host_->events()[1].name, std::optional<std::string>("iner_arrive"));
  EXPECT_EQ(host_->events()[1].param, "reporter,unity");

  // The log must carry the same parameter text as the host call, one Info line per report and in
  // call order.
  auto lines = KembLines(platform_.log());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].line,
            "KEMBMSG KEMBUnityReport reportEvent name Admob-Interstitial param "
            "reporter,unity|placement,levelend_it|event-name,onAdShow");
  EXPECT_EQ(lines[0].level, engine::LogLevel::Info);
  EXPECT_EQ(lines[1].line, "KEMBMSG KEMBUnityReport reportEvent name iner_arrive param reporter,unity");
}

// A missing name must stay distinct from an empty string on its way to the host. In the log it
// prints as nothing, which leaves two spaces before "param".
TEST_F(KEMBReportTest, NoneEventNameReachesTheHostAsNone) {
  KEMBReport::reportEvent(std::nullopt);
  ASSERT_EQ(host_->events().size(), 1u);
  EXPECT_EQ(host_->events()[0].name, std::nullopt);
  auto lines = KembLines(platform_.log());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].line, "KEMBMSG KEMBUnityReport reportEvent name  param reporter,unity");
}

// A plain TEST, because the fixture would install a recording host. The event line is written
// before the host is looked for, so a dropped report still leaves its text in the log, followed by
// the error.
TEST(KEMBReportNoHost, AReportWithoutAHostLogsAnErrorAndDoesNothingElse) {
  TestPlatform platform;
  Kemb::KEMBHostBridge::setHost(nullptr);
  KEMBReport::reportEvent("iner_arrive");
  auto lines = KembLines(platform.log());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].line, "KEMBMSG KEMBUnityReport reportEvent name iner_arrive param reporter,unity");
  EXPECT_EQ(lines[1].level, engine::LogLevel::Error);
  EXPECT_EQ(
      lines[1].line,
      "KEMBMSG KEMBHostBridge no host installed for com.dorvask.pemtol.DVSInterfManager.reportEvent, call "
      "dropped");
}

// AppRunCount(n) sets the launch count, and the next report must carry that number as its last
// pair. Without a map the report builds its own.
TEST_F(KEMBReportTest, RunCountIsAppendedToANewOrTheCallersMap) {
  Kemb::KEMBUtil::AppRunCount(1);
  KEMBReport::reportEventWithRunCount("first");
  EXPECT_EQ(host_->lastParam("first"), std::optional<std::string>("reporter,unity|RunCount,1"));

  Kemb::KEMBUtil::AppRunCount(12);
  KEMBEventParam mine{{"from", "menu"}};
  KEMBReport::reportEventWithRunCount("second", &mine);
  EXPECT_EQ(host_->lastParam("second"), std::optional<std::string>("reporter,unity|from,menu|RunCount,12"));
  // find returns null for an absent key, so this must hold before the next line dereferences the
  // result.
  ASSERT_NE(mine.find("RunCount"), nullptr);  // the caller's map itself was extended
  EXPECT_EQ(*mine.find("RunCount"), std::optional<std::string>("12"));

  // A map that already holds "RunCount" keeps one pair, with the current launch count.
  Kemb::KEMBUtil::AppRunCount(13);
  // mine still holds RunCount 12 from the second report. The value is replaced where it stands,
  // giving 13 and no second pair, and a log line notes the clash.
  KEMBReport::reportEventWithRunCount("third", &mine);
  EXPECT_EQ(host_->lastParam("third"), std::optional<std::string>("reporter,unity|from,menu|RunCount,13"));
  EXPECT_TRUE(platform_.log().contains("reportEventWithRunCount param already holds RunCount"));
}

// Each typed report turns its arguments into a fixed event name and fixed keys. The constants are
// checked by their numbers in the text: LEVEL_STATUS_WIN is 1 and VIRCOIN_CHANNEL_REWARDVIDEO is
// 2.
TEST_F(KEMBReportTest, TypedReportsUseFixedNamesAndKeyOrder) {
  KEMBReport::reportLevel("3", KEMBReport::LEVEL_STATUS_WIN, "5120", "0");
  // Negative and zero amounts go through unchanged: -5 arrives as "game_cash,-5" and 0 as
  // "game_coin,0".
  KEMBReport::reportPay(-5, 1, 0, "gem", 3, "2", "0");
  KEMBReport::reportBuy("hint", 2, "40", "7", "1");
  KEMBReport::reportUse("hint", 2, "40", "7", "1");
  // The smallest int is written as a subtraction because 2147483648 does not fit in an int. It
  // must come out with all its digits, and the missing user level leaves its key with an empty
  // value.
  KEMBReport::reportBouns(KEMBReport::VIRCOIN_CHANNEL_REWARDVIDEO, -2147483647 - 1, "9", std::nullopt);

  // In the order of the calls above, since the loop compares by index. Buy and use carry identical
  // parameters here and differ only in the event name.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"um_plus_game_level",
       "reporter,unity|game_level,3|game_status,1|game_duration,5120|game_user_level,0"},
      {"um_plus_game_pay",
       "reporter,unity|game_cash,-5|game_source,1|game_coin,0|game_item,gem|game_amount,3|game_level,2|game_"
       "user_"
       "level,0"},
      {"um_plus_game_buy",
       "reporter,unity|game_item,hint|game_amount,2|game_coin,40|game_level,7|game_user_level,1"},
      {"um_plus_game_use",
       "reporter,unity|game_item,hint|game_amount,2|game_coin,40|game_level,7|game_user_level,1"},
      {"um_plus_game_bonus",
       "reporter,unity|game_bonus_source,2|game_coin,-2147483648|game_level,9|game_user_level,"},
  };
  ASSERT_EQ(host_->events().size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(host_->events()[i].vendor, "umeng");
    EXPECT_EQ(host_->events()[i].name, std::optional<std::string>(expected[i].first));
    EXPECT_EQ(host_->events()[i].param, expected[i].second);
  }
}

TEST_F(KEMBReportTest, OnlyReportLevelWritesItsOwnLineBeforeTheEventLine) {
  KEMBReport::reportLevel("0", KEMBReport::LEVEL_STATUS_ENTER, "0", std::nullopt);
  KEMBReport::reportBouns(1, 5, "0", "0");
  auto lines = KembLines(platform_.log());
  // Two lines come from reportLevel, its own and the event's, and one from reportBouns. The
  // missing user level prints as nothing, so the first line ends in a space.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].line, "KEMBMSG KEMBUnityReport reportLevel level 0 status 0 duration 0 user_level ");
  EXPECT_EQ(lines[1].line,
            "KEMBMSG KEMBUnityReport reportEvent name um_plus_game_level param "
            "reporter,unity|game_level,0|game_status,0|game_duration,0|game_user_level,");
  EXPECT_EQ(lines[2].line,
            "KEMBMSG KEMBUnityReport reportEvent name um_plus_game_bonus param "
            "reporter,unity|game_bonus_source,1|game_coin,5|game_level,0|game_user_level,0");
}
