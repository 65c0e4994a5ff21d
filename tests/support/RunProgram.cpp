// Child processes for tests: fork, exec, read both pipes until they close.
#include "tests/support/RunProgram.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

// Starts a child with a prepared environment, gathers its two output streams through pipes until
// both close, then reaps it for the exit code.
extern char** environ;

namespace testsupport {

ProgramResult RunProgram(const std::filesystem::path& exe, const std::vector<std::string>& args,
                         const std::map<std::string, std::optional<std::string>>& env,
                         const std::optional<std::filesystem::path>& workDir) {
  ProgramResult result;
  // Everything the child needs is built before fork: only async-signal-safe calls after it.
  std::vector<std::string> envText;
  for (char** e = environ; *e; ++e) {
    std::string entry(*e);
    std::string name = entry.substr(0, entry.find('='));
    // Variables that `env` mentions are left out here, so an override is the only entry of its
    // name and an unset one has none.
    if (!env.count(name))
      envText.push_back(entry);
  }
  for (const auto& [name, value] : env)
    if (value)
      envText.push_back(name + "=" + *value);
  std::vector<char*> envp;
  // The pointers lead into envText, which must not grow or change from here until the exec.
  for (auto& e : envText)
    envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> argText{exe.string()};
  argText.insert(argText.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argText)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string dir = workDir ? workDir->string() : "";

  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0)
    return result;
  if (pipe2(err, O_CLOEXEC) != 0) {
    close(out[0]);
    close(out[1]);
    return result;
  }
  pid_t pid = fork();
  if (pid == 0) {
    int devnull = open("/dev/null", O_RDONLY);
    dup2(devnull, 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    // A failed chdir or exec reaches the caller as exit code 127. _exit skips the exit handlers
    // and stream buffers copied from the parent.
    if (!dir.empty() && chdir(dir.c_str()) != 0)
      _exit(127);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  // With the parent's write ends open, the reads below would never see end of file.
  close(out[1]);
  close(err[1]);
  if (pid < 0) {
    close(out[0]);
    close(err[0]);
    return result;
  }
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int openPipes = 2;
  // Both pipes are drained together, since a child blocked on one full pipe would never close the
  // other.
  while (openPipes > 0) {
    if (poll(fds, 2, -1) < 0)
      break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
        continue;
      char buf[4096];
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<size_t>(n));
      } else {
        close(fds[i].fd);
        // poll skips negative descriptors.
        fds[i].fd = -1;
        --openPipes;
      }
    }
  }
  int status = 0;
  if (waitpid(pid, &status, 0) == pid && WIFEXITED(status))
    result.exitCode = WEXITSTATUS(status);
  return result;
}

}  // namespace testsupport
