// A TCP socket listening on a free loopback port that answers nothing by itself: connections wait
// in its backlog until the test accepts them (or never). Closed when it goes out of scope.
#pragma once

#include <string>

namespace testsupport {

class LoopbackListener {
 public:
  LoopbackListener();  // fd() < 0 when no socket could be opened
  ~LoopbackListener();
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  int fd() const { return fd_; }
  int port() const { return port_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  int fd_ = -1;
  int port_ = 0;
};

}  // namespace testsupport
