// The virtual X server of the window tests.
#include "tests/support/VirtualDisplay.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

extern char** environ;

namespace testsupport {

VirtualDisplay::VirtualDisplay() {
  for (int n = 110; n < 140 && pid_ <= 0; ++n) {
    if (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n)) ||
        std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock"))
      continue;
    std::string display = ":" + std::to_string(n);
    std::string prog = "Xvfb";
    std::string screen = "-screen", geom = "0", size = "800x1400x24", nolisten = "-nolisten", tcp = "tcp";
    char* argv[] = {prog.data(), display.data(),  screen.data(), geom.data(),
                    size.data(), nolisten.data(), tcp.data(),    nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "Xvfb", &fa, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0)
      return;
    for (int i = 0; i < 100; ++i) {  // wait for its socket
      if (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n))) {
        pid_ = pid;
        display_ = display;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (pid_ <= 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
  if (pid_ > 0) {
    if (const char* old = std::getenv("DISPLAY"))
      oldDisplay_ = old;
    setenv("DISPLAY", display_.c_str(), 1);
  }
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
