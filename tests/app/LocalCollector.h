// The studio's collector (tools/collector: ClickHouse behind nginx) run privately for a test on
// loopback, on free ports in a temporary folder, and queried through ClickHouse's read-only user.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "tests/support/TestPlatform.h"

namespace testsupport {

class LocalCollector {
 public:
  // Starts both servers; ok() says whether they run (error() why not).
  LocalCollector();
  // Stops both and removes the folder.
  ~LocalCollector();
  LocalCollector(const LocalCollector&) = delete;
  LocalCollector& operator=(const LocalCollector&) = delete;

  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }
  // The address the game sends to ("http://127.0.0.1:PORT/events").
  const std::string& url() const { return url_; }
  // The same over HTTPS, and the certificate it presents (made for 127.0.0.1).
  const std::string& tlsUrl() const { return tlsUrl_; }
  const std::string& certificate() const { return certificate_; }
  // ClickHouse's HTTP address (no user information in it), and its read-only user as the
  // collector's credentials file holds it.
  const std::string& clickhouseUrl() const { return clickhouse_; }
  const std::string& clickhouseUser() const { return user_; }
  const std::string& clickhousePassword() const { return password_; }
  const std::string& credentialsFile() const { return credentials_; }
  // What `collector.sh start` printed the first time.
  const std::string& startOutput() const { return startOutput_; }

  // Stops or starts both servers again on the same folder (data, ports and passwords kept).
  bool stop();
  bool start();

  // Runs one read query; none (with error() set) when it fails.
  std::optional<std::string> query(const std::string& sql);
  // count() of the rows of `installId` (FINAL: one per key), or -1 when the query fails.
  int64_t count(const std::string& installId, bool final = true);
  // Polls count(installId) until `done` holds or `timeout` passes; answers the last count.
  int64_t waitForCount(const std::string& installId, const std::function<bool(int64_t)>& done,
                       std::chrono::milliseconds timeout = std::chrono::seconds(30));

 private:
  bool run(const char* command);
  TempDir dir_;
  bool ok_ = false;
  std::string error_;
  std::string url_;
  std::string clickhouse_;
  std::string user_;
  std::string password_;
  std::string credentials_;
  std::string startOutput_;
  std::string tlsUrl_;
  std::string certificate_;
};

}  // namespace testsupport
