// Command-independent start-up: folders, settings, log sinks, platform.
#include "app/AppContext.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "engine/Device.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/TextEscape.h"
#include "game/PlayerSettings.h"
#include "sdk/KEMBConfigSchema.h"

namespace app {

namespace {

// Whether `dir` is a folder or could be made one: the nearest part of it that exists is a folder
// (a read-only command makes nothing, but a folder that can never exist is a mistake all the same).
bool FolderCanExist(const std::filesystem::path& dir, std::string* why) {
  for (std::filesystem::path p = dir;;) {
    struct stat st {};
    if (::stat(p.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode))
        return true;
      *why = std::strerror(ENOTDIR);
      return false;
    }
    if (errno != ENOENT && errno != ENOTDIR) {
      *why = std::strerror(errno);
      return false;
    }
    const std::filesystem::path parent = p.parent_path();
    if (parent.empty() || parent == p)
      return true;
    p = parent;
  }
}

}  // namespace

// The folder for temporary files: $TMPDIR when set, else /tmp. None, with `why`, when TMPDIR is
// set but empty, missing or not a folder (the library would throw and end the process).
std::optional<std::filesystem::path> AppContext::TemporaryFolder(std::string* why) {
  const char* env = std::getenv("TMPDIR");
  std::filesystem::path dir = env ? std::filesystem::path(env) : std::filesystem::path("/tmp");
  std::error_code ec;
  if (env && !*env)
    *why = "TMPDIR is set but empty";
  else if (!std::filesystem::exists(dir, ec))
    *why = (env ? "TMPDIR " : "") + dir.string() + " does not exist";
  else if (!std::filesystem::is_directory(dir, ec))
    *why = (env ? "TMPDIR " : "") + dir.string() + " is not a folder";
  else
    return dir;
  return std::nullopt;
}

void AppContext::MoveStateFiles(const std::filesystem::path& dataDir, const std::filesystem::path& stateDir) {
  std::error_code ec;
  std::vector<std::string> names = {"window.txt", "mirrorshot.log"};
  for (int i = 1; i <= engine::FileSink::kDefaultKeep; ++i)
    names.push_back("mirrorshot.log." + std::to_string(i));
  for (const std::string& name : names) {
    const auto from = dataDir / name, to = stateDir / name;
    if (!std::filesystem::is_regular_file(from, ec) || std::filesystem::exists(to, ec))
      continue;  // nothing to move, or moved already (the newer one stays)
    std::filesystem::create_directories(stateDir, ec);
    std::filesystem::rename(from, to, ec);
    if (ec) {  // another file system: copied, then removed
      std::error_code copyError;
      if (std::filesystem::copy_file(from, to, copyError))
        std::filesystem::remove(from, copyError);
    }
  }
}

std::unique_ptr<AppContext> AppContext::Create(const CommonOptions& o, std::string* error) {
  std::unique_ptr<AppContext> ctx(new AppContext());
  auto& log = engine::Log::get();
  // Warnings and errors (the SDK's included) always reach the terminal; information lines with -v.
  ctx->stderrSink_ =
      std::make_shared<engine::StderrSink>(o.verbose ? engine::LogLevel::Info : engine::LogLevel::Warning);
  log.addSink(ctx->stderrSink_);
  if (o.logFile) {
    auto fs = std::make_shared<engine::FileSink>(o.logFile->string());
    if (!fs->ok()) {
      *error = "cannot open the log file " + o.logFile->string();
      return nullptr;
    }
    ctx->fileSink_ = fs;
    log.addSink(fs);
  }

  ctx->assetsDir_ = engine::Assets::Locate(o.assetsDir);
  std::error_code ignored;
  if (ctx->assetsDir_.empty() || !std::filesystem::is_directory(ctx->assetsDir_)) {
    *error = o.assetsDir
                 ? "the assets folder " + o.assetsDir->string() + " does not exist"
                 : "no assets folder found: looked for settings.json in " +
                       engine::Assets::InstalledPath(std::filesystem::read_symlink("/proc/self/exe", ignored))
                           .string() +
                       " (use --assets DIR)";
    return nullptr;
  }
  std::string settingsError;
  engine::Settings settings = engine::Settings::Load(ctx->assetsDir_ / "settings.json", &settingsError);
  if (!settingsError.empty()) {
    *error = settingsError;
    return nullptr;
  }

  // The keys the build reads: the shipped ones, and those read with a default when absent.
  std::vector<std::string> known = {"ad_banner_refresh_seconds",
                                    "ad_fill_rate",
                                    "ad_latency_jitter",
                                    "ad_latency_seconds",
                                    "ad_seed",
                                    "ad_show_seconds",
                                    "ad_timeout_seconds",
                                    "ad_unity_placements",
                                    "analytics_retry_min_ms",
                                    "analytics_upload_interval_ms",
                                    "analytics_url",
                                    "application_version",
                                    "ca_bundle"};
  for (const auto& [key, value] : settings.values())
    known.push_back(key);
  for (const std::string& kv : o.settings) {
    const size_t eq = kv.find('=');
    const std::string key = kv.substr(0, eq),
                      value = eq == std::string::npos ? std::string() : kv.substr(eq + 1);
    if (auto problem = CheckSettingOverride(key, value, known)) {
      if (problem->refused) {
        *error = "--setting " + problem->message;
        return nullptr;
      }
      log.warning("--setting " + problem->message);
    }
    settings.set(key, value);
  }
  // One version, the build's: --version, the About panel, the metainfo and the SDK's application
  // version all show it (a settings file cannot make them disagree).
  settings.set("application_version", BuildVersion());

  std::optional<engine::SystemLanguage> lang;
  if (o.lang) {
    lang = engine::Device::ParseLanguage(*o.lang);
    if (!lang) {
      *error = "--lang: unknown language '" + *o.lang + "' (use en or zh)";
      return nullptr;
    }
  }

  ctx->dataDir_ = o.dataDir ? *o.dataDir : engine::Platform::DefaultDataDir();
  std::error_code ec;
  std::filesystem::path platformDataDir = ctx->dataDir_;
  if (o.readOnly) {
    if (std::string why; !FolderCanExist(ctx->dataDir_, &why)) {
      *error = "cannot create the data folder " + ctx->dataDir_.string() + ": " + why;
      return nullptr;
    }
    // Nothing a read-only command starts (preference store, device id, SDK folders) may land in
    // the player's data folder.
    std::string why;
    const auto tmp = TemporaryFolder(&why);
    if (!tmp) {
      *error = "cannot create a scratch folder: " + why + " (set TMPDIR to a folder that exists)";
      return nullptr;
    }
    std::string tmpl = (*tmp / "mirrorshot-readonly-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) {
      *error = "cannot create a scratch folder in " + tmp->string() + ": " + std::strerror(errno);
      return nullptr;
    }
    ctx->scratchDir_ = platformDataDir = tmpl;
  } else {
    std::filesystem::create_directories(ctx->dataDir_, ec);
  }
  if (!o.readOnly && (ec || !std::filesystem::is_directory(ctx->dataDir_))) {
    *error = "cannot create the data folder " + ctx->dataDir_.string() + (ec ? ": " + ec.message() : "");
    return nullptr;
  }

  // Logs and window state: in $XDG_STATE_HOME/mirrorshot beside the default data folder (what an
  // earlier version left in the data folder moves there once); in the folder itself when one is
  // named with --data-dir, so a named folder holds all of one player's run.
  ctx->stateDir_ = o.dataDir ? ctx->dataDir_ : engine::Platform::DefaultStateDir();
  if (!o.readOnly && !o.dataDir)
    MoveStateFiles(ctx->dataDir_, ctx->stateDir_);

  if (!o.logFile && o.logInDataDir) {
    // Each run's log; earlier runs' (and parts of a long run rotated by size) are kept as .1, .2, ...
    std::filesystem::create_directories(ctx->stateDir_, ec);
    auto file = ctx->stateDir_ / "mirrorshot.log";
    engine::FileSink::Rotate(file.string(), engine::FileSink::kDefaultKeep);
    auto fs = std::make_shared<engine::FileSink>(file.string());
    if (fs->ok()) {
      ctx->fileSink_ = fs;
      log.addSink(fs);
      ctx->logFile_ = file;
    }
  } else if (o.logFile) {
    ctx->logFile_ = *o.logFile;
  }

  engine::PlatformConfig cfg;
  cfg.dataDir = platformDataDir;
  cfg.assetsDir = ctx->assetsDir_;
  cfg.language = lang;
  cfg.settings = std::move(settings);
  engine::Platform::install(std::make_unique<engine::Platform>(std::move(cfg)));
  ctx->sdk_.emplace(Kemb::KEMBRuntime::Networks::Threaded);
  // The language chosen in the settings, unless the command line names one for this run.
  if (!lang)
    game::PlayerSettings::applyStoredLanguage();
  return ctx;
}

std::optional<SettingProblem> CheckSettingOverride(const std::string& key, const std::string& value,
                                                   const std::vector<std::string>& known) {
  if (std::find(known.begin(), known.end(), key) == known.end()) {
    std::string note = Kemb::KEMBConfigSchema::unknownKeyNote(key, known);
    if (note.rfind("did you mean", 0) != 0) {
      // Nothing near: the keys there are.
      std::vector<std::string> sorted = known;
      std::sort(sorted.begin(), sorted.end());
      sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
      note = "known keys:";
      for (const std::string& k : sorted)
        note += " " + k;
    }
    return SettingProblem{engine::EscapeControls(key) + ": unknown setting, the build reads no such key" +
                              (note.empty() ? "" : "; " + note),
                          false};
  }
  if (key == "analytics_url" && !value.empty()) {
    const auto scheme = value.substr(0, value.find(':'));
    std::string lower = scheme;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char ch) { return std::tolower(ch); });
    const bool http = (lower == "http" || lower == "https") && value.size() > scheme.size() + 3 &&
                      value.compare(scheme.size(), 3, "://") == 0;
    if (!http)
      return SettingProblem{"analytics_url: " + engine::EscapeControls(value) +
                                " is not an http:// or https:// address (events go to a collector over HTTP)",
                            true};
  }
  return std::nullopt;
}

AppContext::~AppContext() {
  sdk_.reset();
  engine::Platform::install(nullptr);
  auto& log = engine::Log::get();
  if (stderrSink_)
    log.removeSink(stderrSink_);
  if (fileSink_)
    log.removeSink(fileSink_);
  if (!scratchDir_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(scratchDir_, ec);
  }
}

}  // namespace app
