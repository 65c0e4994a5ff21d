// The saved mediation report and `mirrorshot ads status`.
#include "app/commands/AdsCommand.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <fstream>
#include <iostream>
#include <memory>
#include <ostream>
#include <sstream>

#include "app/AppContext.h"
#include "app/CommandTable.h"
#include "app/commands/ConfigCommand.h"
#include "app/host/AnalyticsStore.h"
#include "app/report/AdAgreement.h"
#include "app/report/StoredAdDocument.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/TextEscape.h"
#include "engine/TextFile.h"
#include "game/GameConstants.h"
#include "sdk/KEMBAdStatus.h"
#include "sdk/KEMBJson.h"
#include "sdk/KEMBManager.h"
#include "sdk/KEMBPacingPlan.h"

namespace app {

// Saves the SDK's ad status as a JSON file in the data folder and prints it later as text, as JSON
// or beside the stored events. SaveAdsStatus and RunAdsStatus meet only through the path from
// AdsStatusFile, so a save must have happened before there is a report to show. RunAdsExplain does
// not read that report: it feeds the configuration in force and the stored level and countdown to
// the pacing plan and prints the forecast. RegisterAdsCommands puts both into the command table as
// read-only commands.
std::filesystem::path AdsStatusFile(const std::filesystem::path& dataDir) {
  return dataDir / "ads-status.json";
}

// Writes under a ".part" name beside the target and renames only after a clean close, so the
// previous report stays in place until a complete new one can take over.
bool SaveAdsStatus(const std::filesystem::path& dataDir) {
  const std::filesystem::path file = AdsStatusFile(dataDir);
  const std::filesystem::path part = file.string() + ".part";
  bool written = false;
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out << Kemb::KEMBAdStatus::json().dump(2) << "\n";
    // Closing flushes the buffer, so a failure in the last write shows in the stream state read on
    // the next line. Left to the destructor, that failure would go unnoticed and a cut file could
    // be renamed.
    out.close();
    written = static_cast<bool>(out);
  }
  std::error_code ec;
  if (written)
    std::filesystem::rename(part, file, ec);  // whole or not at all
  if (written && !ec)
    return true;
  // A full disk leaves no half report behind, and says which file it could not write.
  std::error_code ignored;
  std::filesystem::remove(part, ignored);
  // ec is set only when the rename failed, and then its message is used. A failed write never
  // reaches the rename, so ec is still clear and the disk hint is given instead.
  engine::Log::get().error("The ad report " + file.string() + " could not be written" +
                           (ec ? ": " + ec.message() : std::string(" (is the disk full?)")) +
                           "; `mirrorshot ads status` shows the one before");
  return false;
}

namespace {

// The events of the store's last launch (the run that saved the report).
bool LastLaunchEvents(const std::filesystem::path& dataDir, std::vector<AnalyticsEvent>* out,
                      std::string* error) {
  std::vector<AnalyticsEvent> all;
  const auto file = AnalyticsStore::FileIn(dataDir);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    *error = "no analytics store at " + file.string();
    return false;
  }
  if (!AnalyticsStore::ReadAll(file, &all, error))
    return false;
  // The highest launch number marks the last launch. A store without events leaves the output
  // empty and still counts as success.
  int64_t last = 0;
  for (const AnalyticsEvent& e : all)
    last = std::max(last, e.launch);
  // Events of that launch are moved out in the order they were read; the rest go away with the
  // local list.
  for (AnalyticsEvent& e : all)
    if (e.launch == last)
      out->push_back(std::move(e));
  return true;
}

}  // namespace

int RunAdsStatus(const std::filesystem::path& dataDir, AdsStatusFormat format, std::ostream& out,
                 std::ostream& err) {
  std::string why;
  const auto text = engine::TextFile::Read(AdsStatusFile(dataDir), 16 * 1024 * 1024, &why);
  if (!text) {
    err << "mirrorshot: no ad report in " << engine::EscapeControls(dataDir.string())
        << " yet: run a game first (for example: mirrorshot play --headless --autoplay --levels 3)\n";
    return 1;
  }
  // With exceptions switched off, malformed text gives a discarded value. That is not an object
  // either, so the one test below catches broken JSON as well as valid JSON of another kind, such
  // as an array.
  const nlohmann::json report = nlohmann::json::parse(*text, nullptr, false);
  if (!report.is_object()) {
    err << "mirrorshot: the ad report " << engine::EscapeControls(AdsStatusFile(dataDir).string())
        << " is damaged: run a game again\n";
    return 1;
  }
  if (format == AdsStatusFormat::Json) {
    // JSON escapes every control character itself.
    out << report.dump(2) << "\n";
    // A write that has already failed on the stream turns into exit code 1.
    return out ? 0 : 1;
  }
  if (format == AdsStatusFormat::Check) {
    std::vector<AnalyticsEvent> events;
    std::string error;
    if (!LastLaunchEvents(dataDir, &events, &error)) {
      err << "mirrorshot ads status --check: " << engine::EscapeControls(error) << "\n";
      return 1;
    }
    // Only the last launch's events are counted, because the report covers a single run; events of
    // earlier launches would make the two sides differ.
    const auto rows = CompareAdCounts(CountAdEvents(events), report);
    std::ostringstream table;
    WriteAdAgreement(rows, table);
    out << engine::EscapeControlsKeepLines(table.str());
    // The table is printed whether or not the numbers agree; the exit code alone says if every row
    // does.
    return std::all_of(rows.begin(), rows.end(), [](const AdAgreementRow& r) { return r.agrees(); }) ? 0 : 1;
  }
  std::string lines;
  for (const auto& l : Kemb::KEMBAdStatus::lines(report))
    lines += l + "\n";
  // Unit ids and placement names come from a configuration document: shown, never obeyed.
  out << "Ad mediation of the last play run\n" << engine::EscapeControlsKeepLines(lines);
  return out ? 0 : 1;
}

// Builds the two inputs of the plan, the parameters from the configuration and the start from the
// stored preferences, then collects the text in a buffer that is escaped as a whole. A missing
// configuration or a preference that cannot be read gives a message on err, and the forecast goes
// on with the fallback values.
int RunAdsExplain(const std::filesystem::path& dataDir, int levels, double secondsPerLevel, std::ostream& out,
                  std::ostream& err) {
  using Kemb::KEMBManager;
  const DocumentInForce doc = GameBoxInForce(dataDir);
  const std::string placement = KEMBManager::AD_LEVELEND_INTERTISITIAL;
  // Joins prefix, placement and suffix with underscores to form the key. No document, text that is
  // not a JSON object, a missing key and a value that is not a decimal integer all read as 0.
  auto param = [&](const char* suffix) -> int32_t {
    if (!doc.text)
      return 0;
    auto parsed = Kemb::KEMBJson::tryParseObject(*doc.text);
    if (!parsed)
      return 0;
    const auto value = Kemb::KEMBJson::getText(
        *parsed, std::string(KEMBManager::ADVERTPARAM_PREFIX) + "_" + placement + "_" + suffix);
    return value ? Kemb::KEMBJson::parseDecimalInt(*value).value_or(0) : 0;
  };
  Kemb::KEMBPacingPlan::Parameters p;
  p.lowestLevel = param(KEMBManager::ADVERTPARAM_LL_SUFFIX);
  p.levelInterval = param(KEMBManager::ADVERTPARAM_LI_SUFFIX);
  p.coolingSeconds = param(KEMBManager::ADVERTPARAM_LCT_SUFFIX);
  // The player's folder (a read-only command runs on a scratch store).
  std::string why;
  Kemb::KEMBPacingPlan::Start start;
  // A missing level counts as 0 and a negative one is raised to 0.
  start.firstLevel = std::max(0, ReadStoredInt(dataDir, game::kPrefLevel, &why).value_or(0));
  // The countdown stays optional, because "not started" is a different start from a stored 0; it
  // is printed that way below and handed to the plan that way.
  start.countdown = ReadStoredInt(dataDir,
                                  std::string(KEMBManager::ADVERTPARAM_PREFIX) + "_" + placement + "_" +
                                      KEMBManager::ADVERTPARAM_LI_SUFFIX,
                                  &why);
  if (!why.empty())
    err << "mirrorshot ads explain: " << engine::EscapeControls(why) << "\n";
  start.secondsPerLevel = secondsPerLevel;
  if (!doc.text)
    err << "mirrorshot ads explain: no game-box configuration; every parameter reads as 0\n";

  std::ostringstream text;
  text << "Level-end interstitial \"" << placement << "\" by the game-box configuration in force (the "
       << doc.which << " copy: " << doc.why << ")\n";
  text << "  lowest level " << p.lowestLevel << ", level interval " << p.levelInterval << ", cooling "
       << p.coolingSeconds << " s; stored countdown "
       << (start.countdown ? std::to_string(*start.countdown) : std::string("not started")) << "\n";
  text << "  assumed: a fresh launch, an ad loaded at every level end, " << secondsPerLevel
       << " s from one level end to the next\n";
  text << "level  countdown  outcome                 after  why\n";
  int shown = 0;
  for (const auto& s : Kemb::KEMBPacingPlan::plan(p, start, levels)) {
    // The columns are 6, 10, 23 and 6 characters wide, each followed by a space, to line up with
    // the heading. The reason is streamed separately because its length has no fixed bound, while
    // snprintf cuts at 95 characters here. The temporary strings behind c_str() live until the
    // call ends.
    char line[96];
    std::snprintf(line, sizeof line, "%-6d %-10s %-23s %-6s ", s.level,
                  s.countdownBefore ? std::to_string(*s.countdownBefore).c_str() : "-",
                  Kemb::KEMBPacingPlan::name(s.outcome),
                  s.countdownAfter ? std::to_string(*s.countdownAfter).c_str() : "-");
    text << line << s.why << "\n";
    shown += s.outcome == Kemb::KEMBPacingPlan::Outcome::Shown;
  }
  text << shown << " of the next " << levels << " level ends would show the interstitial\n";
  out << engine::EscapeControlsKeepLines(text.str());
  return out ? 0 : 1;
}

void RegisterAdsCommands(CommandTable& table) {
  CommandEntry ads;
  ads.words = {"ads"};
  ads.help = "the ad mediation of the last play run";
  table.add(std::move(ads));

  // Shared ownership keeps the value alive in the lambdas after this function returns. A flag's
  // callback writes it during parsing and run reads it afterwards; without a flag it stays Text.
  auto format = std::make_shared<AdsStatusFormat>(AdsStatusFormat::Text);
  CommandEntry status;
  status.words = {"ads", "status"};
  status.help = "placements, controllers, networks and pacing";
  status.addOptions = [format](CLI::App& cmd) {
    CLI::Option* json = cmd.add_flag_callback(
        "--json", [format] { *format = AdsStatusFormat::Json; }, "the same report as one JSON object");
    // Both flags write the same value, so they exclude each other; otherwise the callback that ran
    // last would silently pick the format.
    cmd.add_flag_callback(
           "--check", [format] { *format = AdsStatusFormat::Check; },
           "check that the run's events, this report and the networks' counters agree (exit 1 when not)")
        ->excludes(json);
  };
  status.run = [format](const CommonOptions&, AppContext* ctx) {
    return RunAdsStatus(ctx->dataDir(), *format, std::cout, std::cerr);
  };
  status.readOnly = true;
  table.add(std::move(status));

  struct ExplainOptions {
    long levels = 10;
    double secondsPerLevel = 60;
  };
  // The defaults set here hold when an option is left out, because parsing writes only the options
  // that were given.
  auto explain = std::make_shared<ExplainOptions>();
  CommandEntry explainCmd;
  explainCmd.words = {"ads", "explain"};
  explainCmd.help =
      "which of the next level ends would show the level-end interstitial, and why the others would not";
  explainCmd.addOptions = [explain](CLI::App& cmd) {
    cmd.add_option("--levels", explain->levels, "how many level ends to look at (default 10)")
        ->check(CLI::Range(1L, 100000L))
        ->type_name("N");
    cmd.add_option("--seconds-per-level", explain->secondsPerLevel,
                   "seconds from one level end to the next, for the cooling time (default 60)")
        ->check(CLI::Range(0.0, 86400.0))
        ->type_name("SECONDS");
  };
  explainCmd.run = [explain](const CommonOptions&, AppContext* ctx) {
    // The range check on --levels stops at 100000, so the cast from long to int loses nothing.
    return RunAdsExplain(ctx->dataDir(), static_cast<int>(explain->levels), explain->secondsPerLevel,
                         std::cout, std::cerr);
  };
  explainCmd.readOnly = true;
  table.add(std::move(explainCmd));
}

}  // namespace app
