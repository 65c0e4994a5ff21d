// The set-up every window test shares: a private virtual X server (the test is skipped where Xvfb
// is missing), a test platform on a fresh data folder (in English unless the test says otherwise),
// a folder for screenshots, and the leak
// checker kept quiet about the X11 and D-Bus libraries under SDL, which keep allocations for the
// life of the process. Also a bounded wait for work that a thread hands to the main thread.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "engine/Device.h"
#include "engine/Dispatcher.h"
#include "tests/support/TestPlatform.h"
#include "tests/support/VirtualDisplay.h"

// AddressSanitizer: g++ says so with __SANITIZE_ADDRESS__, clang through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define MS_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MS_TEST_ASAN 1
#endif
#endif
#if defined(MS_TEST_ASAN)
#include <sanitizer/lsan_interface.h>
#endif

namespace apptest {

class WindowFixture : public ::testing::Test {
 protected:
  // `screen`: the virtual screen as width x height x depth; `language`: the platform's.
  explicit WindowFixture(const std::string& screen = testsupport::VirtualDisplay::kScreen,
                         engine::SystemLanguage language = engine::SystemLanguage::English)
      : display_(screen), platform(language) {}

  void SetUp() override {
    if (!display_.ok())
      GTEST_SKIP() << "Xvfb is not available";
  }

  // Waits until a thread has posted work for the main thread to `dispatcher`, or `deadline` has
  // passed; answers whether work is waiting. For work that needs no frames to finish (a search on
  // a thread): the next frame runs what was posted, and no frame is spent racing the thread.
  static bool AwaitPosted(const engine::Dispatcher& dispatcher,
                          std::chrono::steady_clock::time_point deadline) {
    while (dispatcher.pending() == 0) {
      if (std::chrono::steady_clock::now() >= deadline)
        return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

 private:
  testsupport::VirtualDisplay display_;

 protected:
  testsupport::TestPlatform platform;
  testsupport::TempDir out;

 private:
#if defined(MS_TEST_ASAN)
  __lsan::ScopedDisabler systemLibraries_;
#endif
};

}  // namespace apptest
