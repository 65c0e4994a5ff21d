// mirrorshot: plays the game in a window (or headless), and offers the developer commands
// events, solve and config.
#include <CLI/CLI.hpp>

#include <iostream>

#include "app/AppContext.h"
#include "app/AppOptions.h"
#include "app/ConfigCommand.h"
#include "app/EventsCommand.h"
#include "app/PlayCommand.h"
#include "app/SolveCommand.h"

int main(int argc, char** argv) {
  CLI::App cli{"mirrorshot: a puzzle shooter of mirrors and ricochets"};
  cli.require_subcommand(0, 1);
  app::CommonOptions common;
  cli.add_option("--data-dir", common.dataDir, "folder for progress, analytics and downloads");
  cli.add_option("--assets", common.assetsDir, "folder of the shipped assets");
  cli.add_option("--log-file", common.logFile, "append every log line to this file");
  cli.add_option("--lang", common.lang, "language of the texts: en or zh");
  cli.add_flag("-v,--verbose", common.verbose, "print information lines on stderr too");

  app::PlayOptions play;
  auto addPlayOptions = [&](CLI::App* c) {
    c->add_flag("--headless", play.headless, "run without a window, on a fixed frame clock");
    c->add_flag("--autoplay", play.autoplay, "let the built-in player play");
    c->add_option("--levels", play.levels, "stop after this many boards won")->check(CLI::PositiveNumber);
    c->add_option("--frames", play.frames, "stop after this many frames")->check(CLI::PositiveNumber);
    c->add_option("--ad-fill", play.adFill, "fill rate of the simulated ad networks (0 to 1)")
        ->check(CLI::Range(0.0, 1.0));
    c->add_option("--seed", play.seed, "seed of the random choices (ads, decorations)");
    c->add_option("--screenshot", play.screenshot,
                  "write a BMP of the window at the end (or at --screenshot-frame)");
    c->add_option("--screenshot-frame", play.screenshotFrame, "frame at which --screenshot is taken");
  };
  CLI::App* playCmd = cli.add_subcommand("play", "play the game (the default command)");
  addPlayOptions(playCmd);
  addPlayOptions(&cli);  // `mirrorshot --headless` means `mirrorshot play --headless`

  bool eventsJson = false;
  CLI::App* eventsCmd = cli.add_subcommand("events", "list the recorded analytics events in order");
  eventsCmd->add_flag("--json", eventsJson, "one JSON object a line");

  std::vector<std::string> boards;
  CLI::App* solveCmd = cli.add_subcommand("solve", "solve boards and print the mirror turns and shots");
  solveCmd->add_option("BOARD", boards, "board files (default: every shipped board)");

  CLI::App* configCmd = cli.add_subcommand("config", "remote configuration tools");
  configCmd->require_subcommand(1);
  std::optional<std::string> server;
  CLI::App* refreshCmd = configCmd->add_subcommand("refresh", "run the remote configuration update once");
  refreshCmd->add_option("--server", server, "configuration server base address");
  std::vector<std::string> checkFiles;
  CLI::App* checkCmd = configCmd->add_subcommand("check", "validate configuration documents");
  checkCmd->add_option("FILE", checkFiles, "gbcfg or adcfg documents")->required();

  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return cli.exit(e);
  }

  common.logInDataDir = !*eventsCmd && !*solveCmd && !*configCmd;  // play keeps its log
  std::string error;
  auto ctx = app::AppContext::Create(common, &error);
  if (!ctx) {
    std::cerr << "mirrorshot: " << error << "\n";
    return 2;
  }
  if (*eventsCmd)
    return app::RunEventsCommand(ctx->dataDir(), eventsJson, std::cout, std::cerr);
  if (*solveCmd)
    return app::SolveBoards(boards, ctx->assetsDir() / "boards", std::cout, std::cerr);
  if (*refreshCmd)
    return app::RunConfigRefresh(*ctx, server);
  if (*checkCmd)
    return app::RunConfigCheck(*ctx, checkFiles);
  return app::RunPlay(*ctx, play);
}
