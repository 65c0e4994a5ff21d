// Camera rays, the main-thread dispatcher in the frame, the file log sink and address opening.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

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

// Runs each service in a small setup of its own and compares the outcome with values worked out
// beforehand. Projection is checked by a round trip, from a world point to the screen and back
// along a ray. Log files are read back after the test has let go of its sink. Link opening is
// checked first against the application's recorded list, then with real child processes; for the
// latter, PATH and the capture setting are changed and must be put back.
TEST(CameraRays, ScreenPointRayAndWorldToScreenPointAgree) {
  World w;
  w.setScreenSize(720, 1280);
  GameObject* cam = w.CreateObject("Camera");
  cam->setTag("MainCamera");
  cam->transform().setPosition({1, 20, -2});
  cam->transform().setRotation(Quat::Euler(90, 0, 0));
  // Half the height, 8 units, covers 640 pixels, so one unit is 80 pixels. The point with z = 4
  // lies 6 units above the camera's z of -2 and lands at y = 640 + 480 = 1120.
  cam->AddComponent<Camera>()->orthographicSize = 8;
  // An assertion, because the lines below dereference the camera found here.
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
  // The join comes before Step, so the three callbacks are already queued when the frame begins,
  // and the vector is not touched by two threads at once.
  std::thread t([&] {
    // The number is captured by value, since the callback runs long after this loop has ended.
    for (int i = 0; i < 3; ++i)
      d.post([&order, i] { order.push_back("posted" + std::to_string(i)); });
  });
  t.join();
  EXPECT_TRUE(order.empty()) << "nothing runs on the posting thread";
  w.Step(0.02f);
  EXPECT_EQ(order, (std::vector<std::string>{"posted0", "posted1", "posted2", "update"}));
}

namespace {

// True for "YYYY-MM-DDTHH:MM:SS.mmmZ".
bool isUtcStamp(const std::string& s) {
  // A "d" stands for any digit, and every other character must match exactly. Equal lengths are
  // checked first, so one index is valid in both strings.
  const std::string shape = "dddd-dd-ddTdd:dd:dd.dddZ";
  if (s.size() != shape.size())
    return false;
  for (size_t i = 0; i < s.size(); ++i) {
    const bool digit = s[i] >= '0' && s[i] <= '9';
    if (shape[i] == 'd' ? !digit : s[i] != shape[i])
      return false;
  }
  return true;
}

}  // namespace

TEST(LogSinks, FileSinkKeepsEveryLineWithAUtcTimestampAndItsLevel) {
  testsupport::TempDir dir;
  auto file = dir.path() / "log.txt";
  // Taken before the first write as a lower bound. Stamps of fixed width sort as text in time
  // order, so their first 16 characters, as in 2026-12-23T12:49, can be compared directly.
  const auto before = std::chrono::system_clock::now();
  {
    auto sink = std::make_shared<FileSink>(file.string());
    ASSERT_TRUE(sink->ok());
    Log::get().addSink(sink);
    Log::get().info("first line");
    // The length 8 counts the NUL: four characters, the NUL, then three more. Without it the
    // message would end at "with".
    Log::get().error(std::string("with\0nul", 8));
    Log::get().warning("KEMBMSG tag message");
    Log::get().removeSink(sink);
  }
  std::ifstream in(file, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  // An assertion, since the loop below indexes three lines.
  ASSERT_EQ(lines.size(), 3u);
  // A control in a line is shown as an escape: one entry stays one line of text.
  const std::string expected[] = {"[info] first line", "[error] with\\x00nul",
                                  "[warning] KEMBMSG tag message"};
  for (size_t i = 0; i < 3; ++i) {
    // "YYYY-MM-DDTHH:MM:SS.mmmZ " then the line.
    ASSERT_GT(lines[i].size(), 25u) << lines[i];
    // The stamp fills positions 0 to 23, the space is at 24 and the entry starts at 25.
    const std::string stamp = lines[i].substr(0, 24);
    ASSERT_TRUE(isUtcStamp(stamp)) << lines[i];
    EXPECT_EQ(lines[i][24], ' ');
    EXPECT_EQ(lines[i].substr(25), expected[i]);
    // The stamp is UTC: it reads back as the time of writing, whatever the local zone.
    EXPECT_GE(stamp.substr(0, 16), FileSink::UtcTimestamp(before).substr(0, 16));
  }
}

TEST(LogSinks, UtcTimestampsAreIso8601WithMilliseconds) {
  using namespace std::chrono;
  EXPECT_EQ(FileSink::UtcTimestamp(system_clock::time_point{}), "1970-01-01T00:00:00.000Z");
  EXPECT_EQ(FileSink::UtcTimestamp(system_clock::time_point{milliseconds(1798030186123)}),
            "2026-12-23T12:49:46.123Z");
  // A time before 1970 must round down to the second: -1 ms is second -1 plus 999 ms. Rounding
  // towards zero would leave a negative millisecond part.
  EXPECT_EQ(FileSink::UtcTimestamp(system_clock::time_point{milliseconds(-1)}), "1969-12-31T23:59:59.999Z");
}

TEST(LogSinks, FileSinkRotatesBySizeAndKeepsTheLastFew) {
  testsupport::TempDir dir;
  const std::string file = (dir.path() / "run.log").string();
  auto sink = std::make_shared<FileSink>(file, 1000, 2);
  ASSERT_TRUE(sink->ok());
  // With stamp, level, number and line end, an entry takes 137 or 138 bytes. Seven of them make at
  // most 966, and an eighth would pass 1000, so a full file ends between the bounds of 700 and
  // 1000 checked below.
  const std::string payload(100, 'x');
  for (int i = 0; i < 100; ++i)  // about 13 KB in all
    sink->write(LogLevel::Warning, std::to_string(i) + payload);
  sink.reset();
  uint64_t total = 0;
  for (const char* suffix : {"", ".1", ".2"}) {
    ASSERT_TRUE(std::filesystem::exists(file + suffix)) << suffix;
    const auto size = std::filesystem::file_size(file + suffix);
    EXPECT_LE(size, 1000u) << suffix;
    // The empty suffix is the file still being written, which may be nearly empty, so the lower
    // bound holds for rotated files alone.
    if (*suffix) {
      EXPECT_GT(size, 700u) << suffix;  // rotated files are full
    }
    total += size;
  }
  EXPECT_FALSE(std::filesystem::exists(file + ".3"));
  EXPECT_LE(total, 3000u);
  // The newest lines are in the file itself, the last one last.
  std::ifstream in(file);
  std::string line, last;
  while (std::getline(in, line))
    last = line;
  EXPECT_NE(last.find("] 99" + payload), std::string::npos) << last;

  // A sink opened on an existing file counts what it holds already.
  auto again = std::make_shared<FileSink>(file, 1000, 2);
  again->write(LogLevel::Warning, payload + payload + payload);
  again.reset();
  EXPECT_LE(std::filesystem::file_size(file), 1000u);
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
    // Comparing the growth of the list judges each address by itself, whatever the earlier ones
    // added.
    size_t before = app.openedUrls().size();
    app.OpenURL(c.url);
    EXPECT_EQ(app.openedUrls().size() - before, c.opened ? 1u : 0u) << c.url;
  }
}

namespace {

// Children of this process that have ended but were not reaped.
int ZombieChildren() {
  int zombies = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    // Entries of /proc that are not processes, and processes that end during the walk, give no
    // line here and are skipped.
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line))
      continue;
    // pid (comm) state ppid ...: the command may hold spaces, so read after its closing bracket.
    const size_t close = line.rfind(')');
    // The state letter sits two places after the bracket. This check keeps the substr below in
    // range, as it throws when its start lies past the end.
    if (close == std::string::npos || close + 4 > line.size())
      continue;
    std::istringstream rest(line.substr(close + 2));
    char state = 0;
    long ppid = 0;
    rest >> state >> ppid;
    zombies += state == 'Z' && ppid == getpid();
  }
  return zombies;
}

TEST(OpenUrl, EachOpenedLinksHandlerIsReapedWhenItEnds) {
  testsupport::TestPlatform platform;
  testsupport::TempDir bin;
  const auto handler = bin.path() / "xdg-open";
  const auto opened = bin.path() / "opened.txt";
  // Stands in for the system's link opener. Each run appends one line, so the number of lines is
  // the number of handlers that ran.
  std::ofstream(handler) << "#!/bin/sh\necho \"$1\" >> '" << opened.string() << "'\n";
  std::filesystem::permissions(handler, std::filesystem::perms::owner_all);
  // Copied before setenv, which may make the pointer from getenv invalid; an unset PATH becomes an
  // empty string.
  const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  // The folder goes in front so that the lookup finds this xdg-open before an installed one.
  setenv("PATH", (bin.path().string() + ":" + oldPath).c_str(), 1);
  Application& app = platform.platform().app();
  app.captureOpenedUrls(false);
  for (int i = 0; i < 5; ++i)
    app.OpenURL("https://example.com/" + std::to_string(i));
  // Wait (bounded) for the five handlers to have run, then for their reaping.
  auto lines = [&] {
    // Until the first handler has written, the file does not exist and the count is 0.
    std::ifstream in(opened);
    int n = 0;
    for (std::string l; std::getline(in, l);)
      ++n;
    return n;
  };
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Both conditions are needed: a count of zero zombies means nothing while handlers have yet to
  // run. The deadline turns a hang into a failed expectation.
  while ((lines() < 5 || ZombieChildren() > 0) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Put back before the checks, as later tests in this process share the same environment.
  setenv("PATH", oldPath.c_str(), 1);
  app.captureOpenedUrls(true);
  EXPECT_EQ(lines(), 5);
  EXPECT_EQ(ZombieChildren(), 0) << "an ended xdg-open was left unreaped";
}

}  // namespace
