// Web test helpers: a real HTTP(S) server on a free 127.0.0.1 port with handlers set by the test,
// self-signed certificates made at test time, a gate that holds a handler until the test opens
// it, a port nobody listens on, and a bounded frame loop.
#pragma once

#include <httplib.h>

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/World.h"

namespace webtest {

struct Certificate {
  std::filesystem::path cert;  // PEM certificate (self-signed, usable as its own CA)
  std::filesystem::path key;   // PEM private key
};

// Writes a fresh self-signed certificate and key into `dir`, valid for the given subject
// alternative names (e.g. "IP:127.0.0.1", "DNS:localhost").
Certificate MakeSelfSignedCertificate(const std::filesystem::path& dir, const std::string& stem,
                                      const std::vector<std::string>& altNames);

// A server on 127.0.0.1 and a free port; plain HTTP, or HTTPS with a certificate.
class TestServer {
 public:
  TestServer();
  explicit TestServer(const Certificate& cert);
  ~TestServer();

  // Register handlers before start().
  httplib::Server& http() { return *server_; }
  void start();
  void stop();
  int port() const { return port_; }
  // "http://127.0.0.1:port" or "https://127.0.0.1:port".
  std::string baseUrl() const;

 private:
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  bool tls_ = false;
};

// Holds server handlers until opened (or until a generous bound passes, so a failing test ends).
class Gate {
 public:
  void open();
  // Blocks until open() was called; answers false when the bound passed first.
  bool wait();
  // Number of handlers that reached wait().
  int arrived() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  bool open_ = false;
  int arrived_ = 0;
};

// A loopback port with no listener: connecting to it is refused.
int UnusedPort();

// Steps the world one fixed frame at a time (sleeping a millisecond between frames) until `done`
// answers true or `maxFrames` frames ran; answers `done()`.
bool StepUntil(engine::World& world, const std::function<bool()>& done, int maxFrames = 5000);

}  // namespace webtest
