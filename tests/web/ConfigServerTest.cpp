// The local configuration server: documents per channel, request logging, channels that must
// not reach outside the folder, HTTPS, and the executable itself.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "engine/WebRequest.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestPlatform.h"
#include "tests/web/support/WebTestServer.h"
#include "tools/config-server/ConfigServer.h"

// Drives a ConfigServer over loopback and checks its answers, its log lines and the requests it
// reports. The fixture writes the channel folders and points the options at them; tests build
// servers from those options, changed where needed. Ordinary posts go through the engine's
// WebRequest, while raw sockets send what needs exact bytes, such as a body shorter than its
// announced length. The callbacks fill shared vectors under a mutex, so a test stops the server or
// takes the lock before reading them.
extern char** environ;

namespace {

// Sends the same four fields in a fixed order, varying only the channel, and blocks until the
// request ends. The caller gets the request back whether it succeeded or not and has to check it.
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

// A TCP connection to the server on 127.0.0.1 (-1 when refused).
int Connect(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Sends `request` as it is and reads what comes back until the server closes the connection or
// nothing arrives for `boundMs`.
std::string Exchange(int port, const std::string& request, int boundMs = 20000) {
  int fd = Connect(port);
  if (fd < 0)
    return {};
  // MSG_NOSIGNAL makes sending on a connection the server has closed an error instead of a SIGPIPE
  // that would end the test program.
  send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string answer;
  char buf[4096];
  pollfd pfd{fd, POLLIN, 0};
  // The bound starts again after each chunk, so it limits silence and not the whole exchange. A
  // close by the server also wakes poll, and recv then gives 0.
  while (poll(&pfd, 1, boundMs) > 0) {
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0)
      break;
    answer.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return answer;
}

// Holds the served folder, the options and what the callbacks recorded. The huawei folder has no
// adcfg.json on purpose: a test below expects 404 for it. The callbacks reach the members through
// `this`, which outlives any server declared inside a test body.
class ConfigServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::WriteBytes(root.path() / "google" / "gbcfg.json", R"({"channel":"google"})");
    testsupport::WriteBytes(root.path() / "google" / "adcfg.json", R"({"vendorList":[],"placeList":[]})");
    testsupport::WriteBytes(root.path() / "huawei" / "gbcfg.json", R"({"channel":"huawei"})");
    // This file lies beside the served folder, so a channel that climbs out with ".." has
    // something real to find. It is outside the TempDir and therefore needs its own removal in
    // TearDown.
    testsupport::WriteBytes(root.path().parent_path() / (root.path().filename().string() + "-secret.json"),
                            "outside");
    options.root = root.path();
    options.log = [this](const std::string& line) {
      // The lock lets the server call this from another thread while the test is running.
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
  // rfind with position 0 can match only at the start, which makes this a prefix check that leaves
  // the port open.
  EXPECT_EQ(server.baseUrl().rfind("http://127.0.0.1:", 0), 0u);

  auto gb = Post(url(server, tools::ConfigServer::kGameBoxPath), "google");
  EXPECT_EQ(gb.responseCode(), 200);
  EXPECT_EQ(gb.text(), std::optional<std::string>(R"({"channel":"google"})"));
  auto ad = Post(url(server, tools::ConfigServer::kAdPath), "google");
  EXPECT_EQ(ad.text(), std::optional<std::string>(R"({"vendorList":[],"placeList":[]})"));
  auto other = Post(url(server, tools::ConfigServer::kGameBoxPath), "huawei");
  EXPECT_EQ(other.text(), std::optional<std::string>(R"({"channel":"huawei"})"));

  // An edited document is served at the next request.
  testsupport::WriteBytes(root.path() / "google" / "gbcfg.json", R"({"channel":"google","debug":true})");
  auto edited = Post(url(server, tools::ConfigServer::kGameBoxPath), "google");
  EXPECT_EQ(edited.text(), std::optional<std::string>(R"({"channel":"google","debug":true})"));
  // The server is stopped first because the vectors are read below without the lock.
  server.stop();

  ASSERT_EQ(requests.size(), 4u);
  // Comparing vectors of pairs checks order as well as content: the fields must come out as Post
  // added them, with the space in "device 1" intact.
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
  // The names cover a folder that does not exist, an empty name, climbing out, an absolute path
  // and a different case. "google/../huawei" would lead to a folder that does exist, so it has to
  // be refused for its form and not for where it ends.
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
  // The channel is one that exists, so this 404 comes from the path.
  auto wrongPath = Post(server.baseUrl() + "/appserver/index.php/GetSomething", "google");
  EXPECT_EQ(wrongPath.responseCode(), 404);
}

// A body larger than the limit is answered 413 from its announced length alone: the test never
// sends the 400 MB, so an answer proves none of it was waited for or buffered.
TEST_F(ConfigServerTest, OversizedOrUnlengthedBodiesAreRefusedBeforeReading) {
  tools::ConfigServer server(options);
  ASSERT_TRUE(server.start(nullptr));
  const std::string head =
      std::string("POST ") + tools::ConfigServer::kGameBoxPath +
      " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n";
  // Only the 14 bytes of "channel=google" follow the header. A server that waited for the rest
  // would leave Exchange to run out its 20 seconds, and an empty answer fails the prefix check.
  std::string big = Exchange(server.port(), head + "Content-Length: 400000000\r\n\r\nchannel=google");
  EXPECT_EQ(big.rfind("HTTP/1.1 413", 0), 0u) << big;
  // A chunked body announces no total length, hence 411. One chunk of 5 bytes is sent and no
  // closing chunk, so a server reading to the end of the body would not get there.
  std::string chunked = Exchange(server.port(), head + "Transfer-Encoding: chunked\r\n\r\n5\r\nchann\r\n");
  EXPECT_EQ(chunked.rfind("HTTP/1.1 411", 0), 0u) << chunked;
  // A form within the limit is still served.
  EXPECT_EQ(Post(url(server, tools::ConfigServer::kGameBoxPath), "google").responseCode(), 200);
  // The server is still running here, so the lock is needed. The first line belongs to the
  // oversized request, which was sent first.
  std::lock_guard<std::mutex> lock(mutex);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines[0].find("Content-Length \"400000000\" -> 413"), std::string::npos) << lines[0];
}

// 64 connections that send nothing neither hold the server (a request made meanwhile is
// answered) nor stay open for ever (the server closes each of them).
TEST_F(ConfigServerTest, IdleConnectionsNeitherBlockNorLinger) {
  tools::ConfigServer server(options);
  ASSERT_TRUE(server.start(nullptr));
  std::vector<int> idle;
  // A refused connection is stored as -1 and reported by the loop that checks the descriptors.
  for (int i = 0; i < 64; ++i)
    idle.push_back(Connect(server.port()));
  engine::WebForm form;
  form.AddField("channel", "google");
  auto r = engine::WebRequest::Post(url(server, tools::ConfigServer::kGameBoxPath), form);
  // Tied to the server's own constant, so the two stay in proportion when that changes.
  r.setTimeoutSeconds(2 * tools::ConfigServer::kIdleSeconds);
  r.SendBlocking();
  EXPECT_EQ(r.responseCode(), 200) << r.error();
  for (int fd : idle) {
    ASSERT_GE(fd, 0);
    pollfd pfd{fd, POLLIN, 0};
    char c;
    // A close by the server makes the socket readable, so poll gives 1. The recv after it must
    // return 0, which tells an orderly close from data (1) or a reset (-1).
    ASSERT_EQ(poll(&pfd, 1, 60000), 1) << "an idle connection stayed open";
    EXPECT_EQ(recv(fd, &c, 1, 0), 0);
    close(fd);
  }
}

// Paths and field names come from whoever connects: the log shows their controls as escapes.
TEST_F(ConfigServerTest, LogsControlsInPathsAndFieldsAsEscapes) {
  tools::ConfigServer server(options);
  ASSERT_TRUE(server.start(nullptr));
  engine::WebForm form;
  // The name carries raw ESC and BEL bytes. The value begins with the UTF-8 form of the control
  // U+009B and is split into two literals, because in one the 2 would be read as a further hex
  // digit of \x9b.
  form.AddField("\x1b]0;owned\x07",
                "\xc2\x9b"
                "2J");
  // Written as they are, the CR and LF would break the entry and make its second half look like a
  // line of its own.
  form.AddField("channel", "google\r\n[info] forged");
  auto r = engine::WebRequest::Post(url(server, tools::ConfigServer::kGameBoxPath), form);
  r.SendBlocking();
  // Here the controls arrive percent-encoded: %1b is ESC and %e2%80%ae is U+202E, the
  // right-to-left override. "Connection: close" asks the server to hang up, so Exchange need not
  // wait out its bound.
  Exchange(server.port(), "GET /x%1b[2J%e2%80%ae HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
  server.stop();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("\\x1b]0;owned\\x07=\"\\u009b2J\" channel=\"google\\r\\n[info] forged\""),
            std::string::npos)
      << lines[0];
  EXPECT_NE(lines[1].find("GET /x\\x1b[2J\\u202e -> 404"), std::string::npos) << lines[1];
  // Bytes from 0x80 up are let through, as they can belong to UTF-8 text; unsigned char keeps them
  // from comparing as negative.
  for (const auto& line : lines)
    for (unsigned char c : line)
      EXPECT_TRUE(c >= 0x20 && c != 0x7f) << line;
}

TEST_F(ConfigServerTest, ServesHttpsWithTheGivenCertificate) {
  testsupport::TempDir certs;
  // The certificate names the IP address because the base URL uses it in place of a host name.
  auto cert = webtest::MakeSelfSignedCertificate(certs.path(), "server", {"IP:127.0.0.1"});
  options.certFile = cert.cert;
  options.keyFile = cert.key;
  tools::ConfigServer server(options);
  std::string error;
  ASSERT_TRUE(server.start(&error)) << error;
  EXPECT_EQ(server.baseUrl().rfind("https://127.0.0.1:", 0), 0u);

  // The client does not know this self-signed certificate yet, so the request must fail as a
  // network error. Once ca_bundle points at the same certificate, the same post goes through.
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
         // Neither file is ever created, so both settings are present but lead nowhere.
         o.certFile = certs.path() / "c.pem";
         o.keyFile = certs.path() / "k.pem";
       }},
  };
  for (const auto& c : cases) {
    // A fresh copy for each case keeps one change from carrying over, so a refusal comes from that
    // case alone.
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
  // The port is read after the first server has started, when it is known to be taken.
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
  // The child's standard output becomes the pipe, where the test reads the address.
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::string exe = MS_CONFIG_SERVER_EXE, rootArg = root.path().string();
  // Port 0 asks the system for a free port, so the address can only be learned from the output.
  // The casts are there because argv takes pointers to non-const char.
  std::vector<char*> argv = {exe.data(), rootArg.data(), const_cast<char*>("--port"), const_cast<char*>("0"),
                             nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  // With this end closed, read returns 0 if the child exits before printing a whole line, and the
  // loop ends early.
  close(out[1]);

  std::string output;
  char buf[256];
  pollfd pfd{out[0], POLLIN, 0};
  // The line may arrive in pieces, so they are joined until a newline, the end of the output or 10
  // seconds of silence.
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
  // The child is stopped and reaped before the assertion on `base`, because a failing ASSERT
  // returns at once and would leave it running.
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  close(out[0]);
  ASSERT_FALSE(base.empty()) << output;
  // A child ended by SIGTERM's default action would not count as exited, so this holds only if it
  // handled the signal and returned 0.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}
#endif

}  // namespace
