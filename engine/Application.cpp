// Application services: opening addresses without a shell.
#include "engine/Application.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>

#include "engine/Log.h"

extern char** environ;

namespace engine {

Application::Application(std::string identifier, std::string version, std::filesystem::path dataDir)
    : identifier_(std::move(identifier)), version_(std::move(version)), dataDir_(std::move(dataDir)) {}

static bool AllowedScheme(const std::string& url) {
  for (const char* s : {"http://", "https://", "mailto:"})
    if (url.rfind(s, 0) == 0)
      return true;
  return false;
}

void Application::OpenURL(const std::string& url) {
  if (!AllowedScheme(url)) {
    Log::get().warning("OpenURL refused an address that is not http, https or mailto: " + url);
    return;
  }
  opened_.push_back(url);
  if (capture_) {
    Log::get().info("OpenURL " + url);
    return;
  }
  // xdg-open gets the address as its single argument; nothing is interpreted by a shell.
  std::string prog = "xdg-open";
  char* argv[] = {prog.data(), const_cast<char*>(url.c_str()), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) {
    Log::get().warning("OpenURL could not start xdg-open for " + url);
    return;
  }
  Log::get().info("OpenURL " + url);
  // Reaped by a thread of its own once it ends (xdg-open returns when it has handed the address
  // over), so no press leaves a zombie and the frame never waits for it.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

}  // namespace engine
