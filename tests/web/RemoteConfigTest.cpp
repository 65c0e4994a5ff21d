// The remote configuration update against real local servers: what is applied, stored and told
// to the host, the form sent, every failure (nothing stored), a slow server while frames run, and
// which copy wins at the next launch.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/World.h"
#include "sdk/KEMBManager.h"
#include "sdk/KEMBUtil.h"
#include "sdk/advertisement/AdvertManager.h"
#include "tests/ads/AdsFixture.h"
#include "tests/support/TestFiles.h"
#include "tests/web/FrameCounter.h"
#include "tests/web/support/WebTestServer.h"
#include "tools/config-server/ConfigServer.h"

using Kemb::AdvertManager;
using Kemb::KEMBManager;
using Kemb::KEMBUtil;

namespace {

// Runs KEMBManager::updateRemoteConfig against local servers and checks what it leaves in the
// stored preferences, the SDK state, the placements, the host's calls and the log. The usual path
// is to write documents into a folder per channel, serve them, launch, refresh and then look. One
// refresh asks for the game-box document first and the ad document second, and a channel brought
// by the first is already used for the second. Handlers run on server threads, so what they share
// with a test is behind a mutex, a gate or an atomic. The next-launch tests restart the SDK over
// the same preferences.
constexpr const char* kGbPath = tools::ConfigServer::kGameBoxPath;
constexpr const char* kAdPath = tools::ConfigServer::kAdPath;
// The channel named by the shipped gbcfg.json. The first request carries it, so a document meant
// for a first refresh goes into the folder of this name.
constexpr const char* kShippedChannel = "googleplay";

// An ad configuration whose one placement is named `placement`.
std::string AdDoc(const std::string& placement) {
  using adstest::Ad;
  // The dumped text serves as the file to deliver and as the expected stored copy, so equal names
  // must give equal text.
  return adstest::Doc(nlohmann::json::array(
                          {adstest::Place(placement, "Interstitial",
                                          nlohmann::json::array({Ad("Admob", "ca-app-pub-1/1", 3600, 1)}))}))
      .dump();
}

// Adds a configuration server, a record of its requests and the launch and refresh steps to the
// ads fixture. The constructor just fills in the options; the server is made by serveDocuments,
// because several tests bring their own handlers instead.
class RemoteConfigTest : public adstest::AdsTest {
 protected:
  RemoteConfigTest() {
    options.root = docs.path();
    options.log = [](const std::string&) {};
    options.onRequest = [this](const tools::ConfigRequest& r) {
      // The callback runs while the server handles a request, and the test thread reads the same
      // vector in requestsTo.
      std::lock_guard<std::mutex> lock(mutex);
      requests.push_back(r);
    };
  }
  ~RemoteConfigTest() override { gate.open(); }

  // Serves the configuration server over HTTPS with a certificate the settings trust.
  void serveDocuments() {
    // The certificate has to name the address being connected to, since the host is checked as
    // well as the trust. Being self-signed, it is its own root, so the same file serves as the
    // ca_bundle below.
    auto cert = webtest::MakeSelfSignedCertificate(certs.path(), "config", {"IP:127.0.0.1"});
    options.certFile = cert.cert;
    options.keyFile = cert.key;
    configServer = std::make_unique<tools::ConfigServer>(options);
    std::string error;
    ASSERT_TRUE(configServer->start(&error)) << error;
    settings().set("ca_bundle", cert.cert.string());
    settings().set("config_server", configServer->baseUrl());
  }
  engine::Settings& settings() { return platform_.platform().settings(); }

  // Starts the SDK as a launch of the game does.
  void launch() {
    KEMBManager::init();
    // Forgets the calls made during init, so later counts of setGBConfig cover the refreshes
    // alone.
    host_->clear();
  }
  // Runs KEMBManager::updateRemoteConfig to its end.
  void refresh() {
    // The end is recognised by the routine count falling to 0, so the world must hold no other
    // routine when this is called.
    world.StartCoroutine(KEMBManager::updateRemoteConfig());
    ASSERT_TRUE(webtest::StepUntil(world, [&] { return world.routineCount() == 0; }));
  }
  std::optional<std::string> stored(const char* key) { return KEMBUtil::getPreferenceString(key); }
  // Returns copies, in order of arrival, made under the lock, so the caller can read them without
  // holding it.
  std::vector<tools::ConfigRequest> requestsTo(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<tools::ConfigRequest> out;
    for (const auto& r : requests)
      if (r.path == path)
        out.push_back(r);
    return out;
  }
  static std::string field(const tools::ConfigRequest& r, const std::string& name) {
    for (const auto& [k, v] : r.fields)
      if (k == name)
        return v;
    // Tells a field that was not sent from one sent with an empty value.
    return "<absent>";
  }

  testsupport::TempDir docs;
  testsupport::TempDir certs;
  tools::ConfigServerOptions options;
  // Null until serveDocuments is called; a further call replaces the server, as the loop over bad
  // answers does.
  std::unique_ptr<tools::ConfigServer> configServer;
  // Guards requests.
  std::mutex mutex;
  std::vector<tools::ConfigRequest> requests;
  // Holds a handler back until the test opens it; arrived() tells how many handlers have reached
  // it.
  webtest::Gate gate;
  engine::World world;
};

TEST_F(RemoteConfigTest, FirstRefreshOnAFreshInstallAppliesStoresAndTellsTheHost) {
  // Even the shipped text itself counts as new while nothing is stored.
  std::string gb = *KEMBUtil::getStringFromStreamingAssets("gbcfg.json");
  // The server finds the document by the channel in the form, here docs/googleplay/gbcfg.json.
  testsupport::WriteBytes(docs.path() / kShippedChannel / "gbcfg.json", gb);
  testsupport::WriteBytes(docs.path() / kShippedChannel / "adcfg.json", AdDoc("remote_it"));
  serveDocuments();
  launch();
  // The launch itself must not store the shipped copy, or the refresh below would find the same
  // text and apply nothing.
  ASSERT_EQ(stored("gbconfig"), std::nullopt);
  refresh();

  EXPECT_TRUE(logged("KEMBMSG KEMBManager adver updateRemoteConfig " + configServer->baseUrl() + kGbPath));
  EXPECT_TRUE(logged("KEMBMSG KEMBManager adver get remote config " + gb));
  EXPECT_TRUE(logged("KEMBMSG AdvertManager updateRemoteConfig " + configServer->baseUrl() + kAdPath));
  EXPECT_EQ(stored("gbconfig"), gb);
  auto told = host_->callsOf("setGBConfig");
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].args, std::vector<std::optional<std::string>>{gb});
  EXPECT_EQ(stored("adconfig"), AdDoc("remote_it"));
  ASSERT_NE(AdvertManager::Instance(), nullptr);
  EXPECT_NE(AdvertManager::Instance()->getPlacement(std::string("remote_it")), nullptr);
  // The shipped placement is gone: a remote ad document replaces the whole table and is not merged
  // into it.
  EXPECT_EQ(AdvertManager::Instance()->getPlacement(std::string("levelend_it")), nullptr);
}

TEST_F(RemoteConfigTest, SameDocumentAgainIsReportedAndTheAdUpdateStillRuns) {
  testsupport::WriteBytes(docs.path() / kShippedChannel / "gbcfg.json",
                          R"({"channel":"googleplay","appname":"Remote"})");
  testsupport::WriteBytes(docs.path() / kShippedChannel / "adcfg.json", AdDoc("remote_it"));
  serveDocuments();
  launch();
  refresh();
  ASSERT_EQ(host_->callsOf("setGBConfig").size(), 1u);
  refresh();
  // One line from two refreshes: the first had nothing stored to compare with, the second found
  // its own earlier answer.
  EXPECT_EQ(loggedCount("KEMBMSG KEMBManager adver get remote config same with local"), 1u);
  EXPECT_EQ(loggedCount("KEMBMSG AdvertManager get remote config same with local"), 1u);
  // Two ad requests show that an unchanged game-box document does not cut the update short.
  EXPECT_EQ(requestsTo(kAdPath).size(), 2u);
  EXPECT_EQ(host_->callsOf("setGBConfig").size(), 1u) << "an unchanged document is not sent again";
}

TEST_F(RemoteConfigTest, FormCarriesBaseApplicationIdAndTheNewChannelToTheAdRequest) {
  testsupport::WriteBytes(docs.path() / kShippedChannel / "gbcfg.json",
                          R"({"channel":"huawei","base_application_id":"com.studio.base"})");
  // Placed only under the new channel, so getting this document back proves that the ad request
  // already used the channel from the answer before it.
  testsupport::WriteBytes(docs.path() / "huawei" / "adcfg.json", AdDoc("huawei_it"));
  serveDocuments();
  launch();
  refresh();

  auto gb = requestsTo(kGbPath);
  auto ad = requestsTo(kAdPath);
  ASSERT_EQ(gb.size(), 1u);
  ASSERT_EQ(ad.size(), 1u);
  // The shipped document has no base id: the application's own identifier is sent.
  std::vector<std::pair<std::string, std::string>> first = {
      {"did", KEMBUtil::DeviceID()},
      {"package_name", platform_.platform().app().identifier()},
      {"channel", kShippedChannel},
      {"os", "Android"}};
  // Comparing the whole list also pins the order of the fields and rules out extra ones.
  EXPECT_EQ(gb[0].fields, first);
  EXPECT_EQ(field(ad[0], "package_name"), "com.studio.base");
  EXPECT_EQ(field(ad[0], "channel"), "huawei");
  EXPECT_EQ(stored("adconfig"), AdDoc("huawei_it"));
  EXPECT_EQ(KEMBManager::channel(), std::optional<std::string>("huawei"));
}

// --- failures: each logs its line and stores nothing ---

using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

// Sends the status with a body that would pass as a game-box document, so nothing being stored
// shows that the status decided. With 204 the client sees an empty answer, because that status
// carries no body.
Handler Status(int status) {
  return [status](const httplib::Request&, httplib::Response& res) {
    res.status = status;
    res.set_content(R"({"channel":"from-an-error-page"})", "application/json");
  };
}
// Answers with this text and httplib's default status for a handled request, 200. The lambda keeps
// its own copy, since it runs long after the argument is gone.
Handler Body(std::string body) {
  return
      [body](const httplib::Request&, httplib::Response& res) { res.set_content(body, "application/json"); };
}
// Announces 400 bytes, writes 14 and returns false, which makes httplib drop the connection. The
// client is left short of the announced length and reports a partial transfer.
Handler CutOff() {
  return [](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(400, "application/json", [](size_t, size_t, httplib::DataSink& sink) {
      sink.write(R"({"channel":"cut)", 14);
      return false;
    });
  };
}

// One way for both requests to go wrong, with the log and the ad traffic it should lead to.
struct FetchFailure {
  const char* name;
  Handler gb;  // nullptr: the connection is refused
  Handler ad;
  bool tls;                        // serve HTTPS with a certificate nobody trusts
  // Each entry is matched as the beginning of a line, and the number of lines must match as well.
  std::vector<std::string> lines;  // error lines expected, in order
  // Whether the update gets as far as asking for the ad document. It is true even where no handler
  // can be reached, such as a refused connection; the test allows for that separately.
  bool adRequested;
  bool placementsKept = true;  // false: the document failed after its placement table was swapped in
};

// GoogleTest finds this by the argument's type and prints the row's name in place of its raw
// bytes, so it must stay in the namespace of FetchFailure.
void PrintTo(const FetchFailure& c, std::ostream* os) {
  *os << c.name;
}

// The fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring a second Test base.
class RemoteConfigFailure : public RemoteConfigTest, public ::testing::WithParamInterface<FetchFailure> {};

TEST_P(RemoteConfigFailure, LogsTheErrorAndStoresNothing) {
  const FetchFailure& c = GetParam();
  testsupport::TempDir dir;
  std::atomic<int> adHits{0};
  // Declared after the counter and the folder, so it is destroyed before them while its handlers
  // may still use the counter.
  std::unique_ptr<webtest::TestServer> server;
  if (c.gb) {
    // This certificate is not put into ca_bundle, so the handshake fails before a handler runs.
    server = c.tls ? std::make_unique<webtest::TestServer>(
                         webtest::MakeSelfSignedCertificate(dir.path(), "untrusted", {"IP:127.0.0.1"}))
                   : std::make_unique<webtest::TestServer>();
    server->http().Post(kGbPath, c.gb);
    server->http().Post(kAdPath, [&](const httplib::Request& q, httplib::Response& r) {
      ++adHits;
      c.ad(q, r);
    });
    server->start();
    settings().set("config_server", server->baseUrl());
  } else {
    // Nothing listens on this port, so the connection is refused.
    settings().set("config_server", "http://127.0.0.1:" + std::to_string(webtest::UnusedPort()));
  }
  launch();
  // Launch may log on its own; the error count below is about the refresh alone.
  platform_.log().clear();
  refresh();

  std::vector<std::string> errors;
  for (const auto& e : platform_.log().entries())
    if (e.level == engine::LogLevel::Error)
      errors.push_back(e.line);
  ASSERT_EQ(errors.size(), c.lines.size()) << ::testing::PrintToString(errors);
  // rfind with position 0 asks whether the line starts with the expected text, which leaves the
  // wording after it open.
  for (size_t i = 0; i < errors.size(); ++i)
    EXPECT_EQ(errors[i].rfind(c.lines[i], 0), 0u) << errors[i];
  EXPECT_EQ(stored("gbconfig"), std::nullopt);
  EXPECT_EQ(stored("adconfig"), std::nullopt);
  EXPECT_TRUE(host_->callsOf("setGBConfig").empty());
  // A hit needs three things: the update got that far, a server exists and its certificate was
  // accepted. For the refused row this is true && false, so no hit is expected.
  EXPECT_EQ(adHits > 0, c.adRequested && c.gb && !c.tls);
  if (c.placementsKept) {
    EXPECT_NE(AdvertManager::Instance()->getPlacement(std::string("levelend_it")), nullptr)
        << "the shipped placements stay in use";
  }
}

const char* kGbNet = "KEMBMSG KEMBManager adver get remote config netRequest error ";
const char* kAdNet = "KEMBMSG AdvertManager get remote config netRequest error ";
// Well-formed JSON, so it gets past the parser and is turned down for its content.
const std::string kMalformedAds = R"({"vendorList":[],"placeList":[{"name":"x","show":true,"adList":[]}]})";

// Rows with two lines show that a failed or unusable game-box transfer does not stop the ad
// request; GameBoxNotJson is the one row where it does, hence its single line. Bodies with zero
// bytes are given with their length. In InvalidUtf8 the text before the bad byte, {"appname":", is
// 12 bytes long, which puts 0xc3 at offset 12; the 0x28 after it is not a continuation byte.
INSTANTIATE_TEST_SUITE_P(
    Kinds, RemoteConfigFailure,
    ::testing::Values(
        FetchFailure{"NotFound",
                     Status(404),
                     Status(404),
                     false,
                     {std::string(kGbNet) + "HTTP/1.1 404", std::string(kAdNet) + "HTTP/1.1 404"},
                     true},
        FetchFailure{"ServerError",
                     Status(500),
                     Status(500),
                     false,
                     {std::string(kGbNet) + "HTTP/1.1 500", std::string(kAdNet) + "HTTP/1.1 500"},
                     true},
        FetchFailure{"Refused",
                     nullptr,
                     nullptr,
                     false,
                     {std::string(kGbNet) + "Couldn't connect", std::string(kAdNet) + "Couldn't connect"},
                     true},
        FetchFailure{"ClosedMidBody",
                     CutOff(),
                     CutOff(),
                     false,
                     {std::string(kGbNet) + "Transferred a partial file",
                      std::string(kAdNet) + "Transferred a partial file"},
                     true},
        FetchFailure{"EmptyBodies",
                     Body(""),
                     Body(""),
                     false,
                     {"KEMBMSG KEMBManager adver get remote config error",
                      "KEMBMSG AdvertManager get remote config error"},
                     true},
        // Answers that are not JSON text say what they are instead.
        FetchFailure{
            "NoContent",
            Status(204),
            Status(204),
            false,
            {"KEMBMSG KEMBManager adver get remote config error: the answer is empty (HTTP 204 No Content)",
             "KEMBMSG AdvertManager get remote config error: the answer is empty (HTTP 204 No Content)"},
            true},
        FetchFailure{"Gzip",
                     Body(std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\xab\xae\x05\x00", 14)),
                     Body(std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\xab\xae\x05\x00", 14)),
                     false,
                     {"KEMBMSG KEMBManager adver get remote config error: the answer is gzip-compressed data",
                      "KEMBMSG AdvertManager get remote config error: the answer is gzip-compressed data"},
                     true},
        FetchFailure{"Utf16",
                     Body(std::string("\xff\xfe{\0}\0", 6)),
                     Body(std::string("\xff\xfe{\0}\0", 6)),
                     false,
                     {"KEMBMSG KEMBManager adver get remote config error: the answer is UTF-16 text",
                      "KEMBMSG AdvertManager get remote config error: the answer is UTF-16 text"},
                     true},
        FetchFailure{
            "InvalidUtf8",
            Body("{\"appname\":\"\xc3\x28\"}"),
            Body("{\"appname\":\"\xc3\x28\"}"),
            false,
            {"KEMBMSG KEMBManager adver get remote config error: the answer is not valid UTF-8 text (byte "
             "0xc3 at offset 12)",
             "KEMBMSG AdvertManager get remote config error: the answer is not valid UTF-8 text (byte 0xc3 "
             "at offset 12)"},
            true},
        // A game-box text that is not a JSON object is refused and stops the update before the ad
        // request.
        FetchFailure{"GameBoxNotJson",
                     Body("<html>maintenance</html>"),
                     Body("{}"),
                     false,
                     {"KEMBMSG KEMBManager adver get remote config refused (1 error, first $: at byte 1"},
                     false},
        FetchFailure{
            "AdNotJson",
            Status(404),
            Body("<html>maintenance</html>"),
            false,
            {std::string(kGbNet) + "HTTP/1.1 404", "KEMBMSG AdvertManager get remote config refused"},
            true},
        // Refused before anything of it is applied: the placements in use stay.
        FetchFailure{
            "AdMalformed",
            Status(404),
            Body(kMalformedAds),
            false,
            {std::string(kGbNet) + "HTTP/1.1 404", "KEMBMSG AdvertManager get remote config refused"},
            true},
        FetchFailure{
            "UntrustedCertificate",
            Body(R"({"channel":"x"})"),
            Body("{}"),
            true,
            {std::string(kGbNet) + "SSL peer certificate", std::string(kAdNet) + "SSL peer certificate"},
            true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RemoteConfigTest, FramesKeepRunningWhileASlowServerAnswers) {
  webtest::TestServer server;
  server.http().Post(kGbPath, [&](const httplib::Request&, httplib::Response& res) {
    gate.wait();
    res.set_content(R"({"channel":"googleplay","appname":"Slow"})", "application/json");
  });
  // The ad half fails on purpose, and the game-box document must be applied and stored all the
  // same.
  server.http().Post(kAdPath, Status(404));
  server.start();
  settings().set("config_server", server.baseUrl());
  launch();
  auto* counter = world.CreateObject("frames")->AddComponent<FrameCounter>();
  world.StartCoroutine(KEMBManager::updateRemoteConfig());
  // Waits until the request is inside the handler, so the frames below really pass during a
  // pending answer.
  ASSERT_TRUE(webtest::StepUntil(world, [&] { return gate.arrived() == 1; }));
  for (int i = 0; i < 25; ++i)
    world.Step(0.02f);
  // At least 25, not exactly: the wait above has stepped the counter as well.
  EXPECT_GE(counter->frames, 25);
  EXPECT_EQ(world.routineCount(), 1u);
  // Still the shipped name, since nothing is applied before the answer is complete.
  EXPECT_EQ(KEMBManager::state().m_appname, std::optional<std::string>("Mirrorshot"));
  gate.open();
  ASSERT_TRUE(webtest::StepUntil(world, [&] { return world.routineCount() == 0; }));
  EXPECT_EQ(KEMBManager::state().m_appname, std::optional<std::string>("Slow"));
  EXPECT_EQ(stored("gbconfig"), std::optional<std::string>(R"({"channel":"googleplay","appname":"Slow"})"));
}

// --- the next launch ---

class RemoteConfigNextLaunch : public RemoteConfigTest {
 protected:
  // Restarts over the stored preferences. The restart reloads the settings, so a refresh after it
  // needs serveDocuments to be called again.
  void relaunch() {
    nextLaunch();
    launch();
  }
};

TEST_F(RemoteConfigNextLaunch, StoredCopiesOfTheSameChannelWin) {
  testsupport::WriteBytes(docs.path() / kShippedChannel / "gbcfg.json",
                          R"({"channel":"googleplay","appname":"Remote"})");
  testsupport::WriteBytes(docs.path() / kShippedChannel / "adcfg.json", AdDoc("remote_it"));
  serveDocuments();
  launch();
  refresh();
  // No refresh follows, so whatever is in use afterwards was read from the stored copies.
  relaunch();
  EXPECT_EQ(KEMBManager::state().m_appname, std::optional<std::string>("Remote"));
  EXPECT_NE(AdvertManager::Instance()->getPlacement(std::string("remote_it")), nullptr);
  EXPECT_EQ(AdvertManager::Instance()->getPlacement(std::string("levelend_it")), nullptr);
}

// The stored game-box copy is used only while its channel equals the shipped one. The ad copy is
// not held to that rule, so after the relaunch the shipped channel runs with the placements
// fetched for huawei.
TEST_F(RemoteConfigNextLaunch, StoredGameBoxCopyOfAnotherChannelLosesButTheAdCopyStillWins) {
  testsupport::WriteBytes(docs.path() / kShippedChannel / "gbcfg.json",
                          R"({"channel":"huawei","appname":"Remote"})");
  testsupport::WriteBytes(docs.path() / "huawei" / "adcfg.json", AdDoc("huawei_it"));
  serveDocuments();
  launch();
  refresh();
  // Within the launch that fetched it the new channel does apply; the fallback happens at the next
  // start.
  ASSERT_EQ(KEMBManager::channel(), std::optional<std::string>("huawei"));
  relaunch();
  EXPECT_TRUE(logged("KEMBMSG KEMBManager adver Init with diff channel local huawei assets googleplay"));
  EXPECT_EQ(KEMBManager::channel(), std::optional<std::string>(kShippedChannel));
  EXPECT_EQ(KEMBManager::state().m_appname, std::optional<std::string>("Mirrorshot"));
  EXPECT_EQ(stored("gbconfig"), std::optional<std::string>(R"({"channel":"huawei","appname":"Remote"})"))
      << "the stored copy is kept for later launches";
  EXPECT_NE(AdvertManager::Instance()->getPlacement(std::string("huawei_it")), nullptr);
}

// One bad answer must not make later launches fail: a 100,000-deep array under a pacing key and
// an answer larger than the body limit are refused before anything is stored, and the next launch
// and its first level win (which reads the pacing parameters) work on the shipped copies.
TEST_F(RemoteConfigNextLaunch, ADeepOrHugeAnswerIsRefusedAndTheNextLaunchAndLevelWinWork) {
  const std::string key = "{\"channel\":\"googleplay\",\"advertparam_levelend_it_levelinterval\":";
  // The brackets balance, so depth is the one reason to refuse it. The outer object is level 1 and
  // 63 brackets reach level 64; the 64th bracket is level 65, and counted from 1 it is byte
  // key.size() + 64, the position expected in the error.
  const std::string deep = key + std::string(100'000, '[') + std::string(100'000, ']') + "}";
  // Refused by the check of arriving documents, which reads through the same bounded reader.
  const std::string deepError = "get remote config refused (1 error, first $: at byte " +
                                std::to_string(key.size() + 64) + ": nesting deeper than 64 levels";
  // 3 << 20 is 3,145,728 characters, about three times the body limit. This fails as a transfer,
  // not as a document, so the ad request still goes out and reports the same error.
  const std::string huge = "{\"channel\":\"googleplay\",\"x\":\"" + std::string(3 << 20, 'x') + "\"}";
  struct Case {
    const char* name;
    // Refers to the strings above, which must outlive the table.
    const std::string& gbcfg;
    const std::string& adcfg;
    std::string gbError;  // the game-box refresh's error line
    std::string adError;  // the ad refresh's error line ("": it does not run)
  };
  const Case cases[] = {
      // A game-box answer that does not read stops the update before the ad request.
      {"deep", deep, deep, deepError, ""},
      {"huge", huge, huge,
       "get remote config netRequest error The answer is larger than the limit of 1048576 bytes",
       "get remote config netRequest error The answer is larger than the limit of 1048576 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::WriteBytes(docs.path() / kShippedChannel / "gbcfg.json", c.gbcfg);
    testsupport::WriteBytes(docs.path() / kShippedChannel / "adcfg.json", c.adcfg);
    relaunch();
    serveDocuments();  // after the restart, which reloads the settings
    // Each case looks at the lines of its own refresh, including the length check below.
    platform_.log().clear();
    refresh();
    EXPECT_TRUE(logged(c.gbError));
    if (!c.adError.empty()) {
      EXPECT_TRUE(logged(c.adError));
    }
    EXPECT_EQ(stored("gbconfig"), std::nullopt);
    EXPECT_EQ(stored("adconfig"), std::nullopt);
    // A refused document must not be copied whole into the log; the 200 bytes leave room for the
    // words around the shortened text.
    for (const auto& line : platform_.log().lines())
      EXPECT_LT(line.size(), KEMBUtil::kLogDocumentBytes + 200) << line.substr(0, 200);

    relaunch();
    EXPECT_EQ(KEMBManager::state().m_appname, std::optional<std::string>("Mirrorshot"));
    KEMBManager::levelStart(nullptr, std::string("3"), 3, std::string("0"));
    KEMBManager::levelSuccess(nullptr, std::string("3"), 3, std::nullopt, std::string("0"), true);
    // These pacing values come from the shipped copy. Had the deep document been stored, the
    // levelinterval read here would be its nested array.
    EXPECT_TRUE(logged("showOrLoadAdvertmentByParam advert param lowerlevel 2 levelinterval 2 level 3"));
    EXPECT_NE(AdvertManager::Instance()->getPlacement(std::string("levelend_it")), nullptr);
  }
}

}  // namespace
