// Process set-up shared by all commands: the data and assets folders, the settings file, the log
// sinks, the platform services and the SDK runtime (made after the platform, ended before it).
// Errors name the folder, file or value at fault.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/AppOptions.h"
#include "sdk/KEMBRuntime.h"

namespace engine {
class LogSink;
}

namespace app {

// What is wrong with one `--setting KEY=VALUE`: a message starting with the key; `refused` when the
// run must stop (bad usage), else a warning and the value is taken.
struct SettingProblem {
  std::string message;
  bool refused = false;
};
// An unknown key (not in `known`, with "did you mean" when one is near) warns; an analytics_url
// that is not an http(s) address is refused.
std::optional<SettingProblem> CheckSettingOverride(const std::string& key, const std::string& value,
                                                   const std::vector<std::string>& known);

class AppContext {
 public:
  // Installs the platform; on failure answers nullptr and fills `error`.
  static std::unique_ptr<AppContext> Create(const CommonOptions& options, std::string* error);
  // The folder for temporary files: $TMPDIR when set, else /tmp. None, with `why`, when TMPDIR is
  // set but empty, missing or not a folder.
  static std::optional<std::filesystem::path> TemporaryFolder(std::string* why);
  ~AppContext();

  const std::filesystem::path& dataDir() const { return dataDir_; }
  // Where logs and the window's state are kept: $XDG_STATE_HOME/mirrorshot (default
  // ~/.local/state/mirrorshot) with the default data folder, the data folder itself when one was
  // named with --data-dir.
  const std::filesystem::path& stateDir() const { return stateDir_; }
  // Moves a log (and its older parts) or window.txt an earlier version left in `dataDir` to
  // `stateDir`, once: a file already there is kept.
  static void MoveStateFiles(const std::filesystem::path& dataDir, const std::filesystem::path& stateDir);
  const std::filesystem::path& assetsDir() const { return assetsDir_; }
  // The file that receives every log line (empty when none).
  const std::filesystem::path& logFile() const { return logFile_; }

 private:
  AppContext() = default;
  std::filesystem::path dataDir_;
  std::filesystem::path stateDir_;
  std::filesystem::path assetsDir_;
  std::filesystem::path logFile_;
  std::filesystem::path scratchDir_;  // platform data folder of a read-only command
  std::shared_ptr<engine::LogSink> stderrSink_;
  std::shared_ptr<engine::LogSink> fileSink_;
  std::optional<Kemb::KEMBRuntime::Scope> sdk_;
};

}  // namespace app
