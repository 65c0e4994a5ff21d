// The virtual X server of the window tests.
#include "tests/support/VirtualDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

extern char** environ;

namespace testsupport {

// Xvfb picks a free display number itself and writes it to the pipe once it accepts clients
// (-displayfd), so window tests running side by side never share or race for a display.
VirtualDisplay::VirtualDisplay(const std::string& screenSize) {
  int fds[2];
  if (pipe(fds) != 0)
    return;
  fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  std::string prog = "Xvfb", displayFd = "-displayfd", fd = std::to_string(fds[1]);
  std::string screen = "-screen", geom = "0", size = screenSize, nolisten = "-nolisten", tcp = "tcp";
  char* argv[] = {prog.data(), displayFd.data(), fd.data(),  screen.data(), geom.data(),
                  size.data(), nolisten.data(),  tcp.data(), nullptr};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, "Xvfb", &fa, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&fa);
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    return;
  }
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  while (number.find('\n') == std::string::npos && poll(&p, 1, 10000) > 0) {
    char buf[32];
    const ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0)
      break;
    number.append(buf, static_cast<size_t>(n));
  }
  close(fds[0]);
  if (number.empty() || number.find('\n') == std::string::npos) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return;
  }
  number.erase(number.find('\n'));
  pid_ = pid;
  display_ = ":" + number;
  if (const char* old = std::getenv("DISPLAY"))
    oldDisplay_ = old;
  setenv("DISPLAY", display_.c_str(), 1);
}

VirtualDisplay::~VirtualDisplay() {
  if (pid_ <= 0)
    return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
  if (oldDisplay_.empty())
    unsetenv("DISPLAY");
  else
    setenv("DISPLAY", oldDisplay_.c_str(), 1);
}

}  // namespace testsupport
