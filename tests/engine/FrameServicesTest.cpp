// Camera rays, the main-thread dispatcher in the frame, the file log sink and address opening.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "engine/Application.h"
#include "engine/Camera.h"
#include "engine/Dispatcher.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "tests/support/TestPlatform.h"

using namespace engine;

TEST(CameraRays, ScreenPointRayAndWorldToScreenPointAgree) {
  World w;
  w.setScreenSize(720, 1280);
  GameObject* cam = w.CreateObject("Camera");
  cam->setTag("MainCamera");
  cam->transform().setPosition({1, 20, -2});
  cam->transform().setRotation(Quat::Euler(90, 0, 0));
  cam->AddComponent<Camera>()->orthographicSize = 8;
  ASSERT_EQ(Camera::main(w), cam->GetComponent<Camera>());
  for (Vec3 p : {Vec3{1, 0, -2}, Vec3{-3, 0, 4}, Vec3{4.5f, 0.5f, -7}}) {
    Vec3 s = Camera::main(w)->WorldToScreenPoint(p);
    Ray r = Camera::main(w)->ScreenPointToRay(s);
    EXPECT_NEAR(r.direction.y, -1, 1e-5);
    // The ray passes straight over the point.
    Vec3 at = r.at(r.origin.y - p.y);
    EXPECT_NEAR(at.x, p.x, 1e-3);
    EXPECT_NEAR(at.z, p.z, 1e-3);
  }
  Vec3 centre = Camera::main(w)->WorldToScreenPoint({1, 0, -2});
  EXPECT_NEAR(centre.x, 360, 1e-3);
  EXPECT_NEAR(centre.y, 640, 1e-3);
  Vec3 top = Camera::main(w)->WorldToScreenPoint({1, 0, 6});  // +z is screen up, 8 units = half height
  EXPECT_NEAR(top.y, 1280, 1e-2);
}

TEST(FrameDispatcher, CallbacksPostedFromAnotherThreadRunAtTheStartOfTheNextFrame) {
  World w;
  Dispatcher d;
  w.setDispatcher(&d);
  std::vector<std::string> order;
  struct Recorder : Component {
    std::vector<std::string>* order;
    explicit Recorder(std::vector<std::string>* o) : order(o) {}
    void Update() override { order->push_back("update"); }
  };
  w.CreateObject("r")->AddComponent<Recorder>(&order);
  std::thread t([&] {
    for (int i = 0; i < 3; ++i)
      d.post([&order, i] { order.push_back("posted" + std::to_string(i)); });
  });
  t.join();
  EXPECT_TRUE(order.empty()) << "nothing runs on the posting thread";
  w.Step(0.02f);
  EXPECT_EQ(order, (std::vector<std::string>{"posted0", "posted1", "posted2", "update"}));
}

TEST(LogSinks, FileSinkKeepsEveryLineWithItsLevel) {
  testsupport::TempDir dir;
  auto file = dir.path() / "log.txt";
  {
    auto sink = std::make_shared<FileSink>(file.string());
    ASSERT_TRUE(sink->ok());
    Log::get().addSink(sink);
    Log::get().info("first line");
    Log::get().error(std::string("with\0nul", 8));
    Log::get().warning("KEMBMSG tag message");
    Log::get().removeSink(sink);
  }
  std::ifstream in(file, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  EXPECT_EQ(all.str(), "[info] first line\n[error] " + std::string("with\0nul", 8) +
                           "\n[warning] KEMBMSG tag message\n");
}

TEST(OpenUrl, OnlyWebAndMailAddressesAreOpenedAndNoneThroughAShell) {
  testsupport::TestPlatform platform;
  Application& app = platform.platform().app();
  struct Case {
    const char* url;
    bool opened;
  };
  for (Case c : {Case{"https://example.com/privacy.html", true}, Case{"http://example.com/a?b=c&d", true},
                 Case{"mailto:a@example.com?subject=Hi%20there", true}, Case{"file:///etc/passwd", false},
                 Case{"javascript:alert(1)", false}, Case{"; rm -rf /", false}, Case{"", false}}) {
    size_t before = app.openedUrls().size();
    app.OpenURL(c.url);
    EXPECT_EQ(app.openedUrls().size() - before, c.opened ? 1u : 0u) << c.url;
  }
}
