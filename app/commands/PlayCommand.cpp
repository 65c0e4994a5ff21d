// `mirrorshot play`: sets up the host, the simulated ad networks and the game's scenes, then
// runs them in a window or headless.
#include "app/commands/PlayCommand.h"

#include <stdlib.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>

#include "adclients/AdSimulator.h"
#include "app/CommandLine.h"
#include "app/CommandTable.h"
#include "app/commands/AdsCommand.h"
#include "app/host/DesktopHost.h"
#include "app/play/Autoplay.h"
#include "app/play/BoardWatcher.h"
#include "app/play/InstanceLock.h"
#include "app/window/DesktopFrontend.h"
#include "app/window/DisplayProbe.h"
#include "app/window/SimulatorOverlay.h"
#include "app/window/WindowRenderer.h"
#include "engine/FrameWallClock.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/TextEscape.h"
#include "engine/TextFile.h"
#include "engine/World.h"
#include "game/BoardLoader.h"
#include "game/GameScenes.h"
#include "sdk/KEMBAdStatus.h"
#include "sdk/KEMBConsent.h"
#include "sdk/KEMBHostBridge.h"
#include "sdk/KEMBManager.h"

namespace app {

std::optional<engine::adclients::AdScenario> LoadAdScenario(const std::string& nameOrFile,
                                                            const std::filesystem::path& assetsDir,
                                                            std::string* error) {
  std::filesystem::path file = nameOrFile;
  std::error_code ec;
  const std::filesystem::path shipped = assetsDir / "scenarios" / (nameOrFile + ".json");
  if (!std::filesystem::exists(file, ec) && nameOrFile.find('/') == std::string::npos &&
      std::filesystem::exists(shipped, ec))
    file = shipped;
  std::string why;
  const auto text = engine::TextFile::Read(file, 1024 * 1024, &why);
  if (!text) {
    *error = file.string() + ": " + why;
    return std::nullopt;
  }
  auto scenario = engine::adclients::AdScenario::Parse(*text, &why);
  if (!scenario)
    *error = file.string() + ": " + why;
  return scenario;
}

namespace {

constexpr long kDefaultHeadlessBoards = 5;

// A fresh, empty data folder in the temporary folder, named `prefix` and a unique suffix; an
// empty path (with a message) when none can be made.
std::filesystem::path MakeThrowAwayFolder(const std::string& prefix) {
  std::string why;
  const auto tmp = AppContext::TemporaryFolder(&why);
  if (!tmp) {
    std::cerr << "mirrorshot: cannot make a temporary data folder: " << why
              << " (set TMPDIR to a folder that exists, or name one with --data-dir)\n";
    return {};
  }
  std::string pattern = (*tmp / (prefix + "XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) {
    std::cerr << "mirrorshot: cannot make a temporary data folder in " << tmp->string() << ": "
              << std::strerror(errno) << "\n";
    return {};
  }
  return pattern;
}

}  // namespace

std::optional<std::string> CheckPlayOptions(const PlayOptions& o) {
  if (o.headless && !o.autoplay && o.frames < 0)
    return std::string(
        "play --headless needs --autoplay or --frames N (headless, nothing would ever end the run)");
  if (o.screenshot) {
    if (o.headless)
      return std::string("--screenshot needs a window (it pictures the window; drop --headless)");
    if (!WindowRenderer::IsPngName(*o.screenshot) && !WindowRenderer::IsBmpName(*o.screenshot))
      return "--screenshot: " + engine::EscapeControls(o.screenshot->string()) +
             " must end in .png or .bmp (the format follows the name)";
  }
  return std::nullopt;
}

int RunPlay(const CommonOptions& common, const PlayOptions& options) {
  CommonOptions c = common;
  PlayOptions o = options;
  bool window = false;
  std::filesystem::path throwAway;
  if (!o.headless) {
    DisplayProbe display = ProbeDisplay();
    window = display.available;
    if (!window && o.screenshot) {
      std::cerr << "mirrorshot: --screenshot needs a window, and there is no display: " << display.reason
                << "\n";
      return kExitUsage;
    }
    if (!window) {
      // The fallback is a demonstration: unless a data folder was named, it plays on a fresh
      // temporary one, so the player's own progress, launches and events stay as they were.
      o.autoplay = true;
      if (o.levels < 0)
        o.levels = kDefaultHeadlessBoards;
      if (!c.dataDir) {
        throwAway = MakeThrowAwayFolder("mirrorshot-demo-");
        if (throwAway.empty())
          return kExitUsage;
        c.dataDir = throwAway;
      }
      std::cout << "No display: " << display.reason << ".\nThe built-in player plays " << o.levels
                << (o.levels == 1 ? " board" : " boards") << " headless, "
                << (throwAway.empty()
                        ? "in the data folder " + c.dataDir->string()
                        : std::string("on a throw-away data folder (your progress is not touched)"))
                << ".\nTo play in a window, run it on a desktop session (or try one under Xvfb: "
                   "xvfb-run -a mirrorshot play).\n";
    }
  }
  if (o.board && !c.dataDir && throwAway.empty()) {
    // Trying a board must not spend the player's progress: a fresh folder starts at its level.
    throwAway = MakeThrowAwayFolder("mirrorshot-board-");
    if (throwAway.empty())
      return kExitUsage;
    c.dataDir = throwAway;
    std::cout << "Playing " << o.board->string()
              << " on a throw-away data folder; save the file to rebuild the board.\n";
  }
  int code = kExitOk;
  {
    // One player per data folder: taken before anything in it is opened or rotated.
    std::unique_ptr<InstanceLock> lock;
    const std::filesystem::path dataDir = c.dataDir ? *c.dataDir : engine::Platform::DefaultDataDir();
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    if (std::filesystem::is_directory(dataDir, ec)) {
      std::string why;
      bool busy = false;
      lock = InstanceLock::Acquire(dataDir, &why, &busy);
      if (!lock && busy) {
        std::cerr << "mirrorshot: " << why << "\n";
        return kExitFailed;
      }
      // A folder that cannot hold the lock file (read-only) is played as the stores allow.
      if (!lock)
        std::cerr << "mirrorshot: " << why << "; playing without the lock\n";
    }
    std::string error;
    auto ctx = AppContext::Create(c, &error);
    if (!ctx) {
      std::cerr << "mirrorshot: " << error << "\n";
      code = kExitUsage;
    } else {
      code = RunPlay(*ctx, o, window, throwAway.empty());
    }
  }
  if (!throwAway.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(throwAway, ec);
  }
  return code;
}

int RunPlay(AppContext& ctx, const PlayOptions& o, bool window, bool showLogPath) {
  engine::Platform& platform = engine::Platform::get();
  if (!window && showLogPath && !ctx.logFile().empty())
    std::cout << "Log: " << ctx.logFile().string() << "\n";

  std::vector<game::Board> boards;
  std::unique_ptr<BoardWatcher> watcher;
  engine::World* playing = nullptr;  // set while the world below lives
  if (o.board) {
    watcher = std::make_unique<BoardWatcher>(
        *o.board,
        [&](game::Board b) {
          std::vector<game::Board> one;
          one.push_back(std::move(b));
          game::RegisterScenes(*playing,
                               game::GameContent::FromSettings(std::move(one), platform.settings()));
          playing->LoadScene("Game");
        },
        std::cerr);
    game::Board b;
    if (!watcher->loadFirst(&b))
      return kExitUsage;
    boards.push_back(std::move(b));
  } else {
    try {
      boards = game::BoardLoader::LoadFolder(ctx.assetsDir() / "boards");
    } catch (const std::exception& e) {
      std::cerr << "mirrorshot: " << e.what() << "\n";
      return kExitUsage;
    }
  }

  auto sim = engine::adclients::AdSimSettings::FromSettings(platform.settings());
  if (o.adFill)
    sim.fillRate = *o.adFill;
  if (o.seed)
    sim.seed = *o.seed;
  if (o.adScenario) {
    std::string error;
    sim.scenario = LoadAdScenario(*o.adScenario, ctx.assetsDir(), &error);
    if (!sim.scenario) {
      std::cerr << "mirrorshot: --ad-scenario " << engine::EscapeControls(error) << "\n";
      return kExitUsage;
    }
  }
  engine::adclients::AdSimulator::configure(sim);

  auto host = std::make_shared<DesktopHost>(ctx.dataDir(), AnalyticsSharing::FromPlatform());
  Kemb::KEMBHostBridge::setHost(host);
  // The player's answer (consent panel, About, settings) reaches the uploader at once.
  Kemb::KEMBConsent::setListener([weak = std::weak_ptr<DesktopHost>(host)](bool on) {
    if (auto h = weak.lock())
      h->setConsent(on);
  });

  int code = 0;
  bool shotFailed = false;
  {
    engine::World world;
    world.setDispatcher(&platform.dispatcher());
    if (o.seed)
      world.random().seed(*o.seed);
    game::RegisterScenes(world, game::GameContent::FromSettings(std::move(boards), platform.settings()));
    // Headless frames run faster than real time: the simulated networks answer on the frame clock,
    // from the first load request of the start-up on.
    std::optional<engine::ScopedFrameWallClock> frameClock;
    if (!window) {
      engine::adclients::AdSimulator::instance().setFrameTime(world.time().time);
      frameClock.emplace(platform, world);
    }
    world.LoadSceneNow("Menu");
    // The SDK has read the game-box document: its collector address overrides the build's.
    host->useGameBox(Kemb::KEMBManager::getGBConfigString(DesktopHost::kAnalyticsUrlKey),
                     Kemb::KEMBManager::getGBConfigString("channel"));
    playing = &world;
    if (watcher && !o.autoplay)
      world.LoadScene("Game");  // a designer trying a board goes straight to it

    std::unique_ptr<Autoplay> player;
    if (o.autoplay)
      player = std::make_unique<Autoplay>(world, o.levels, std::cout);
    auto done = [&] {
      return world.quitRequested() || platform.app().quitRequested() || (player && player->finished());
    };

    if (window) {
      FrontendOptions fo;
      fo.adStatus = [] { return Kemb::KEMBAdStatus::lines(); };  // F2
      fo.maxFrames = o.frames;
      if (o.screenshot)
        fo.screenshotPath = *o.screenshot;
      fo.screenshotFrame = o.screenshotFrame;
      fo.shouldStop = done;
      fo.fixedStep = o.autoplay;
      fo.windowStateFile = ctx.stateDir() / "window.txt";
      if (player || watcher)
        fo.beforeFrame = [&](engine::World&) {
          if (player)
            player->beforeFrame();
          if (watcher)
            watcher->poll();
        };
      DesktopFrontend frontend(world, fo);
      SimulatorOverlay overlay;
      frontend.setAdOverlay(&overlay);
      std::string error;
      if (!frontend.open(&error)) {
        std::cerr << "mirrorshot: " << error << "\n";
        code = kExitFailed;
      } else {
        frontend.run();
        shotFailed = frontend.screenshotFailed();
      }
    } else {
      world.setScreenSize(720, 1280);
      for (long frame = 0; o.frames < 0 || frame < o.frames; ++frame) {
        if (player)
          player->beforeFrame();
        if (watcher)
          watcher->poll();
        world.Step(0.02f);
        engine::adclients::AdSimulator::instance().setFrameTime(world.time().time);
        if (done())
          break;
      }
    }
    if (player) {
      player->finish();
      code = player->exitCode();
    }
    if (shotFailed && code == kExitOk)
      code = kExitFailed;          // the picture asked for is not there
    SaveAdsStatus(ctx.dataDir());  // for `mirrorshot ads status`, while the run's clock still ticks
    playing = nullptr;
  }
  platform.setClock(std::make_unique<engine::WallClock>());  // the frame clock went with the world
  Kemb::KEMBHostBridge::setHost(nullptr);
  Kemb::KEMBConsent::setListener({});
  host.reset();  // flushes the analytics store, then the upload queue (2 s at most)
  engine::adclients::AdSimulator::instance().reset();
  engine::adclients::AdSimulator::instance().useRealTime();
  return code;
}

void RegisterPlayCommand(CommandTable& table) {
  auto options = std::make_shared<PlayOptions>();
  CommandEntry play;
  play.words = {"play"};
  play.help = "play the game (the default command)";
  play.addOptions = [options](CLI::App& c) { AddPlayOptions(&c, *options); };
  play.check = [options] { return CheckPlayOptions(*options); };
  play.run = [options](const CommonOptions& common, AppContext*) { return RunPlay(common, *options); };
  play.logsInDataDir = true;  // play keeps its log beside the progress
  play.setsUpItself = true;
  play.isDefault = true;
  table.add(std::move(play));
}

}  // namespace app
