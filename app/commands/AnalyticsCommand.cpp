// `mirrorshot analytics status | consent | forget`.
#include "app/commands/AnalyticsCommand.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <memory>
#include <ostream>

#include "app/AppContext.h"
#include "app/CommandLine.h"
#include "app/CommandTable.h"
#include "app/commands/EventsCommand.h"
#include "app/host/AnalyticsStore.h"
#include "app/host/InstallId.h"
#include "engine/Platform.h"
#include "sdk/KEMBConsent.h"

namespace app {

// Shows and changes the sharing choice and the install id, and clears what the analytics store in
// the data folder holds. The id lives in the platform's preferences, the choice goes through
// KEMBConsent and the events and upload queue sit in the store file, so the status joins several
// sources. The commands that change something work in a fixed order, so that a failure in forget
// leaves the old id in place.
void RegisterAnalyticsCommands(CommandTable& table) {
  CommandEntry root;
  root.words = {"analytics"};
  root.help = "sharing play statistics with the studio: status, consent, forget";
  table.add(std::move(root));

  CommandEntry status;
  status.words = {"analytics", "status"};
  status.help = "the choice, the install id, the upload queue and the last upload";
  status.run = [](const CommonOptions&, AppContext* ctx) {
    return RunAnalyticsStatus(ctx->dataDir(), std::cout, std::cerr);
  };
  table.add(std::move(status));

  // Parsing writes the word here and run reads it later; both lambdas share ownership, as they
  // outlive this function.
  auto choice = std::make_shared<std::string>();
  CommandEntry consent;
  consent.words = {"analytics", "consent"};
  consent.help = "store the player's choice: on or off";
  consent.addOptions = [choice](CLI::App& c) {
    c.add_option("CHOICE", *choice, "on or off")->required()->check(CLI::IsMember({"on", "off"}));
  };
  consent.run = [choice](const CommonOptions&, AppContext* ctx) {
    return RunAnalyticsConsent(ctx->dataDir(), *choice, std::cout, std::cerr);
  };
  table.add(std::move(consent));

  CommandEntry forget;
  forget.words = {"analytics", "forget"};
  forget.help = "delete the local events and upload queue, make a new install id and print the old one";
  forget.run = [](const CommonOptions&, AppContext* ctx) {
    return RunAnalyticsForget(ctx->dataDir(), std::cout, std::cerr);
  };
  table.add(std::move(forget));
}

int RunAnalyticsStatus(const std::filesystem::path& dataDir, std::ostream& out, std::ostream& err) {
  engine::Platform& p = engine::Platform::get();
  UploadCounts counts;
  std::string error;
  // The counts are read before anything is printed, so a store that cannot be read gives an error
  // and no half status.
  if (!AnalyticsStore::ReadUploadCounts(AnalyticsStore::FileIn(dataDir), &counts, &error)) {
    err << "mirrorshot analytics status: " << error << '\n';
    return kExitFailed;
  }
  const auto stored = Kemb::KEMBConsent::stored();
  out << "sharing: " << Kemb::KEMBConsent::name(Kemb::KEMBConsent::effective());
  // The effective choice is printed in every case. Only when the player has not been asked is the
  // build's setting shown too, with "ask" standing in when the build sets none.
  if (stored == Kemb::KEMBConsent::Choice::NotAsked)
    out << " (build default \"" << p.settings().get(Kemb::KEMBConsent::DEFAULT_SETTING, "ask") << "\")";
  out << '\n';
  // The id is only looked up: asking for the status does not create one.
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
  // Flushing first brings a late write failure into the stream state, so the exit code can report
  // it.
  out.flush();
  return out ? kExitOk : kExitFailed;
}

int RunAnalyticsConsent(const std::filesystem::path& dataDir, const std::string& choice, std::ostream& out,
                        std::ostream& err) {
  // The command line already limits the word, but a direct caller is checked as well. The
  // comparison is exact, so "On" is refused with the usage code.
  if (choice != "on" && choice != "off") {
    err << "mirrorshot analytics consent: '" << choice << "' is neither on nor off\n";
    return kExitUsage;
  }
  // The choice is set before the queue is touched, so it holds even when there is no store to
  // clear.
  Kemb::KEMBConsent::set(choice == "on");
  if (choice == "off") {
    // What waits to be sent is dropped now, not at the next start.
    const auto file = AnalyticsStore::FileIn(dataDir);
    std::error_code ec;
    // Without a store file there is no queue to empty, so no store is opened.
    if (std::filesystem::exists(file, ec)) {
      AnalyticsStore store(file);
      store.clearQueue();
      store.flush();
    }
  }
  out << "sharing: " << choice << '\n';
  return kExitOk;
}

int RunAnalyticsForget(const std::filesystem::path& dataDir, std::ostream& out, std::ostream& err) {
  engine::Platform& p = engine::Platform::get();
  // Read before the new id overwrites it, because the player needs the old one to ask the studio
  // for deletion.
  const auto old = p.prefs().getString(kInstallIdKey);
  std::string error;
  if (!AnalyticsStore::Remove(AnalyticsStore::FileIn(dataDir), &error)) {
    err << "mirrorshot analytics forget: " << error << " (the install id is kept)\n";
    return kExitFailed;
  }
  // Reached only once the store is gone. Replacing the id earlier would, after a failed removal,
  // leave old events beside a new id and the old id unprinted.
  const std::string fresh = NewInstallId();
  p.prefs().setString(kInstallIdKey, fresh);
  out << "old install id: " << (old ? *old : std::string("(none)")) << '\n';
  out << "new install id: " << fresh << '\n';
  out << "local events and upload queue deleted; ask the studio to delete the old id's events\n";
  return kExitOk;
}

}  // namespace app
