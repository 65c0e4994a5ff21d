// mirrorshot: plays the game in a window (or headless), and offers the developer commands
// events, solve and config.
#include <CLI/CLI.hpp>

#include <csignal>
#include <iostream>

#include "app/AppContext.h"
#include "app/AppOptions.h"
#include "app/CommandLine.h"
#include "app/commands/AdsCommand.h"
#include "app/commands/AnalyticsCommand.h"
#include "app/commands/BoardCommand.h"
#include "app/commands/ConfigCommand.h"
#include "app/commands/EventsCommand.h"
#include "app/commands/PlayCommand.h"
#include "app/commands/SolveCommand.h"

int main(int argc, char** argv) {
  // Past a file-size limit a write then fails with an error the stores log and survive, instead of
  // the signal ending the game with no word.
  std::signal(SIGXFSZ, SIG_IGN);
  app::CommandLine cl;
  CLI::App& cli = cl.root();

  app::PlayOptions play;
  CLI::App* playCmd = cl.addCommand("play", "play the game (the default command)");
  app::AddPlayOptions(playCmd, play);
  app::AddPlayOptions(&cli, play);  // `mirrorshot --headless` means `mirrorshot play --headless`

  app::EventsOptions events;
  app::EventsReportOptions report;
  CLI::App* reportCmd = nullptr;
  CLI::App* eventsCmd = app::AddEventsCommand(cl, events, report, &reportCmd);

  std::vector<std::string> boards;
  CLI::App* solveCmd = cl.addCommand("solve", "solve boards and print the mirror turns and shots");
  solveCmd->add_option("BOARD", boards, "board files (default: every shipped board)");

  app::BoardOptions boardOptions;
  CLI::App* boardCheckCmd = nullptr;
  CLI::App* boardShowCmd = nullptr;
  app::AddBoardCommand(cl, boardOptions, &boardCheckCmd, &boardShowCmd);

  CLI::App* configCmd = cl.addCommand("config", "remote configuration tools");
  configCmd->require_subcommand(1);
  std::optional<std::string> server;
  CLI::App* refreshCmd = cl.addCommand("refresh", "run the remote configuration update once", configCmd);
  refreshCmd->add_option("--server", server, "configuration server base address");
  long refreshTimeout = 15;
  bool refreshJson = false;
  refreshCmd->add_flag("--json", refreshJson, "the report as one JSON object (progress on stderr)");
  refreshCmd->add_option("--timeout", refreshTimeout, "seconds to wait for the server's answers (default 15)")
      ->check(CLI::Validator([](std::string& v) { return app::CheckWholeNumber(v, 1); }, "SECONDS>=1"))
      ->check(CLI::Range(1L, 3600L));
  std::vector<std::string> checkFiles;
  CLI::App* checkCmd = cl.addCommand("check", "validate configuration documents", configCmd);
  checkCmd->add_option("FILE", checkFiles, "gbcfg or adcfg documents (- reads standard input)")->required();
  bool checkJson = false;
  checkCmd->add_flag("--json", checkJson, "the faults as one JSON object");

  CLI::App* adsCmd = cl.addCommand("ads", "the ad mediation of the last play run");
  adsCmd->require_subcommand(1);
  CLI::App* adsStatusCmd = cl.addCommand("status", "placements, controllers, networks and pacing", adsCmd);

  app::AnalyticsOptions analytics;
  app::AnalyticsCommands analyticsCmd = app::AddAnalyticsCommand(cl, analytics);

  if (auto code = cl.parse(argc, argv, std::cout, std::cerr))
    return *code;

  bool playing = !*eventsCmd && !*solveCmd && !*configCmd && !*boardCheckCmd && !*boardShowCmd && !*adsCmd &&
                 !*analyticsCmd.root;
  if (playing) {
    if (auto problem = app::CheckPlayOptions(play)) {
      std::cerr << "mirrorshot: " << *problem << "\n";
      return app::kExitUsage;
    }
  }
  app::CommonOptions common = cl.common();
  if (playing) {
    common.logInDataDir = true;  // play keeps its log beside the progress
    return app::RunPlay(common, play);
  }
  common.readOnly = *eventsCmd || *solveCmd || *checkCmd || *boardCheckCmd || *boardShowCmd || *adsCmd;
  std::string error;
  auto ctx = app::AppContext::Create(common, &error);
  if (!ctx) {
    std::cerr << "mirrorshot: " << error << "\n";
    return app::kExitUsage;
  }
  if (*boardCheckCmd)
    return app::RunBoardCheck(boardOptions, std::cout, std::cerr);
  if (*boardShowCmd)
    return app::RunBoardShow(boardOptions, std::cout, std::cerr);
  if (*reportCmd)
    return app::RunEventsReport(ctx->dataDir(), ctx->assetsDir(), report, std::cout, std::cerr);
  if (*eventsCmd)
    return app::RunEventsCommand(ctx->dataDir(), events, std::cout, std::cerr);
  if (*solveCmd)
    return app::SolveBoards(boards, ctx->assetsDir() / "boards", std::cout, std::cerr);
  if (*refreshCmd)
    return app::RunConfigRefresh(*ctx, server, static_cast<int>(refreshTimeout), refreshJson);
  if (*checkCmd)
    return app::RunConfigCheck(*ctx, checkFiles, checkJson);
  if (*adsStatusCmd)
    return app::RunAdsStatus(ctx->dataDir(), std::cout, std::cerr);
  if (*analyticsCmd.status)
    return app::RunAnalyticsStatus(ctx->dataDir(), std::cout, std::cerr);
  if (*analyticsCmd.consent)
    return app::RunAnalyticsConsent(analytics.consent, std::cout, std::cerr);
  if (*analyticsCmd.forget)
    return app::RunAnalyticsForget(ctx->dataDir(), std::cout, std::cerr);
  return app::kExitUsage;
}
