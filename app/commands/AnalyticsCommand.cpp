// `mirrorshot analytics status | consent | forget`.
#include "app/commands/AnalyticsCommand.h"

#include <CLI/CLI.hpp>

#include <ostream>

#include "app/CommandLine.h"
#include "app/commands/EventsCommand.h"
#include "app/host/AnalyticsStore.h"
#include "app/host/InstallId.h"
#include "engine/Platform.h"
#include "sdk/KEMBConsent.h"

namespace app {

AnalyticsCommands AddAnalyticsCommand(CommandLine& cli, AnalyticsOptions& o) {
  AnalyticsCommands c;
  c.root = cli.addCommand("analytics", "sharing play statistics with the studio: status, consent, forget");
  c.root->require_subcommand(1);
  c.status =
      cli.addCommand("status", "the choice, the install id, the upload queue and the last upload", c.root);
  c.consent = cli.addCommand("consent", "store the player's choice: on or off", c.root);
  c.consent->add_option("CHOICE", o.consent, "on or off")->required()->check(CLI::IsMember({"on", "off"}));
  c.forget = cli.addCommand(
      "forget", "delete the local events and upload queue, make a new install id and print the old one",
      c.root);
  return c;
}

int RunAnalyticsStatus(const std::filesystem::path& dataDir, std::ostream& out, std::ostream& err) {
  engine::Platform& p = engine::Platform::get();
  UploadCounts counts;
  std::string error;
  if (!AnalyticsStore::ReadUploadCounts(AnalyticsStore::FileIn(dataDir), &counts, &error)) {
    err << "mirrorshot analytics status: " << error << '\n';
    return kExitFailed;
  }
  const auto stored = Kemb::KEMBConsent::stored();
  out << "sharing: " << Kemb::KEMBConsent::name(Kemb::KEMBConsent::effective());
  if (stored == Kemb::KEMBConsent::Choice::NotAsked)
    out << " (build default \"" << p.settings().get(Kemb::KEMBConsent::DEFAULT_SETTING, "ask") << "\")";
  out << '\n';
  const auto id = p.prefs().getString(kInstallIdKey);
  out << "install id: " << (id ? *id : std::string("(none yet)")) << '\n';
  const auto url = p.settings().find("analytics_url");
  out << "collector: " << (url && !url->empty() ? *url : std::string("(none set by the build)")) << '\n';
  out << "queued: " << counts.queued << " (" << counts.queuedBytes << " bytes)\n";
  out << "sent: " << counts.sent << '\n';
  out << "set aside: " << counts.setAside << '\n';
  out << "dropped: " << counts.dropped << '\n';
  out << "last upload: "
      << (counts.lastOutcome.empty() ? std::string("(none)")
                                     : counts.lastOutcome + " at " + IsoTime(counts.lastOutcomeMs))
      << '\n';
  out.flush();
  return out ? kExitOk : kExitFailed;
}

int RunAnalyticsConsent(const std::string& choice, std::ostream& out, std::ostream& err) {
  if (choice != "on" && choice != "off") {
    err << "mirrorshot analytics consent: '" << choice << "' is neither on nor off\n";
    return kExitUsage;
  }
  Kemb::KEMBConsent::set(choice == "on");
  out << "sharing: " << choice << '\n';
  return kExitOk;
}

int RunAnalyticsForget(const std::filesystem::path& dataDir, std::ostream& out, std::ostream& err) {
  engine::Platform& p = engine::Platform::get();
  const auto old = p.prefs().getString(kInstallIdKey);
  std::string error;
  if (!AnalyticsStore::Remove(AnalyticsStore::FileIn(dataDir), &error)) {
    err << "mirrorshot analytics forget: " << error << " (the install id is kept)\n";
    return kExitFailed;
  }
  const std::string fresh = NewInstallId();
  p.prefs().setString(kInstallIdKey, fresh);
  out << "old install id: " << (old ? *old : std::string("(none)")) << '\n';
  out << "new install id: " << fresh << '\n';
  out << "local events and upload queue deleted; ask the studio to delete the old id's events\n";
  return kExitOk;
}

}  // namespace app
