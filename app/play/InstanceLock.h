// One playing instance per data folder: an advisory lock (flock) on a file in the folder, held
// for the life of the object. The kernel drops it when the process ends, however it ends, so a
// kill never leaves a stale lock behind; the file itself stays and is reused.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>

namespace app {

class InstanceLock {
 public:
  // Name of the lock file inside the data folder.
  static constexpr const char* kFileName = "instance.lock";

  // Takes the lock of `dataDir`. Answers none with `why` set when another process holds it
  // (`*busy` true, `why` naming the folder and that process) or when the file cannot be made.
  static std::unique_ptr<InstanceLock> Acquire(const std::filesystem::path& dataDir, std::string* why,
                                               bool* busy);
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

 private:
  explicit InstanceLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace app
