// `mirrorshot config refresh`: one update against the data folder, what changed, the exit code,
// and the launch count left alone.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <algorithm>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "app/commands/ConfigCommand.h"
#include "sdk/KEMBManager.h"
#include "sdk/KEMBUtil.h"
#include "tests/ads/AdsFixture.h"
#include "tests/support/LoopbackListener.h"
#include "tests/support/TestFiles.h"
#include "tests/web/support/WebTestServer.h"
#include "tools/config-server/ConfigServer.h"

using Kemb::KEMBUtil;

namespace {

// An ad document this game accepts (its three placements, ids of the networks' shapes), with
// `extra` placements after them.
std::string GameAds(std::vector<nlohmann::json> extra = {}) {
  using adstest::Ad;
  using adstest::Place;
  std::vector<nlohmann::json> places{
      Place("levelend_it", "Interstitial", {Ad("Admob", "ca-app-pub-1/1", 60, 1)}),
      Place("gethint_rv", "RewardVideo", {Ad("Unity", "rewardedVideo", 60, 1)}),
      Place("banner_position", "Banner", {Ad("TopOn", "b1")})};
  // Extras go behind the three fixed placements, so a document made with one differs from the
  // plain GameAds() in that entry alone, which keeps the expected diff lines short.
  places.insert(places.end(), extra.begin(), extra.end());
  return adstest::Doc(places).dump();
}

// Serves configuration documents to the command from a temporary folder over a local server. A
// test decides what the next refresh receives by writing or removing <channel>/gbcfg.json and
// <channel>/adcfg.json under docs between runs; a file that is not there is answered with a 404.
// The server already runs when the test body starts, so baseUrl() can be used from its first line.
class ConfigRefreshCommand : public adstest::AdsTest {
 protected:
  ConfigRefreshCommand() {
    tools::ConfigServerOptions o;
    o.root = docs.path();
    o.log = [](const std::string&) {};
    server = std::make_unique<tools::ConfigServer>(o);
    server->start(nullptr);
  }
  // Clears the buffer first, so after the call `out` holds the text of that one refresh and a
  // search cannot hit a line from an earlier run. The result is the command's exit code. A url of
  // nullopt makes the command fall back on the server kept in the settings.
  int run(std::optional<std::string> url) {
    out.str("");
    return app::RunConfigRefresh(url, out);
  }
  // Declared before `server` on purpose: members are destroyed in reverse order, so the server is
  // gone before the folder it reads from is removed.
  testsupport::TempDir docs;
  std::unique_ptr<tools::ConfigServer> server;
  std::ostringstream out;
};

// Runs twice against the same folder. The first run has no ad document and must still store the
// game-box one while reporting failure; the second adds the missing file and must succeed with the
// game-box document unchanged.
TEST_F(ConfigRefreshCommand, PrintsWhatChangedAndLeavesTheLaunchCountAlone) {
  // The subfolder is the channel the request names, here googleplay.
  testsupport::WriteBytes(docs.path() / "googleplay" / "gbcfg.json",
                          R"({"channel":"googleplay","appname":"Remote"})");
  // With an argument the call sets the count, without one it reads it. Starting from 4 means a
  // refresh that counted as a launch would show up as 5 below.
  KEMBUtil::AppRunCount(4);
  ASSERT_EQ(run(server->baseUrl()), 1) << out.str();  // no adcfg.json for the channel: a 404
  EXPECT_NE(out.str().find("game-box configuration (gbconfig): updated and stored"), std::string::npos)
      << out.str();
  // In the report "~" marks a changed value with old and new, "-" a key that went away and "+" one
  // that was added. Nothing was stored before this run, so the left side is the value in force
  // until now.
  EXPECT_NE(out.str().find("  ~ $.appname: \"Mirrorshot\" -> \"Remote\""), std::string::npos) << out.str();
  // The served document has no appdesc, and that counts as a removal: whole documents are
  // compared, not just the keys that were sent.
  EXPECT_NE(out.str().find("  - $.appdesc: "), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("ad configuration (adconfig): not fetched (request failed"), std::string::npos)
      << out.str();
  EXPECT_NE(out.str().find("error: KEMBMSG AdvertManager get remote config netRequest error HTTP/1.1 404"),
            std::string::npos)
      << out.str();
  EXPECT_EQ(KEMBUtil::AppRunCount(), 4) << "a refresh is not a launch";

  testsupport::WriteBytes(docs.path() / "googleplay" / "adcfg.json",
                          GameAds({adstest::Place("remote_it", "Interstitial",
                                                  {adstest::Ad("Admob", "ca-app-pub-1/9", 60, 1)})}));
  ASSERT_EQ(run(std::nullopt), 0) << out.str();  // the server given before stays in the settings
  EXPECT_NE(out.str().find("game-box configuration (gbconfig): not changed"), std::string::npos) << out.str();
  // The newline right after "stored" is part of the check. No ad document had been stored before,
  // so the note about a replaced copy being kept must not follow.
  EXPECT_NE(out.str().find("ad configuration (adconfig): updated and stored\n"), std::string::npos)
      << out.str();
  // Placements are addressed by name. remote_it is the fourth entry, yet the path says
  // ["remote_it"] and not [3], so reordering the list does not change the path.
  EXPECT_NE(out.str().find("\n  + $.placeList[\"remote_it\"]: "), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("config refresh: done"), std::string::npos) << out.str();
}

// Covers two ways to get no answer: no server configured, and an address where nothing listens.
// Both must end with exit code 1 and leave the preferences untouched.
TEST_F(ConfigRefreshCommand, FailsWithoutAServerOrWhenItCannotBeReached) {
  // run(std::nullopt) takes the server from this setting, so it is emptied to leave the command
  // without an address.
  platform_.platform().settings().set("config_server", "");
  EXPECT_EQ(run(std::nullopt), 1);
  EXPECT_NE(out.str().find("no configuration server"), std::string::npos) << out.str();

  // A connection to a local port without a listener is refused at once, so this case ends without
  // waiting for the timeout.
  EXPECT_EQ(run("http://127.0.0.1:" + std::to_string(webtest::UnusedPort())), 1);
  // Nothing arrived, so neither document is reported as "not changed".
  EXPECT_EQ(out.str().find("not changed"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("game-box configuration (gbconfig): not fetched"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("ad configuration (adconfig): not fetched"), std::string::npos) << out.str();
  // The tail is the transport's own error text. In the 404 case the same place holds the HTTP
  // status line, which cannot exist here because no answer came.
  EXPECT_NE(
      out.str().find("error: KEMBMSG KEMBManager adver get remote config netRequest error Couldn't connect"),
      std::string::npos)
      << out.str();
  EXPECT_EQ(KEMBUtil::getPreferenceString(KEMBUtil::PREFERENCE_TAG_GBCONFIG), std::nullopt);
  // The launch count is not set in this test, so -1 is the reading for an entry that was not
  // written. Counting the refresh as a launch would have left another number.
  EXPECT_EQ(KEMBUtil::getPreferenceInt(KEMBUtil::PREFERENCE_TAG_APPRUNCOUNT), -1);
}

// The game-box document lies under googleplay but names huawei, and the ad document exists under
// huawei alone. The ad request can therefore get its 200 only if the first answer is applied
// before the second request is sent.
TEST_F(ConfigRefreshCommand, NamesEachRequestWithItsChannelAndAnswerAndASwitchOfChannel) {
  testsupport::WriteBytes(docs.path() / "googleplay" / "gbcfg.json",
                          R"({"channel":"huawei","appname":"Remote"})");
  testsupport::WriteBytes(docs.path() / "huawei" / "adcfg.json", GameAds());
  ASSERT_EQ(run(server->baseUrl()), 0) << out.str();
  const std::string base = server->baseUrl() + "/appserver/index.php/";
  // The ad request goes out with the channel the new game-box document brought.
  EXPECT_NE(out.str().find("request: POST " + base + "GetGBConfig channel \"googleplay\" -> HTTP 200, "),
            std::string::npos)
      << out.str();
  EXPECT_NE(out.str().find("request: POST " + base + "GetADConfig channel \"huawei\" -> HTTP 200, "),
            std::string::npos)
      << out.str();
  EXPECT_NE(out.str().find("switches the channel from \"googleplay\" to \"huawei\""), std::string::npos)
      << out.str();

  // A missing document: the request line says which one and what came back.
  std::filesystem::remove(docs.path() / "huawei" / "adcfg.json");
  testsupport::WriteBytes(docs.path() / "googleplay" / "gbcfg.json",
                          R"({"channel":"huawei","appname":"Again"})");
  EXPECT_EQ(run(server->baseUrl()), 1) << out.str();
  // A refused request ends in ": failed" after the status, while the lines for 200 above go on
  // after a comma. One missing document is enough for exit code 1.
  EXPECT_NE(out.str().find("request: POST " + base + "GetADConfig channel \"huawei\" -> HTTP 404: failed"),
            std::string::npos)
      << out.str();
}

TEST_F(ConfigRefreshCommand, JsonReportsRequestsOutcomesAndChangesForScripts) {
  testsupport::WriteBytes(docs.path() / "googleplay" / "gbcfg.json",
                          R"({"channel":"googleplay","appname":"Remote"})");
  // The command is called directly here to pass its later arguments, so the buffer has to be
  // emptied by hand as run() does. 15 is the timeout in seconds and true selects JSON.
  out.str("");
  EXPECT_EQ(app::RunConfigRefresh(server->baseUrl(), out, 15, true), 1);  // no adcfg.json: a 404
  // parse() throws on text before or after the object, so a stray progress line in the output
  // would fail the test here.
  const auto report = nlohmann::json::parse(out.str());                   // one object, nothing else
  EXPECT_EQ(report["server"], server->baseUrl());
  EXPECT_EQ(report["channel"], "googleplay");
  // Must stop the test on a mismatch: `report` is const, and indexing a const json array past its
  // end is undefined behaviour.
  ASSERT_EQ(report["requests"].size(), 2u) << report.dump();
  EXPECT_EQ(report["requests"][0]["url"], server->baseUrl() + "/appserver/index.php/GetGBConfig");
  EXPECT_EQ(report["requests"][0]["channel"], "googleplay");
  EXPECT_EQ(report["requests"][0]["status"], 200);
  // Requests are listed in the order they were sent, game-box first and ad second, so the 404 for
  // the absent adcfg.json is entry 1.
  EXPECT_EQ(report["requests"][1]["status"], 404);
  EXPECT_EQ(report["gbconfig"]["outcome"], "updated and stored");
  // The changes are plain strings equal to the diff lines of the text report without their
  // two-space indent.
  EXPECT_NE(std::find(report["gbconfig"]["changes"].begin(), report["gbconfig"]["changes"].end(),
                      "~ $.appname: \"Mirrorshot\" -> \"Remote\""),
            report["gbconfig"]["changes"].end())
      << report.dump();
  // The outcome is the bare phrase, so a script can compare it exactly. The text report adds the
  // reason in brackets behind it; here the messages are in "errors".
  EXPECT_EQ(report["adconfig"]["outcome"], "not fetched");
  EXPECT_FALSE(report["errors"].empty());
  EXPECT_FALSE(report["ok"].get<bool>());
}

// The steps build on one another, since each list is compared with the one stored by the step
// before, so their order matters. The first has no earlier list and gives one line for the whole
// array. From [1,2,3] to [1,5,3,4], index 1 changes and index 3 is new; from there to [1], indexes
// 1 to 3 are removed.
TEST_F(ConfigRefreshCommand, ChangedArraysAreComparedElementByElement) {
  struct Step {
    const char* list;
    std::vector<std::string> lines;  // diff lines expected
  } steps[] = {
      {"[1,2,3]", {"  + $.list: [1,2,3]"}},
      {"[1,5,3,4]", {"  ~ $.list[1]: 2 -> 5", "  + $.list[3]: 4"}},
      {"[1]", {"  - $.list[1]: 5", "  - $.list[2]: 3", "  - $.list[3]: 4"}},
  };
  // An accepted ad document is served throughout, because without it the exit code would be 1
  // whatever happens to the list.
  testsupport::WriteBytes(docs.path() / "googleplay" / "adcfg.json", GameAds());
  for (const auto& step : steps) {
    testsupport::WriteBytes(docs.path() / "googleplay" / "gbcfg.json",
                            std::string(R"({"channel":"googleplay","list":)") + step.list + "}");
    ASSERT_EQ(run(server->baseUrl()), 0) << out.str();
    // The added newline ties the match to the end of the line, so a longer value that merely
    // begins like the expected one does not pass.
    for (const auto& line : step.lines)
      EXPECT_NE(out.str().find(line + "\n"), std::string::npos) << step.list << "\n" << out.str();
  }
}

// Last known good: a served document that fails the check is refused, the stored copy stays, the
// next launch is clean; a stored one keeps the copy it replaced, which rollback brings back; status
// says which copy is in force and why.
TEST_F(ConfigRefreshCommand, ARefusedDocumentLeavesTheStoredCopyAndRollbackBringsBackThePrevious) {
  // Reads the preference anew at every call, so the checks below see what is stored at that
  // moment.
  const auto gbStored = [] { return KEMBUtil::getPreferenceString(KEMBUtil::PREFERENCE_TAG_GBCONFIG); };
  const std::string good = R"({"channel":"googleplay","appname":"Good"})";
  testsupport::WriteBytes(docs.path() / "googleplay" / "gbcfg.json", good);
  testsupport::WriteBytes(docs.path() / "googleplay" / "adcfg.json", GameAds());
  ASSERT_EQ(run(server->baseUrl()), 0) << out.str();
  // The text is stored exactly as served, without being parsed and written out again; the later
  // byte counts rely on this.
  ASSERT_EQ(gbStored(), good);

  // The string under debug is the single error the check is to report for this document; its
  // channel is fine.
  testsupport::WriteBytes(docs.path() / "googleplay" / "gbcfg.json",
                          R"({"channel":"googleplay","debug":"yes"})");
  testsupport::WriteBytes(docs.path() / "googleplay" / "adcfg.json", "<html>maintenance</html>");
  EXPECT_EQ(run(server->baseUrl()), 1) << out.str();
  // The expected text runs across the line break, which proves that the $.debug error stands
  // directly under the game-box document and not under the ad one.
  EXPECT_NE(
      out.str().find("game-box configuration (gbconfig): refused (1 error): not applied, the stored copy "
                     "stays as it was\n  error   $.debug: "),
      std::string::npos)
      << out.str();
  // Malformed with HTTP 200: refused, not "not fetched".
  EXPECT_NE(out.str().find("ad configuration (adconfig): refused (1 error)"), std::string::npos) << out.str();
  EXPECT_EQ(out.str().find("not fetched"), std::string::npos) << out.str();
  EXPECT_EQ(gbStored(), good);
  // A refused document must not touch the previous slot either. It is still empty, as the first
  // accepted document had no stored copy to replace.
  EXPECT_EQ(KEMBUtil::getPreferenceString("gbconfig_previous"), std::nullopt);

  nextLaunch();
  // Cleared after the switch to the next launch, so the loop below sees just the entries that
  // init() writes.
  platform_.log().clear();
  Kemb::KEMBManager::init();
  for (const auto& e : platform_.log().entries())
    EXPECT_NE(e.level, engine::LogLevel::Error) << e.line;
  // "Good" can come from the stored copy alone: the shipped name is Mirrorshot and the refused
  // document had no appname.
  EXPECT_EQ(Kemb::KEMBManager::state().m_appname, std::optional<std::string>("Good"));

  const std::string newer = R"({"channel":"googleplay","appname":"Newer"})";
  testsupport::WriteBytes(docs.path() / "googleplay" / "gbcfg.json", newer);
  testsupport::WriteBytes(docs.path() / "googleplay" / "adcfg.json", GameAds());
  ASSERT_EQ(run(server->baseUrl()), 0) << out.str();
  EXPECT_NE(out.str().find("updated and stored (the copy it replaced is kept as the previous one)"),
            std::string::npos)
      << out.str();
  EXPECT_EQ(gbStored(), newer);
  EXPECT_EQ(KEMBUtil::getPreferenceString("gbconfig_previous"), good);

  std::ostringstream status;
  ASSERT_EQ(app::RunConfigStatus(engine::Platform::get().app().dataDir(), status), 0);
  EXPECT_NE(status.str().find("game-box configuration (gbconfig): in force: the stored copy (its channel "
                              "\"googleplay\" equals the shipped copy's)"),
            std::string::npos)
      << status.str();
  // The size is that of the stored text, 41 bytes for `good`.
  EXPECT_NE(
      status.str().find("  previous: " + std::to_string(good.size()) + " bytes, channel \"googleplay\""),
      std::string::npos)
      << status.str();
  EXPECT_NE(status.str().find("ad configuration (adconfig): in force: the stored copy"), std::string::npos)
      << status.str();

  // The same content as JSON.
  std::ostringstream asJson;
  ASSERT_EQ(app::RunConfigStatus(engine::Platform::get().app().dataDir(), asJson, true), 0);
  const auto report = nlohmann::json::parse(asJson.str());
  ASSERT_EQ(report["documents"].size(), 2u) << asJson.str();
  EXPECT_EQ(report["documents"][0]["document"], "gbconfig");
  EXPECT_EQ(report["documents"][0]["in_force"], "stored");
  // JSON splits what the text report prints on one line: in_force holds the choice and why holds
  // the reason without its brackets.
  EXPECT_EQ(report["documents"][0]["why"], "its channel \"googleplay\" equals the shipped copy's");
  EXPECT_EQ(report["documents"][0]["rollback_possible"], true);
  // rfind with position 0 tries the match at the very start only, so this is a starts-with test
  // and leaves open what follows the channel.
  EXPECT_EQ(report["documents"][0]["previous"].get<std::string>().rfind(
                std::to_string(good.size()) + " bytes, channel \"googleplay\"", 0),
            0u);
  EXPECT_EQ(report["documents"][1]["in_force"], "stored");

  std::ostringstream rolled, err;
  // Rollback swaps the two copies: the previous one comes into force and the replaced one becomes
  // the previous.
  ASSERT_EQ(app::RunConfigRollback(rolled, err), 0) << err.str();
  EXPECT_EQ(gbStored(), good);
  EXPECT_EQ(KEMBUtil::getPreferenceString("gbconfig_previous"), newer);
  // Both accepted runs served the same ad document and the one between was refused, so no ad copy
  // was ever replaced. Having nothing to bring back for one document does not make the command
  // fail.
  EXPECT_NE(rolled.str().find("ad configuration (adconfig): no previous copy"), std::string::npos)
      << rolled.str();
}

TEST_F(ConfigRefreshCommand, ADryRunChecksAndShowsTheChangesButStoresNothing) {
  testsupport::WriteBytes(docs.path() / "googleplay" / "gbcfg.json",
                          R"({"channel":"googleplay","appname":"Tried"})");
  testsupport::WriteBytes(docs.path() / "googleplay" / "adcfg.json", GameAds());
  out.str("");
  // The last two arguments are JSON off and dry run on. Exit code 0 means that both documents
  // passed the check, not that something was stored.
  ASSERT_EQ(app::RunConfigRefresh(server->baseUrl(), out, 15, false, true), 0) << out.str();
  EXPECT_NE(
      out.str().find("game-box configuration (gbconfig): would be applied and stored (dry run: nothing was)\n"
                     "  ~ $.appname: \"Mirrorshot\" -> \"Tried\""),
      std::string::npos)
      << out.str();
  EXPECT_NE(out.str().find("ad configuration (adconfig): would be applied and stored"), std::string::npos)
      << out.str();
  EXPECT_EQ(KEMBUtil::getPreferenceString(KEMBUtil::PREFERENCE_TAG_GBCONFIG), std::nullopt);
  EXPECT_EQ(KEMBUtil::getPreferenceString(KEMBUtil::PREFERENCE_TAG_ADCONFIG), std::nullopt);
  // The preferences could be clean while the running SDK had taken the new values, so the state in
  // memory is checked as well.
  EXPECT_EQ(Kemb::KEMBManager::state().m_appname, std::optional<std::string>("Mirrorshot"))
      << "nothing applied";
}

// Ad entries are matched by source and unit id: removing the first is one line, not a cascade.
TEST_F(ConfigRefreshCommand, AdEntriesAreComparedBySourceAndUnitId) {
  using adstest::Ad;
  using adstest::Place;
  const auto two =
      Place("extra_it", "Interstitial", {Ad("Admob", "ca-app-pub-1/7", 60, 1), Ad("TopOn", "t7", 60, 1)});
  // Without its first entry, TopOn moves from index 1 to index 0. A comparison by index would
  // report a change at 0 and a removal at 1 instead of the one removal expected below.
  const auto one = Place("extra_it", "Interstitial", {Ad("TopOn", "t7", 60, 1)});
  testsupport::WriteBytes(docs.path() / "googleplay" / "gbcfg.json", R"({"channel":"googleplay"})");
  testsupport::WriteBytes(docs.path() / "googleplay" / "adcfg.json", GameAds({two}));
  ASSERT_EQ(run(server->baseUrl()), 0) << out.str();
  testsupport::WriteBytes(docs.path() / "googleplay" / "adcfg.json", GameAds({one}));
  freshSdk();  // a process applies at most two ad documents
  ASSERT_EQ(run(server->baseUrl()), 0) << out.str();
  const std::string text = out.str();
  // Cuts the report at the ad section, so the search for "~" below cannot hit a line that belongs
  // to the game-box document.
  const size_t at = text.find("ad configuration (adconfig): updated and stored");
  ASSERT_NE(at, std::string::npos) << text;
  const std::string changes = text.substr(at);
  EXPECT_NE(changes.find("  - $.placeList[\"extra_it\"].adList[\"Admob ca-app-pub-1/7\"]: "),
            std::string::npos)
      << changes;
  EXPECT_EQ(changes.find("  ~ "), std::string::npos) << changes;
}

TEST_F(ConfigRefreshCommand, AServerThatNeverAnswersEndsAtTheTimeoutWithProgressLines) {
  // A socket that listens but never answers: connections complete in the backlog, then silence.
  testsupport::LoopbackListener listener;
  ASSERT_GE(listener.fd(), 0);
  const std::string url = listener.url();
  out.str("");
  // The timeout of 3 seconds is long enough for the progress line at 2 seconds to appear and keeps
  // the test short.
  EXPECT_EQ(app::RunConfigRefresh(url, out, 3), 1);
  EXPECT_NE(out.str().find("config refresh: waiting for " + url + " (2 s of 3 s)"), std::string::npos)
      << out.str();
  EXPECT_NE(out.str().find("game-box configuration (gbconfig): not fetched (no answer within 3 s)"),
            std::string::npos)
      << out.str();
  EXPECT_NE(out.str().find("error: no answer within 3 s"), std::string::npos) << out.str();
  // The game-box request is sent first, so it is the one that hangs. Its line has neither an HTTP
  // status nor a channel, unlike those of answered requests.
  EXPECT_NE(
      out.str().find("request: POST " + url + "/appserver/index.php/GetGBConfig -> no answer within 3 s"),
      std::string::npos)
      << "the request that hung is named\n"
      << out.str();
  EXPECT_EQ(out.str().find("not changed"), std::string::npos) << out.str();
  EXPECT_EQ(KEMBUtil::getPreferenceString(KEMBUtil::PREFERENCE_TAG_GBCONFIG), std::nullopt);
}

TEST_F(ConfigRefreshCommand, AReasonPhraseWithControlsIsShownEscaped) {
  // A server whose status line retitles and clears the terminal and starts an 8-bit CSI.
  testsupport::LoopbackListener listener;
  ASSERT_GE(listener.fd(), 0);
  const int sock = listener.fd();
  // Answers exactly two connections, one for the game-box request and one for the ad request. The
  // count must match what the command sends: with fewer connections the thread would stay in
  // accept() and the join() below would not return.
  std::thread answer([sock] {
    for (int i = 0; i < 2; ++i) {
      int c = accept(sock, nullptr, nullptr);
      if (c < 0)
        return;
      char buf[4096];
      recv(c, buf, sizeof buf, 0);
      // The empty body and "Connection: close" complete the answer at once and make the client
      // open a new connection for its second request, which is what one accept() per reply
      // expects.
      const std::string reply =
          "HTTP/1.1 500 \x1b]0;owned\x07\x1b[2J\xc2\x9b\xe2\x80\xae\r\nContent-Length: 0\r\nConnection: "
          "close\r\n\r\n";
      // MSG_NOSIGNAL turns a write to a connection the client has already closed into an error
      // return; otherwise SIGPIPE would end the whole test process.
      send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
      close(c);
    }
  });
  const std::string url = listener.url();
  out.str("");
  EXPECT_EQ(app::RunConfigRefresh(url, out, 10), 1);
  answer.join();
  // The doubled backslashes look for the escapes as visible text. Control bytes appear as \x with
  // two digits, and characters above ASCII by code point: the bytes c2 9b are U+009B and e2 80 ae
  // are U+202E.
  EXPECT_NE(out.str().find("netRequest error HTTP/1.1 500 \\x1b]0;owned\\x07\\x1b[2J\\u009b\\u202e"),
            std::string::npos)
      << out.str();
  // The loop variable is unsigned because bytes of 0x80 and up would be negative in a signed char
  // and fail the comparison. Line feed is the one control below 0x20 that is let through.
  for (unsigned char c : out.str())
    EXPECT_TRUE(c >= 0x20 || c == '\n') << out.str();
  // These two sequences consist of bytes above 0x20, so the loop cannot notice them and they are
  // searched for separately.
  EXPECT_EQ(out.str().find("\xc2\x9b"), std::string::npos);
  EXPECT_EQ(out.str().find("\xe2\x80\xae"), std::string::npos);
}

}  // namespace
