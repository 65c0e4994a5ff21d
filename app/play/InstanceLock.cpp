// flock-based lock of a data folder.
#include "app/play/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace app {

namespace {

// The process id written by the holder ("" when the file holds none).
std::string HolderOf(int fd) {
  char buf[32] = {};
  const ssize_t n = pread(fd, buf, sizeof buf - 1, 0);
  std::string text = n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
  while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
    text.pop_back();
  return text.find_first_not_of("0123456789") == std::string::npos ? text : std::string();
}

}  // namespace

std::unique_ptr<InstanceLock> InstanceLock::Acquire(const std::filesystem::path& dataDir, std::string* why,
                                                    bool* busy) {
  *busy = false;
  const std::filesystem::path file = dataDir / kFileName;
  // Close-on-exec: a child (a browser opened for a link) must not inherit the lock.
  const int fd = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) {
    *why = "cannot open the lock file " + file.string() + ": " + std::strerror(errno);
    return nullptr;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    if (err == EWOULDBLOCK) {
      *busy = true;
      const std::string holder = HolderOf(fd);
      *why = "the data folder " + dataDir.string() + " is in use by another mirrorshot" +
             (holder.empty() ? std::string() : " (process " + holder + ")") +
             "; close it first, or give this one its own folder with --data-dir";
    } else {
      *why = "cannot lock " + file.string() + ": " + std::strerror(err);
    }
    close(fd);
    return nullptr;
  }
  // Who holds it, for the message of the next one that tries.
  const std::string pid = std::to_string(getpid()) + "\n";
  if (ftruncate(fd, 0) == 0)
    (void)!pwrite(fd, pid.data(), pid.size(), 0);
  return std::unique_ptr<InstanceLock>(new InstanceLock(fd));
}

InstanceLock::~InstanceLock() {
  if (fd_ >= 0)
    close(fd_);
}

}  // namespace app
