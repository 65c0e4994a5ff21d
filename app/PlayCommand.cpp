// `mirrorshot play`: sets up the host, the simulated ad networks and the game's scenes, then
// runs them in a window or headless.
#include "app/PlayCommand.h"

#include <iostream>

#include "app/AdOverlay.h"
#include "app/Autoplay.h"
#include "app/DesktopFrontend.h"
#include "app/DesktopHost.h"
#include "engine/Platform.h"
#include "engine/World.h"
#include "engine/adclients/AdSimulator.h"
#include "game/BoardLoader.h"
#include "game/GameScenes.h"
#include "sdk/KEMBHostBridge.h"

namespace app {

namespace {

constexpr long kDefaultHeadlessBoards = 5;

// The simulated networks' on-screen ads, as the window draws them.
class SimulatorOverlay : public AdOverlay {
 public:
  std::vector<ShownAd> showing() const override {
    std::vector<ShownAd> out;
    for (const auto& a : engine::adclients::AdSimulator::instance().showing()) {
      ShownAd s;
      s.id = static_cast<int>(a.token);
      s.network = a.network == "Unity" ? "Unity Ads" : a.network == "Admob" ? "AdMob" : a.network;
      s.kind = a.type;
      s.unitId = a.unitId;
      s.banner = a.type == "Banner";
      s.top = a.position == "Top";
      s.secondsLeft = a.secondsLeft;
      out.push_back(std::move(s));
    }
    return out;
  }
  void close(int id) override {
    engine::adclients::AdSimulator::instance().closeShown(static_cast<uint64_t>(id));
  }
};

// Headless runs keep the wall clock in step with the frame clock, so pacing and ad lifetimes see
// the time the game has played rather than the few real milliseconds a fast run takes.
class FrameWallClock : public engine::WallClock {
 public:
  explicit FrameWallClock(const engine::World& world)
      : world_(world), start_(engine::WallClock().nowTicks()) {}
  int64_t nowTicks() const override {
    return start_ + static_cast<int64_t>(world_.time().time * static_cast<double>(engine::kTicksPerSecond));
  }

 private:
  const engine::World& world_;
  int64_t start_;
};

}  // namespace

int RunPlay(AppContext& ctx, const PlayOptions& options) {
  engine::Platform& platform = engine::Platform::get();
  PlayOptions o = options;
  bool window = !o.headless && DesktopFrontend::DisplayAvailable();
  if (!o.headless && !window) {
    std::cout << "No display found: the built-in player plays the next " << kDefaultHeadlessBoards
              << " boards headless.\nTo play in a window, run on a desktop (or under xvfb-run to try it): "
                 "mirrorshot play\n";
    o.autoplay = true;
    if (o.levels < 0)
      o.levels = kDefaultHeadlessBoards;
  }

  if (!window && !ctx.logFile().empty())
    std::cout << "Log: " << ctx.logFile().string() << "\n";

  std::vector<game::Board> boards;
  try {
    boards = game::BoardLoader::LoadFolder(ctx.assetsDir() / "boards");
  } catch (const std::exception& e) {
    std::cerr << "mirrorshot: " << e.what() << "\n";
    return 2;
  }

  auto sim = engine::adclients::AdSimSettings::FromSettings(platform.settings());
  if (o.adFill)
    sim.fillRate = *o.adFill;
  if (o.seed)
    sim.seed = *o.seed;
  engine::adclients::AdSimulator::configure(sim);

  auto host = std::make_shared<DesktopHost>(ctx.dataDir());
  Kemb::KEMBHostBridge::setHost(host);

  int code = 0;
  {
    engine::World world;
    world.setDispatcher(&platform.dispatcher());
    if (o.seed)
      world.random().seed(*o.seed);
    game::RegisterScenes(world, game::GameContent::FromSettings(std::move(boards), platform.settings()));
    // Headless frames run faster than real time: the simulated networks answer on the frame clock,
    // from the first load request of the start-up on.
    if (!window) {
      engine::adclients::AdSimulator::instance().setFrameTime(world.time().time);
      platform.setClock(std::make_unique<FrameWallClock>(world));
    }
    world.LoadSceneNow("Menu");

    std::unique_ptr<Autoplay> player;
    if (o.autoplay)
      player = std::make_unique<Autoplay>(world, o.levels, std::cout);
    auto done = [&] {
      return world.quitRequested() || platform.app().quitRequested() || (player && player->finished());
    };

    if (window) {
      FrontendOptions fo;
      fo.maxFrames = o.frames;
      if (o.screenshot)
        fo.screenshotPath = *o.screenshot;
      fo.screenshotFrame = o.screenshotFrame;
      fo.shouldStop = done;
      fo.fixedStep = o.autoplay;
      if (player)
        fo.beforeFrame = [&](engine::World&) { player->beforeFrame(); };
      DesktopFrontend frontend(world, fo);
      SimulatorOverlay overlay;
      frontend.setAdOverlay(&overlay);
      std::string error;
      if (!frontend.open(&error)) {
        std::cerr << "mirrorshot: " << error << "\n";
        code = 1;
      } else {
        frontend.run();
      }
    } else {
      if (!o.autoplay && o.frames < 0)
        std::cout << "Headless without --autoplay or --frames: running until the game quits.\n";
      world.setScreenSize(720, 1280);
      for (long frame = 0; o.frames < 0 || frame < o.frames; ++frame) {
        if (player)
          player->beforeFrame();
        world.Step(0.02f);
        engine::adclients::AdSimulator::instance().setFrameTime(world.time().time);
        if (done())
          break;
      }
    }
    if (player)
      code = player->exitCode();
  }
  platform.setClock(std::make_unique<engine::WallClock>());  // the frame clock went with the world
  Kemb::KEMBHostBridge::setHost(nullptr);
  host.reset();  // flushes the analytics store
  engine::adclients::AdSimulator::instance().reset();
  engine::adclients::AdSimulator::instance().useRealTime();
  return code;
}

}  // namespace app
