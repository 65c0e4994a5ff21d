// KEMBUtil's web pieces: the configuration request form, the file download routine and the
// streaming-assets read from a folder given as an address.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "engine/World.h"
#include "sdk/KEMBManager.h"
#include "sdk/KEMBRuntime.h"
#include "sdk/KEMBUtil.h"
#include "tests/support/TestPlatform.h"
#include "tests/web/support/WebTestServer.h"

using Kemb::KEMBUtil;

namespace {

// Checks the KEMBUtil calls that build a request form, join an address, download to a file and
// read streaming assets, using a local HTTP server where something is fetched. Downloads run as
// coroutines on the fixture's world: a test starts one, steps until no routine is left, then
// compares the log and the file's bytes, read back here in binary. Handlers are registered and the
// server started before its base address is used.
std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Members are destroyed in reverse order, so the world and a routine left in it go before the
// server, the SDK scope and the platform.
class KEMBUtilWeb : public ::testing::Test {
 protected:
  testsupport::TestPlatform platform;
  Kemb::KEMBRuntime::Scope sdk{Kemb::KEMBRuntime::Networks::Manual};  // fresh facade state
  webtest::TestServer server;
  engine::World world;
};

TEST_F(KEMBUtilWeb, FormCarriesDeviceBasePackageChannelAndOs) {
  using Fields = std::vector<std::pair<std::string, std::string>>;
  const std::string did = KEMBUtil::DeviceID();
  const std::string own = platform.platform().app().identifier();

  EXPECT_EQ(KEMBUtil::getWebRequestParam("google").fields(),
            (Fields{{"did", did}, {"package_name", own}, {"channel", "google"}, {"os", "Android"}}));
  EXPECT_TRUE(platform.log().contains("KEMBMSG KEMBUtil getWebRequestParam did " + did + " package_name " +
                                      own + " channel google"));

  // A base_application_id in the loaded document replaces the application's own identifier as
  // package_name. The document's channel "x" is not picked up: passing no channel sends the field
  // with an empty value.
  Kemb::KEMBManager::state().m_gbcfgJson =
      nlohmann::json{{"channel", "x"}, {"base_application_id", "com.studio.base"}};
  EXPECT_EQ(KEMBUtil::getWebRequestParam(std::nullopt).fields(),
            (Fields{{"did", did}, {"package_name", "com.studio.base"}, {"channel", ""}, {"os", "Android"}}));
}

TEST_F(KEMBUtilWeb, RemoteConfigUrlJoinsTheServerSettingAndThePath) {
  platform.platform().settings().set("config_server", "https://cfg.example/");
  EXPECT_EQ(KEMBUtil::getRemoteConfigUrl("/appserver/index.php/GetGBConfig"),
            "https://cfg.example/appserver/index.php/GetGBConfig");
}

TEST_F(KEMBUtilWeb, NetRequestWritesTheBodyAndLogsEachStep) {
  server.http().Get("/level.bin", [](const httplib::Request&, httplib::Response& res) {
    // The length is given because the body starts with a zero byte, where a plain C string would
    // end.
    res.set_content(std::string("\x00\x01\xff", 3), "application/octet-stream");
  });
  server.start();
  testsupport::TempDir dir;
  auto file = dir.path() / "level.bin";
  // Longer than the three bytes served, so a write that did not truncate would leave a visible
  // tail. The temporary stream closes, and so flushes, at the end of this statement.
  std::ofstream(file) << "old content that is longer";
  std::string url = server.baseUrl() + "/level.bin";
  world.StartCoroutine(KEMBUtil::netRequest(url, file.string()));
  ASSERT_TRUE(webtest::StepUntil(world, [&] { return world.routineCount() == 0; }));
  EXPECT_EQ(ReadAll(file), std::string("\x00\x01\xff", 3));
  // Whole lines are compared in order; the second stops right after "return ", so the binary bytes
  // do not show up in the log.
  std::vector<std::string> expected = {"KEMBMSG KEMBUtil Download url " + url,
                                       "KEMBMSG KEMBUtil Download url " + url + " return ",
                                       "KEMBMSG KEMBUtil Download file save file " + file.string(),
                                       "KEMBMSG KEMBUtil Download file return call"};
  std::vector<std::string> lines;
  for (const auto& l : platform.log().lines())
    if (l.find("KEMBMSG KEMBUtil Download") != std::string::npos)
      lines.push_back(l);
  EXPECT_EQ(lines, expected);
}

TEST_F(KEMBUtilWeb, FailedDownloadLeavesTheFileAsItWas) {
  server.http().Get("/missing", [](const httplib::Request&, httplib::Response& res) {
    res.status = 404;
    res.set_content("not here", "text/plain");
  });
  server.start();
  testsupport::TempDir dir;
  auto file = dir.path() / "keep.txt";
  std::ofstream(file) << "kept";
  world.StartCoroutine(KEMBUtil::netRequest(server.baseUrl() + "/missing", file.string()));
  ASSERT_TRUE(webtest::StepUntil(world, [&] { return world.routineCount() == 0; }));
  EXPECT_EQ(ReadAll(file), "kept");
  EXPECT_TRUE(platform.log().contains("KEMBMSG KEMBUtil CalmvasteNetLoader netRequest error HTTP/1.1 404"));
  EXPECT_FALSE(platform.log().contains("Download file save file"));
  // Logged after a failure too, so this line marks the end of the routine and not a saved file.
  EXPECT_TRUE(platform.log().contains("KEMBMSG KEMBUtil Download file return call"));
}

// A streaming-assets folder that is an address is fetched; a missing file gives no text and no log.
TEST(KEMBUtilStreamingAssets, AddressFolderIsFetchedAndAMissingFileGivesNone) {
  webtest::TestServer server;
  server.http().Get("/StreamingAssets/gbcfg.json", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("{\"channel\":\"web\"}", "application/json");
  });
  server.start();
  // The platform's root folder is the server's address, so the server must be started first.
  testsupport::TestPlatform platform(engine::SystemLanguage::English,
                                     std::filesystem::path(server.baseUrl()));
  ASSERT_EQ(platform.platform().assets().streamingAssetsPath(), server.baseUrl() + "/StreamingAssets");
  EXPECT_EQ(KEMBUtil::getStringFromStreamingAssets("gbcfg.json"),
            std::optional<std::string>("{\"channel\":\"web\"}"));
  // Drops earlier lines, so the emptiness check below covers the missing file alone.
  platform.log().clear();
  EXPECT_EQ(KEMBUtil::getStringFromStreamingAssets("adcfg.json"), std::nullopt);
  EXPECT_TRUE(platform.log().lines().empty());
}

}  // namespace
