// Real faults for store tests: a child process to run a fault in (file-size limit, another user),
// a small filesystem that fills up, and read-only files and folders. Everything undoes itself.
#pragma once

#include <sys/resource.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace testsupport {

// What a child process reported back: the text its body returned, or how it died.
struct ChildReport {
  bool exited = false;  // returned from its body (as opposed to dying by a signal)
  int signal = 0;       // the signal that ended it, when not exited
  std::string text;     // what the body returned
};

// Runs `body` in a forked child and answers what it returned. The child never returns into the
// test: it ends with _exit.
ChildReport RunInChild(const std::function<std::string()>& body);

// In a child: files may grow to `bytes` at most, and writing past that fails with EFBIG instead of
// raising SIGXFSZ (ignored here, as the program does).
void LimitFileSize(rlim_t bytes);

// In a child: gives up root (to "nobody") so permission bits hold; a no-op for other users, whom
// the bits already bind.
void GiveUpRoot();

// Makes a path readable but not writable (mode 0555 for a folder, 0444 for a file) while it lives,
// and puts the old mode back. Root is not bound by modes: run the code under test in a child that
// calls GiveUpRoot.
class ReadOnly {
 public:
  explicit ReadOnly(std::filesystem::path path);
  ~ReadOnly();
  ReadOnly(const ReadOnly&) = delete;
  ReadOnly& operator=(const ReadOnly&) = delete;

 private:
  std::filesystem::path path_;
  std::filesystem::perms old_;
};

// A small tmpfs mounted on a fresh folder while it lives: the disk that fills up. Needs the right
// to mount (root with CAP_SYS_ADMIN); mounted() is false otherwise and why() says so.
class SmallFilesystem {
 public:
  explicit SmallFilesystem(size_t bytes);
  ~SmallFilesystem();
  SmallFilesystem(const SmallFilesystem&) = delete;
  SmallFilesystem& operator=(const SmallFilesystem&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& why() const { return why_; }
  const std::filesystem::path& path() const { return path_; }
  // Fills what is left with one file, so the next write that needs a new block fails (ENOSPC).
  void fill();

 private:
  std::filesystem::path path_;
  bool mounted_ = false;
  std::string why_;
};

// One way the file of a store can stop taking writes. The same table serves the fault test of every
// store (preferences, analytics events); each test pairs every fault with what its store does.
struct FileFault {
  const char* name;
  // In the parent, once the store's file holds data: makes the fault (the returned guard undoes it).
  std::function<std::shared_ptr<void>(const std::filesystem::path& dir, const std::filesystem::path& file)>
      make;
  std::function<void()> beforeOpen;  // in the child, before the store opens
  std::function<void()> afterOpen;   // in the child, once it is open
  std::function<void()> heal;        // in the child, before the store closes; none: the fault stays
  bool smallFilesystem = false;      // the data folder lies on a small tmpfs that gets filled
};

// Every fault: file-size limits (while running, from the start, for good), a full filesystem, a
// read-only file and a read-only folder.
const std::vector<FileFault>& FileFaults();

// In a child: writes fail with EFBIG from here on (soft limit only, so it can be lifted again).
void FilesStopGrowing();
// In a child: lifts the file-size limit.
void FilesGrowAgain();

// A store's fault cases: each fault of FileFaults() with the outcome `outcomes` gives for its name,
// as a Case deriving from FileFault and Outcome. A fault without an outcome, or an outcome of no
// fault, stops the test program, so a fault added to the table cannot go untested.
template <class Case, class Outcome>
std::vector<Case> WithOutcomes(const std::map<std::string, Outcome>& outcomes) {
  std::vector<Case> out;
  for (const FileFault& f : FileFaults()) {
    const auto it = outcomes.find(f.name);
    if (it == outcomes.end())
      throw std::logic_error(std::string("no outcome for the fault \"") + f.name + "\"");
    out.push_back(Case{f, it->second});
  }
  if (out.size() != outcomes.size())
    throw std::logic_error("an outcome names no fault of the table");
  return out;
}

}  // namespace testsupport
