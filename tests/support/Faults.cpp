// Fault helpers: forked children, file-size limits, read-only modes and a small tmpfs.
#include "tests/support/Faults.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <vector>

namespace testsupport {

// Produces real file faults for store tests and runs code under them in a forked child, so that
// limits and dropped rights die with that process. RunInChild sends the body's text back through a
// pipe: the parent reads to the end of the pipe, then collects the exit status. FileFaults
// combines the helpers into a table whose steps run in the parent (the guard) or in the child
// (before opening, after opening, healing). Limits and user changes bind the whole process, so
// they belong in the child.
ChildReport RunInChild(const std::function<std::string()>& body) {
  int fds[2];
  if (pipe(fds) != 0)
    return {false, 0, std::string("pipe: ") + std::strerror(errno)};
  pid_t child = fork();
  if (child < 0)
    return {false, 0, std::string("fork: ") + std::strerror(errno)};
  if (child == 0) {
    close(fds[0]);
    std::string out;
    // An exception turns into report text, because unwinding further would carry the child into
    // its copy of the test program.
    try {
      out = body();
    } catch (const std::exception& e) {
      out = std::string("exception: ") + e.what();
    }
    // A pipe may take less than was asked for, so the loop continues from the bytes already
    // written.
    for (size_t done = 0; done < out.size();) {
      ssize_t n = write(fds[1], out.data() + done, out.size() - done);
      if (n <= 0)
        _exit(3);
      done += static_cast<size_t>(n);
    }
    // _exit skips the exit handlers and stdio buffers inherited from the parent, which would
    // otherwise run or be flushed twice.
    _exit(0);
  }
  // While the parent holds a write end, its read below would never see the end of the data.
  close(fds[1]);
  ChildReport report;
  char buf[4096];
  // Reading comes before waitpid: a child whose text exceeds the pipe's buffer blocks until
  // someone reads, and waiting first would hang both.
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
    report.text.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  // An exit code other than 0, such as 3 for a failed write or 4 from GiveUpRoot, gives exited
  // false with signal 0.
  report.exited = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  report.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return report;
}

void LimitFileSize(rlim_t bytes) {
  signal(SIGXFSZ, SIG_IGN);
  rlimit limit{bytes, bytes};
  setrlimit(RLIMIT_FSIZE, &limit);
}

void GiveUpRoot() {
  if (geteuid() != 0)
    return;
  constexpr uid_t kNobody = 65534;
  // The order matters: once setuid has dropped root, the process may no longer change its groups.
  if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)
    _exit(4);
}

ReadOnly::ReadOnly(std::filesystem::path path) : path_(std::move(path)) {
  old_ = std::filesystem::status(path_).permissions();
  using std::filesystem::perms;
  // A folder keeps its execute bits so that files inside can still be reached; only changing its
  // entries is refused.
  const perms ro = std::filesystem::is_directory(path_)
                       ? perms::owner_read | perms::owner_exec | perms::group_read | perms::group_exec |
                             perms::others_read | perms::others_exec
                       : perms::owner_read | perms::group_read | perms::others_read;
  std::filesystem::permissions(path_, ro);
}

ReadOnly::~ReadOnly() {
  std::error_code ec;
  // The error_code overload keeps the destructor from throwing, for instance when the path is
  // already gone.
  std::filesystem::permissions(path_, old_, ec);
}

SmallFilesystem::SmallFilesystem(size_t bytes) {
  std::random_device rd;
  path_ = std::filesystem::temp_directory_path() / ("mirrorshot-smallfs-" + std::to_string(rd()));
  std::filesystem::create_directories(path_);
  // Mode 0777 lets a child write here after it has given up root.
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
  if (mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) == 0)
    mounted_ = true;
  else
    why_ = std::string("cannot mount a small tmpfs here (") + std::strerror(errno) + ")";
}

SmallFilesystem::~SmallFilesystem() {
  // A lazy unmount works even if a file on it is still open. It has to precede remove_all, which
  // then deletes the bare folder.
  if (mounted_)
    umount2(path_.c_str(), MNT_DETACH);
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void SmallFilesystem::fill() {
  const std::string file = (path_ / "filler").string();
  int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (fd < 0)
    return;
  std::vector<char> block(4096, 'f');
  while (write(fd, block.data(), block.size()) > 0) {
  }
  // The last partial block too, byte by byte.
  while (write(fd, block.data(), 1) > 0) {
  }
  close(fd);
}

void FilesStopGrowing() {
  signal(SIGXFSZ, SIG_IGN);
  // Only the soft limit drops to 0. Lowering the hard one as LimitFileSize does would stop an
  // unprivileged process from raising it again.
  rlimit limit{0, RLIM_INFINITY};
  setrlimit(RLIMIT_FSIZE, &limit);
}

void FilesGrowAgain() {
  rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
  setrlimit(RLIMIT_FSIZE, &unlimited);
}

const std::vector<FileFault>& FileFaults() {
  namespace fs = std::filesystem;
  static const auto noGuard = [](const fs::path&, const fs::path&) { return std::shared_ptr<void>(); };
  static const auto nothing = [] {};
  // The fields are name, guard, before opening, after opening, heal and the small-filesystem flag.
  // A null heal means the fault lasts until the store closes.
  static const std::vector<FileFault> faults = {
      {"file size limit while running", noGuard, nothing, FilesStopGrowing, FilesGrowAgain},
      {"file size limit from the start", noGuard, FilesStopGrowing, nothing, FilesGrowAgain},
      {"file size limit that stays", noGuard, nothing, FilesStopGrowing, nullptr},
      {"full filesystem", noGuard, nothing, nothing, nullptr, true},
      {"read-only file",
       [](const fs::path& dir, const fs::path& file) {
         fs::permissions(dir, fs::perms::all);  // the folder stays writable, even for another user
         // The shared_ptr<void> hides the type but still runs the ReadOnly destructor, which
         // restores the mode when the caller drops the guard.
         return std::shared_ptr<void>(std::make_shared<ReadOnly>(file));
       },
       GiveUpRoot, nothing, nullptr},
      {"read-only folder",
       [](const fs::path& dir, const fs::path&) {
         return std::shared_ptr<void>(std::make_shared<ReadOnly>(dir));
       },
       GiveUpRoot, nothing, nullptr},
  };
  return faults;
}

}  // namespace testsupport
