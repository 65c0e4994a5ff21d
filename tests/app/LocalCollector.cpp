// The local collector of the tests: tools/collector/collector.sh, queried with libcurl.
#include "tests/app/LocalCollector.h"

#include <curl/curl.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/RunProgram.h"

namespace testsupport {

namespace {

// MS_SOURCE_DIR wins when it is set and not empty; otherwise the source tree is taken to be the
// folder above the assets.
std::filesystem::path SourceDir() {
  if (const char* src = std::getenv("MS_SOURCE_DIR"); src && *src)
    return src;
  return SourceAssetsDir().parent_path();
}

// libcurl may hand over one body in several pieces, so each is appended. Returning a number other
// than size * n would make the transfer end with a write error.
size_t Append(char* data, size_t size, size_t n, void* out) {
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}

}  // namespace

// The script runs first, because the file read below lies in the folder it was given. Lines with
// other keys are skipped.
LocalCollector::LocalCollector() {
  ok_ = start();
  if (!ok_)
    return;
  std::ifstream env(dir_.path() / "collector" / "collector.env");
  std::string line;
  while (std::getline(env, line)) {
    // rfind with position 0 is a starts-with test, and the substr offset is the length of the key
    // with its "=": "ANALYTICS_URL=" has 14 characters, so the address begins at index 14.
    if (line.rfind("ANALYTICS_URL=", 0) == 0)
      url_ = line.substr(14);
    else if (line.rfind("CLICKHOUSE_URL=", 0) == 0)
      clickhouse_ = line.substr(15);
    else if (line.rfind("ANALYTICS_TLS_URL=", 0) == 0)
      tlsUrl_ = line.substr(18);
    else if (line.rfind("COLLECTOR_CA=", 0) == 0)
      certificate_ = line.substr(13);
    else if (line.rfind("CLICKHOUSE_CREDENTIALS=", 0) == 0)
      credentials_ = line.substr(23);
  }
  // The path comes from the loop above. If the file cannot be opened, user_ stays empty and ok_
  // turns false below.
  std::ifstream login(credentials_);
  while (std::getline(login, line)) {
    if (line.rfind("MIRRORSHOT_CLICKHOUSE_USER=", 0) == 0)
      user_ = line.substr(27);
    else if (line.rfind("MIRRORSHOT_CLICKHOUSE_PASSWORD=", 0) == 0)
      password_ = line.substr(31);
  }
  ok_ = !url_.empty() && !clickhouse_.empty() && !user_.empty();
  if (!ok_)
    error_ = "collector.sh wrote no addresses";
}

// This body runs before the members are destroyed, so dir_ still exists while the script stops the
// servers.
LocalCollector::~LocalCollector() {
  stop();
}

// A failure replaces error_ with the exit code and the script's stderr; a success leaves an older
// error_ in place.
bool LocalCollector::run(const char* command) {
  const ProgramResult r =
      RunProgram("/bin/bash", {(SourceDir() / "tools" / "collector" / "collector.sh").string(), command,
                               (dir_.path() / "collector").string()});
  if (r.exitCode != 0) {
    error_ =
        std::string("collector.sh ") + command + " failed (" + std::to_string(r.exitCode) + "): " + r.err;
    return false;
  }
  if (startOutput_.empty() && std::string(command) == "start")
    startOutput_ = r.out;
  return true;
}

bool LocalCollector::stop() {
  return run("stop");
}

// A later start neither reads the addresses again nor changes ok_; both stay as the constructor
// left them.
bool LocalCollector::start() {
  return run("start");
}

std::optional<std::string> LocalCollector::query(const std::string& sql) {
  CURL* curl = curl_easy_init();
  if (!curl)
    return std::nullopt;
  std::string body;
  curl_easy_setopt(curl, CURLOPT_URL, clickhouse_.c_str());
  curl_easy_setopt(curl, CURLOPT_USERNAME, user_.c_str());
  curl_easy_setopt(curl, CURLOPT_PASSWORD, password_.c_str());
  // Makes the request a POST. libcurl keeps the pointer without copying the text, so sql has to
  // live until the transfer is done.
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, sql.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Append);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  const CURLcode rc = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);
  // status stays 0 when no HTTP answer came. The body goes into the message because the server's
  // own explanation arrives there.
  if (rc != CURLE_OK || status != 200) {
    error_ = "query failed (" + std::string(curl_easy_strerror(rc)) + ", HTTP " + std::to_string(status) +
             "): " + body;
    return std::nullopt;
  }
  return body;
}

int64_t LocalCollector::count(const std::string& installId, bool final) {
  // The id is a UUID the test read back; it is checked before it goes into the query.
  for (char c : installId)
    if (!(std::isxdigit(static_cast<unsigned char>(c)) || c == '-'))
      return -1;
  const auto text = query(std::string("SELECT count() FROM mirrorshot.events") + (final ? " FINAL" : "") +
                          " WHERE install_id = '" + installId + "'");
  if (!text)
    return -1;
  try {
    // stoll stops at the first character that is no digit, so "42\n" gives 42; an empty answer
    // throws and becomes -1.
    return std::stoll(*text);
  } catch (const std::exception&) {
    return -1;
  }
}

int64_t LocalCollector::waitForCount(const std::string& installId, const std::function<bool(int64_t)>& done,
                                     std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  int64_t n = count(installId);
  // `done` is asked before the clock, so even a zero timeout gets one count. It also receives -1
  // for a failed query, and polling goes on unless it accepts that.
  while (!done(n) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // a poll of the table, bounded above
    n = count(installId);
  }
  return n;
}

}  // namespace testsupport
