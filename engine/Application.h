// Application services: identity from the settings, data folder, opening addresses, quitting.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace engine {

class Application {
 public:
  Application(std::string identifier, std::string version, std::filesystem::path dataDir);
  virtual ~Application() = default;

  const std::string& identifier() const { return identifier_; }
  const std::string& version() const { return version_; }
  const std::filesystem::path& dataDir() const { return dataDir_; }
  // The SDK's persistent folder inside the data folder.
  std::filesystem::path persistentDataPath() const { return dataDir_ / "persistent"; }
  bool isAndroid() const { return false; }

  // Opens an address with the desktop's handler (xdg-open, run directly with the address as its
  // one argument: no shell). Only http, https and mailto addresses are opened.
  virtual void OpenURL(const std::string& url);
  // Asks the main loop to end.
  virtual void Quit() { quit_ = true; }
  bool quitRequested() const { return quit_; }

  // Recorded addresses when opening is captured (tests, headless runs).
  void captureOpenedUrls(bool capture) { capture_ = capture; }
  const std::vector<std::string>& openedUrls() const { return opened_; }

 private:
  std::string identifier_;
  std::string version_;
  std::filesystem::path dataDir_;
  bool quit_ = false;
  bool capture_ = false;
  std::vector<std::string> opened_;
};

}  // namespace engine
