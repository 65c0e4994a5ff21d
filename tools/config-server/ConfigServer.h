// The local configuration server for development and tests. It answers the two configuration
// requests of the SDK from a folder that holds one sub-folder of documents per channel:
//   <root>/<channel>/gbcfg.json   for POST /appserver/index.php/GetGBConfig
//   <root>/<channel>/adcfg.json   for POST /appserver/index.php/GetADConfig
// The channel is the request's "channel" form field. Documents are read again for every request,
// so an edited file is served at the next refresh. Each request is logged with its form fields
// (controls escaped). Bodies over 64 KB are refused unread; silent connections are dropped.
// Plain HTTP listens on a loopback address only; with a certificate and key it speaks HTTPS.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tools {

// One configuration request as the server saw it.
struct ConfigRequest {
  std::string path;
  std::vector<std::pair<std::string, std::string>> fields;  // form fields in the order sent
  int status = 0;                                           // the status answered
};

struct ConfigServerOptions {
  std::filesystem::path root;                     // folder of channel folders
  std::string host = "127.0.0.1";                 // address to listen on
  int port = 0;                                   // 0: any free port
  std::optional<std::filesystem::path> certFile;  // PEM certificate (with its chain): HTTPS
  std::optional<std::filesystem::path> keyFile;   // PEM private key of the certificate
  std::function<void(const std::string&)> log;  // one line per request, on a server thread (default: stdout)
  std::function<void(const ConfigRequest&)> onRequest;  // called on a server thread per request
};

class ConfigServer {
 public:
  explicit ConfigServer(ConfigServerOptions options);
  // Stops the server if it is still running.
  ~ConfigServer();
  ConfigServer(const ConfigServer&) = delete;
  ConfigServer& operator=(const ConfigServer&) = delete;

  // Binds and starts serving on a background thread; false with `error` set when it cannot.
  bool start(std::string* error);
  // Stops serving and waits for the background thread.
  void stop();
  // Blocks until the server stops (from stop() on another thread, or a failure).
  void wait();

  // The port bound by start() (0 before).
  int port() const;
  // "http://host:port" or "https://host:port".
  std::string baseUrl() const;

  static constexpr const char* kGameBoxPath = "/appserver/index.php/GetGBConfig";
  static constexpr const char* kAdPath = "/appserver/index.php/GetADConfig";
  // Largest request body read (a form of four fields needs far less); larger ones get 413 unread.
  static constexpr std::size_t kMaxBodyBytes = 64 * 1024;
  // Seconds a connection may stay silent (idle keep-alive, or a request sent slowly).
  static constexpr int kIdleSeconds = 3;
  // Connections served at once.
  static constexpr int kWorkers = 128;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tools
