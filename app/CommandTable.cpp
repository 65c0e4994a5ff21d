// The command table: installing its entries on the command line and running the chosen one.
#include "app/CommandTable.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <stdexcept>

#include "app/AppContext.h"
#include "app/CommandLine.h"

namespace app {

// Keeps the program's commands as data and turns the parsed command line into one call. Entries
// are added first; install then creates a CLI11 subcommand for each and remembers it at the same
// index, so entries_[i] and apps_[i] belong together. After parsing, chosen picks an entry through
// that pairing, and RunChosenCommand checks its options, builds the application context unless the
// entry sets itself up, and calls its run function.
void CommandTable::add(CommandEntry entry) {
  entries_.push_back(std::move(entry));
}

void CommandTable::install(CommandLine& cl) {
  apps_.assign(entries_.size(), nullptr);
  for (size_t i = 0; i < entries_.size(); ++i) {
    const CommandEntry& e = entries_[i];
    if (e.words.empty())
      throw std::logic_error("a command without a name");
    CLI::App* parent = nullptr;
    if (e.words.size() > 1) {
      const std::vector<std::string> parentWords(e.words.begin(), e.words.end() - 1);
      // Only entries before i are searched, because their apps_ slots are already filled:
      // {"config", "refresh"} finds {"config"} here if that was added earlier.
      for (size_t j = 0; j < i && !parent; ++j)
        if (entries_[j].words == parentWords)
          parent = apps_[j];
      if (!parent)
        throw std::logic_error("command \"" + e.words.back() + "\" comes before its parent");
    }
    CLI::App* app = cl.addCommand(e.words.back(), e.help, parent);
    if (!e.run)
      app->require_subcommand(1);
    if (e.addOptions) {
      e.addOptions(*app);
      if (e.isDefault)
        e.addOptions(cl.root());  // `mirrorshot --headless` means `mirrorshot play --headless`
    }
    apps_[i] = app;
  }
}

const CommandEntry* CommandTable::chosen() const {
  const CommandEntry* best = nullptr;
  // A parent counts as parsed along with its subcommand, so the longer word list wins; groups
  // without run are passed over.
  for (size_t i = 0; i < apps_.size(); ++i)
    if (apps_[i] && apps_[i]->parsed() && entries_[i].run &&
        (!best || entries_[i].words.size() > best->words.size()))
      best = &entries_[i];
  if (best)
    return best;
  for (const CommandEntry& e : entries_)
    if (e.isDefault)
      return &e;
  return nullptr;
}

int RunChosenCommand(const CommandTable& table, CommandLine& cl) {
  const CommandEntry* command = table.chosen();
  if (!command)
    return kExitUsage;
  if (command->check) {
    if (auto problem = command->check()) {
      std::cerr << "mirrorshot: " << *problem << "\n";
      return kExitUsage;
    }
  }
  CommonOptions common = cl.common();
  common.logInDataDir = command->logsInDataDir;
  common.readOnly = command->readOnly;
  if (command->setsUpItself)
    return command->run(common, nullptr);
  std::string error;
  auto ctx = AppContext::Create(common, &error);
  if (!ctx) {
    std::cerr << "mirrorshot: " << error << "\n";
    return kExitUsage;
  }
  return command->run(common, ctx.get());
}

}  // namespace app
