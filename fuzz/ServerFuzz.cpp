// Fuzz target: configuration server answers run through the remote update routines, then the
// next launch reads what they stored. The input is the game-box answer, a NUL byte, then the ad
// answer; a local HTTP server on 127.0.0.1 gives them to the real requests.
#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "engine/Platform.h"
#include "engine/World.h"
#include "fuzz/FuzzPlatform.h"
#include "sdk/KEMBManager.h"
#include "sdk/KEMBUtil.h"

using Kemb::KEMBManager;
using Kemb::KEMBUtil;

namespace {

// The answers of the current input, handed to the server's thread.
struct Answers {
  std::mutex mutex;
  std::string gameBox;
  std::string ad;
};

class LocalServer {
 public:
  LocalServer() {
    server_.Post(".*", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard<std::mutex> lock(answers_.mutex);
      const bool gameBox = req.path.find("GetGBConfig") != std::string::npos;
      res.set_content(gameBox ? answers_.gameBox : answers_.ad, "application/json");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) {
      std::fprintf(stderr, "fuzz_server: cannot listen on 127.0.0.1\n");
      std::abort();
    }
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running())
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Lives for the process: the fuzzer ends it with exit().
  void set(std::string_view gameBox, std::string_view ad) {
    std::lock_guard<std::mutex> lock(answers_.mutex);
    answers_.gameBox = gameBox;
    answers_.ad = ad;
  }
  std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  Answers answers_;
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
};

LocalServer& Server() {
  static LocalServer* server = new LocalServer();
  return *server;
}

// A launch of the game as far as the SDK goes: start-up, then the first level win's pacing.
void Launch() {
  auto& platform = fuzzsupport::FuzzPlatform::get();
  platform.resetSdk();
  engine::Platform::get().settings().set("config_server", Server().baseUrl());
  KEMBManager::init();
  KEMBManager::showOrLoadAdvertmentByParam(KEMBManager::AD_LEVELEND_INTERTISITIAL, nullptr, 5);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto& platform = fuzzsupport::FuzzPlatform::get();
  const auto [gameBox, ad] = fuzzsupport::SplitAtNul(fuzzsupport::AsText(data, size));
  Server().set(gameBox, ad);

  // Nothing stored from the previous input.
  KEMBUtil::delPreference(KEMBUtil::PREFERENCE_TAG_GBCONFIG);
  KEMBUtil::delPreference(KEMBUtil::PREFERENCE_TAG_ADCONFIG);
  Launch();
  {
    engine::World world;
    world.StartCoroutine(KEMBManager::updateRemoteConfig());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (world.routineCount() > 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        std::fprintf(stderr, "fuzz_server: the update routines did not end within 20 s\n");
        std::abort();
      }
      world.Step(0.02f);
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
  }

  // The next launch reads whatever the update stored.
  platform.restart();
  Launch();
  return 0;
}
