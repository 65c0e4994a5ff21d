// Soak: headless play for a long run (default 200,000 frames) as `mirrorshot play --headless
// --autoplay` plays, with two loads added: stray bullets fired off the board, where they fly on
// and never find an enemy until their scene goes (a new one every few frames while fewer than
// --strays are alive, so the load per frame stays the same however long a board takes); and the assets folder
// given (bench/soak.sh makes one) puts a level-end ad after every board and short ad timings.
// Prints the resident memory after 10,000 frames and at the end, and the frames per second of
// each block of frames, so growth in memory or time per frame shows. No figure is asserted.
// With --boards N it plays until N boards are won instead, and prints the resident memory every
// 10,000 boards (--board-block), then the figure at the 10,000th board, at the end and the
// highest in between.
//
//   bench_Soak --assets DIR --data-dir DIR [--frames N | --boards N] [--block N] [--board-block N]
//              [--stray-every N] [--strays N]
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "adclients/AdSimulator.h"
#include "app/AppContext.h"
#include "app/host/DesktopHost.h"
#include "app/play/Autoplay.h"
#include "engine/FrameWallClock.h"
#include "engine/GameObject.h"
#include "engine/Handle.h"
#include "engine/Platform.h"
#include "engine/Transform.h"
#include "engine/World.h"
#include "game/BoardLoader.h"
#include "game/GameManager.h"
#include "game/GameScenes.h"
#include "game/Templates.h"
#include "sdk/KEMBHostBridge.h"

namespace {

// Resident set size of this process in megabytes (VmRSS).
double RssMb() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0)
      return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
  return 0;
}

// Keeps nothing of what the built-in player prints; counts the lines (boards won).
class CountingBuf : public std::streambuf {
 public:
  long lines = 0;

 protected:
  int overflow(int c) override {
    if (c == '\n')
      ++lines;
    return c;
  }
};

struct Args {
  std::filesystem::path assets;
  std::filesystem::path dataDir;
  long frames = 200'000;
  long boards = 0;  // > 0: play until this many boards are won (frames then unbounded)
  long block = 10'000;
  long boardBlock = 10'000;
  long strayEvery = 25;
  size_t strays = 8;
};

bool Parse(int argc, char** argv, Args& a) {
  for (int i = 1; i < argc; ++i) {
    std::string k = argv[i];
    if (i + 1 >= argc)
      return false;
    std::string v = argv[++i];
    if (k == "--assets")
      a.assets = v;
    else if (k == "--data-dir")
      a.dataDir = v;
    else if (k == "--frames")
      a.frames = std::atol(v.c_str());
    else if (k == "--boards")
      a.boards = std::atol(v.c_str());
    else if (k == "--block")
      a.block = std::atol(v.c_str());
    else if (k == "--board-block")
      a.boardBlock = std::atol(v.c_str());
    else if (k == "--stray-every")
      a.strayEvery = std::atol(v.c_str());
    else if (k == "--strays")
      a.strays = static_cast<size_t>(std::atol(v.c_str()));
    else
      return false;
  }
  return !a.assets.empty() && !a.dataDir.empty() && a.frames > 0 && a.block > 0 && a.strayEvery > 0 &&
         a.boards >= 0 && a.boardBlock > 0;
}

// A bullet fired from far off the board, heading away from it: it flies and casts every frame
// and never meets an enemy, a wall or a mirror.
engine::Handle<engine::GameObject> FireStray(engine::World& world, long n) {
  engine::GameObject* b = world.Instantiate(*game::Templates::Bullet());
  b->transform().setPosition({1000.0f + static_cast<float>(n % 7), 0.0f, 1000.0f});
  b->transform().setRotation(engine::Quat::Euler(0, 45.0f + static_cast<float>(n % 90), 0));
  return b->handle();
}

}  // namespace

int main(int argc, char** argv) {
  Args args;
  if (!Parse(argc, argv, args)) {
    std::cerr << "usage: bench_Soak --assets DIR --data-dir DIR [--frames N | --boards N] [--block N] "
                 "[--board-block N] [--stray-every N] [--strays N]\n";
    return 2;
  }
  app::CommonOptions common;
  common.assetsDir = args.assets;
  common.dataDir = args.dataDir;
  common.logInDataDir = true;  // the log file grows (and rotates) as in play
  std::string error;
  auto ctx = app::AppContext::Create(common, &error);
  if (!ctx) {
    std::cerr << "bench_Soak: " << error << "\n";
    return 2;
  }
  engine::Platform& platform = engine::Platform::get();
  std::vector<game::Board> boards = game::BoardLoader::LoadFolder(ctx->assetsDir() / "boards");
  engine::adclients::AdSimulator::configure(
      engine::adclients::AdSimSettings::FromSettings(platform.settings()));
  auto host = std::make_shared<app::DesktopHost>(ctx->dataDir());
  Kemb::KEMBHostBridge::setHost(host);

  CountingBuf buf;
  std::ostream out(&buf);
  double rss10k = 0;
  {
    engine::World world;
    world.setDispatcher(&platform.dispatcher());
    world.random().seed(7);
    game::RegisterScenes(world, game::GameContent::FromSettings(std::move(boards), platform.settings()));
    engine::adclients::AdSimulator::instance().setFrameTime(world.time().time);
    engine::ScopedFrameWallClock frameClock(platform, world);
    world.LoadSceneNow("Menu");
    world.setScreenSize(720, 1280);
    app::Autoplay player(world, -1, out);

    std::printf("%10s %8s %9s %10s %8s\n", "frames", "boards", "rss MB", "frames/s", "strays");
    auto blockStart = std::chrono::steady_clock::now();
    long strays = 0;
    std::vector<engine::Handle<engine::GameObject>> alive;  // strays of the current scene
    double firstRate = 0, lastRate = 0;
    const bool byBoards = args.boards > 0;
    long nextBoardReport = args.boardBlock;
    double rssBoard10k = 0, rssHighAfter10k = 0;
    auto blockBoardsStart = std::chrono::steady_clock::now();
    long frame = 1;
    for (; byBoards ? buf.lines < args.boards : frame <= args.frames; ++frame) {
      player.beforeFrame();
      if (frame % args.strayEvery == 0 && game::GameManager::instance.get()) {
        std::erase_if(alive, [](const auto& h) { return h.get() == nullptr; });
        if (alive.size() < args.strays) {
          alive.push_back(FireStray(world, frame));
          ++strays;
        }
      }
      world.Step(0.02f);
      engine::adclients::AdSimulator::instance().setFrameTime(world.time().time);
      if (player.finished()) {
        std::printf("the built-in player stopped at frame %ld: %s\n", frame, player.error().c_str());
        return 1;
      }
      if (byBoards) {
        if (buf.lines >= nextBoardReport) {
          nextBoardReport += args.boardBlock;
          const double rss = RssMb();
          if (rssBoard10k == 0 && buf.lines >= 10'000)
            rssBoard10k = rss;
          if (buf.lines > 10'000)
            rssHighAfter10k = std::max(rssHighAfter10k, rss);
          auto now = std::chrono::steady_clock::now();
          const double secs = std::chrono::duration<double>(now - blockBoardsStart).count();
          std::printf("%10ld %8ld %9.1f %10.0f %8ld\n", frame, buf.lines, rss,
                      secs > 0 ? static_cast<double>(frame) / secs : 0.0, strays);
          std::fflush(stdout);
        }
        continue;
      }
      if (frame % args.block == 0 || frame == args.frames) {
        auto now = std::chrono::steady_clock::now();
        const double secs = std::chrono::duration<double>(now - blockStart).count();
        const long inBlock = frame % args.block == 0 ? args.block : frame % args.block;
        const double rate = secs > 0 ? static_cast<double>(inBlock) / secs : 0;
        const double rss = RssMb();
        if (frame == 10'000 || (rss10k == 0 && frame > 10'000))
          rss10k = rss;
        if (firstRate == 0)
          firstRate = rate;
        lastRate = rate;
        std::printf("%10ld %8ld %9.1f %10.0f %8ld\n", frame, buf.lines, rss, rate, strays);
        std::fflush(stdout);
        blockStart = std::chrono::steady_clock::now();
      }
    }
    const double rssEnd = RssMb();
    if (byBoards) {
      std::printf(
          "rss at board 10,000 %.1f MB, at board %ld %.1f MB (%+.1f%%), highest after board 10,000 %.1f MB "
          "(%+.1f%%); %ld frames\n",
          rssBoard10k, buf.lines, rssEnd, rssBoard10k > 0 ? (rssEnd / rssBoard10k - 1) * 100 : 0.0,
          rssHighAfter10k, rssBoard10k > 0 ? (rssHighAfter10k / rssBoard10k - 1) * 100 : 0.0, frame - 1);
    } else {
      std::printf(
          "rss after 10,000 frames %.1f MB, at the end %.1f MB (%+.1f%%); frames/s first block %.0f, "
          "last block %.0f (%+.1f%%); boards won %ld\n",
          rss10k, rssEnd, rss10k > 0 ? (rssEnd / rss10k - 1) * 100 : 0.0, firstRate, lastRate,
          firstRate > 0 ? (lastRate / firstRate - 1) * 100 : 0.0, buf.lines);
    }
  }
  platform.setClock(std::make_unique<engine::WallClock>());
  Kemb::KEMBHostBridge::setHost(nullptr);
  host.reset();
  engine::adclients::AdSimulator::instance().reset();
  return 0;
}
