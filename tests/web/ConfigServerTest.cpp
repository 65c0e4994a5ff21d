// The local configuration server: documents per channel, request logging, channels that must
// not reach outside the folder, HTTPS, and the executable itself.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "engine/WebRequest.h"
#include "tests/support/TestPlatform.h"
#include "tests/web/support/WebTestServer.h"
#include "tools/config-server/ConfigServer.h"

extern char** environ;

namespace {

void WriteFile(const std::filesystem::path& p, const std::string& text) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

engine::WebRequest Post(const std::string& url, const std::string& channel) {
  engine::WebForm form;
  form.AddField("did", "device 1");
  form.AddField("package_name", "com.studio.game");
  form.AddField("channel", channel);
  form.AddField("os", "Android");
  engine::WebRequest r = engine::WebRequest::Post(url, form);
  r.SendBlocking();
  return r;
}

class ConfigServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(root.path() / "google" / "gbcfg.json", R"({"channel":"google"})");
    WriteFile(root.path() / "google" / "adcfg.json", R"({"vendorList":[],"placeList":[]})");
    WriteFile(root.path() / "huawei" / "gbcfg.json", R"({"channel":"huawei"})");
    WriteFile(root.path().parent_path() / (root.path().filename().string() + "-secret.json"), "outside");
    options.root = root.path();
    options.log = [this](const std::string& line) {
      std::lock_guard<std::mutex> lock(mutex);
      lines.push_back(line);
    };
    options.onRequest = [this](const tools::ConfigRequest& r) {
      std::lock_guard<std::mutex> lock(mutex);
      requests.push_back(r);
    };
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove(root.path().parent_path() / (root.path().filename().string() + "-secret.json"),
                            ec);
  }
  std::string url(tools::ConfigServer& s, const char* path) { return s.baseUrl() + path; }

  testsupport::TestPlatform platform;
  testsupport::TempDir root;
  tools::ConfigServerOptions options;
  std::mutex mutex;
  std::vector<std::string> lines;
  std::vector<tools::ConfigRequest> requests;
};

TEST_F(ConfigServerTest, ServesEachChannelsDocumentsAndLogsTheFields) {
  tools::ConfigServer server(options);
  std::string error;
  ASSERT_TRUE(server.start(&error)) << error;
  EXPECT_EQ(server.baseUrl().rfind("http://127.0.0.1:", 0), 0u);

  auto gb = Post(url(server, tools::ConfigServer::kGameBoxPath), "google");
  EXPECT_EQ(gb.responseCode(), 200);
  EXPECT_EQ(gb.text(), std::optional<std::string>(R"({"channel":"google"})"));
  auto ad = Post(url(server, tools::ConfigServer::kAdPath), "google");
  EXPECT_EQ(ad.text(), std::optional<std::string>(R"({"vendorList":[],"placeList":[]})"));
  auto other = Post(url(server, tools::ConfigServer::kGameBoxPath), "huawei");
  EXPECT_EQ(other.text(), std::optional<std::string>(R"({"channel":"huawei"})"));

  // An edited document is served at the next request.
  WriteFile(root.path() / "google" / "gbcfg.json", R"({"channel":"google","debug":true})");
  auto edited = Post(url(server, tools::ConfigServer::kGameBoxPath), "google");
  EXPECT_EQ(edited.text(), std::optional<std::string>(R"({"channel":"google","debug":true})"));
  server.stop();

  ASSERT_EQ(requests.size(), 4u);
  std::vector<std::pair<std::string, std::string>> fields = {
      {"did", "device 1"}, {"package_name", "com.studio.game"}, {"channel", "google"}, {"os", "Android"}};
  EXPECT_EQ(requests[0].fields, fields);
  EXPECT_EQ(requests[0].path, tools::ConfigServer::kGameBoxPath);
  EXPECT_EQ(requests[1].path, tools::ConfigServer::kAdPath);
  ASSERT_GE(lines.size(), 1u);
  EXPECT_NE(
      lines[0].find("did=\"device 1\" package_name=\"com.studio.game\" channel=\"google\" os=\"Android\""),
      std::string::npos)
      << lines[0];
  EXPECT_NE(lines[0].find("-> 200"), std::string::npos) << lines[0];
}

TEST_F(ConfigServerTest, UnknownChannelsMissingFilesAndEscapesAreNotFound) {
  tools::ConfigServer server(options);
  ASSERT_TRUE(server.start(nullptr));
  for (const std::string& channel :
       std::vector<std::string>{"amazon", "", "..", ".", "google/../huawei",
                                "../" + root.path().filename().string() + "-secret.json",
                                root.path().string() + "/google", "Google"}) {
    auto r = Post(url(server, tools::ConfigServer::kGameBoxPath), channel);
    EXPECT_EQ(r.responseCode(), 404) << "channel " << channel;
    EXPECT_TRUE(r.isHttpError());
  }
  auto missing = Post(url(server, tools::ConfigServer::kAdPath), "huawei");  // no adcfg.json there
  EXPECT_EQ(missing.responseCode(), 404);
  auto wrongPath = Post(server.baseUrl() + "/appserver/index.php/GetSomething", "google");
  EXPECT_EQ(wrongPath.responseCode(), 404);
}

TEST_F(ConfigServerTest, ServesHttpsWithTheGivenCertificate) {
  testsupport::TempDir certs;
  auto cert = webtest::MakeSelfSignedCertificate(certs.path(), "server", {"IP:127.0.0.1"});
  options.certFile = cert.cert;
  options.keyFile = cert.key;
  tools::ConfigServer server(options);
  std::string error;
  ASSERT_TRUE(server.start(&error)) << error;
  EXPECT_EQ(server.baseUrl().rfind("https://127.0.0.1:", 0), 0u);

  auto untrusted = Post(url(server, tools::ConfigServer::kGameBoxPath), "google");
  EXPECT_TRUE(untrusted.isNetworkError());
  platform.platform().settings().set("ca_bundle", cert.cert.string());
  auto trusted = Post(url(server, tools::ConfigServer::kGameBoxPath), "google");
  EXPECT_EQ(trusted.text(), std::optional<std::string>(R"({"channel":"google"})")) << trusted.error();
}

TEST_F(ConfigServerTest, RefusesSettingsItCannotServeSafely) {
  struct Case {
    const char* why;
    std::function<void(tools::ConfigServerOptions&)> change;
  };
  testsupport::TempDir certs;
  std::vector<Case> cases = {
      {"plain HTTP off loopback", [](auto& o) { o.host = "0.0.0.0"; }},
      {"missing folder", [&](auto& o) { o.root = certs.path() / "nope"; }},
      {"certificate without key", [&](auto& o) { o.certFile = certs.path() / "c.pem"; }},
      {"unreadable certificate",
       [&](auto& o) {
         o.certFile = certs.path() / "c.pem";
         o.keyFile = certs.path() / "k.pem";
       }},
  };
  for (const auto& c : cases) {
    tools::ConfigServerOptions o = options;
    c.change(o);
    tools::ConfigServer server(o);
    std::string error;
    EXPECT_FALSE(server.start(&error)) << c.why;
    EXPECT_FALSE(error.empty()) << c.why;
  }
}

TEST_F(ConfigServerTest, APortInUseIsRefusedAndTheFirstServerKeepsAnswering) {
  tools::ConfigServer first(options);
  std::string error;
  ASSERT_TRUE(first.start(&error)) << error;
  tools::ConfigServerOptions same = options;
  same.port = first.port();
  tools::ConfigServer second(same);
  EXPECT_FALSE(second.start(&error));
  EXPECT_NE(error.find(std::to_string(first.port())), std::string::npos) << error;
  EXPECT_NE(error.find("in use"), std::string::npos) << error;
  // Every request still reaches the first server.
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(Post(url(first, "/appserver/index.php/GetGBConfig"), "google").responseCode(), 200);
  std::lock_guard<std::mutex> lock(mutex);
  EXPECT_EQ(requests.size(), 4u);
}

#ifdef MS_CONFIG_SERVER_EXE
// The executable prints its address, serves, and stops on SIGTERM.
TEST_F(ConfigServerTest, ExecutableServesUntilTerminated) {
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::string exe = MS_CONFIG_SERVER_EXE, rootArg = root.path().string();
  std::vector<char*> argv = {exe.data(), rootArg.data(), const_cast<char*>("--port"), const_cast<char*>("0"),
                             nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);

  std::string output;
  char buf[256];
  pollfd pfd{out[0], POLLIN, 0};
  while (output.find('\n') == std::string::npos && poll(&pfd, 1, 10000) > 0) {
    ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0)
      break;
    output.append(buf, static_cast<size_t>(n));
  }
  auto at = output.find("http://127.0.0.1:");
  std::string base;
  if (at != std::string::npos)
    base = output.substr(at, output.find_first_of(" \n", at) - at);
  if (!base.empty()) {
    auto r = Post(base + tools::ConfigServer::kGameBoxPath, "huawei");
    EXPECT_EQ(r.text(), std::optional<std::string>(R"({"channel":"huawei"})")) << r.error();
  }
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  close(out[0]);
  ASSERT_FALSE(base.empty()) << output;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}
#endif

}  // namespace
