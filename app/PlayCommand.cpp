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

}  // namespace

int RunPlay(AppContext& ctx, const PlayOptions& options) {
  engine::Platform& platform = engine::Platform::get();
  PlayOptions o = options;
  bool window = !o.headless && DesktopFrontend::DisplayAvailable();
  if (!o.headless && !window) {
    std::cout << "No display found: the built-in player plays the first " << kDefaultHeadlessBoards
              << " boards headless.\nTo play in a window, run on a desktop (or under xvfb-run to try it): "
                 "mirrorshot play\n";
    o.autoplay = true;
    if (o.levels < 0)
      o.levels = kDefaultHeadlessBoards;
  }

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
        if (done())
          break;
      }
    }
    if (player)
      code = player->exitCode();
  }
  Kemb::KEMBHostBridge::setHost(nullptr);
  host.reset();  // flushes the analytics store
  engine::adclients::AdSimulator::instance().reset();
  return code;
}

}  // namespace app
