// The command table: the entry a line chooses, the flags main sets from it, and a table whose
// order is wrong refused at start-up.
#include <gtest/gtest.h>

#include <ostream>
#include <sstream>

#include "app/CommandLine.h"
#include "app/CommandTable.h"
#include "app/commands/Commands.h"

namespace {

// Runs argument lists through the full command table and checks which entry comes out, then tries
// two that must be refused. The order of calls is fixed: a table is installed into a CommandLine,
// that CommandLine parses the arguments, and the same table is then asked for its chosen entry. A
// ChoiceCase holds the arguments together with the words and two flags expected of that entry.
struct ChoiceCase {
  std::vector<std::string> args;
  std::vector<std::string> words;  // of the chosen entry
  bool readOnly;
  bool logsInDataDir;
};

std::ostream& operator<<(std::ostream& os, const ChoiceCase& c) {
  os << "mirrorshot";
  for (const auto& a : c.args)
    os << " " << a;
  return os;
}

// A space goes in only once the string has content, so {"board", "check"} gives "board check" and
// a failed comparison prints the command as it is typed.
std::string Joined(const std::vector<std::string>& words) {
  std::string s;
  for (const auto& w : words)
    s += (s.empty() ? "" : " ") + w;
  return s;
}

TEST(CommandTable, TheLineChoosesTheDeepestNamedCommandAndPlayWhenNoneIsNamed) {
  const ChoiceCase cases[] = {
      {{}, {"play"}, false, true},
      {{"--headless", "--frames", "2"}, {"play"}, false, true},
      {{"play", "--headless", "--frames", "2"}, {"play"}, false, true},
      {{"events", "--json"}, {"events"}, true, false},
      {{"events", "report"}, {"events", "report"}, true, false},
      {{"solve"}, {"solve"}, true, false},
      {{"board", "check", "x.json"}, {"board", "check"}, true, false},
      {{"board", "show", "x.json", "--png", "x.png"}, {"board", "show"}, true, false},
      {{"config", "refresh"}, {"config", "refresh"}, false, false},
      {{"config", "check", "x.json"}, {"config", "check"}, true, false},
      {{"ads", "status"}, {"ads", "status"}, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c));
    // A new CommandLine and table for each case, so that no choice is carried over from the case
    // before.
    app::CommandLine cl;
    app::CommandTable table = app::AllCommands();
    table.install(cl);
    std::ostringstream out, err;
    // parse returns an optional exit code; an empty one means the program should go on, and only
    // then is the chosen entry looked at.
    ASSERT_FALSE(cl.parse(c.args, out, err).has_value()) << err.str();
    const app::CommandEntry* chosen = table.chosen();
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(Joined(chosen->words), Joined(c.words));
    EXPECT_EQ(chosen->readOnly, c.readOnly);
    EXPECT_EQ(chosen->logsInDataDir, c.logsInDataDir);
  }
}

TEST(CommandTable, AGroupNeedsASubcommandAndASubcommandItsParentFirst) {
  {
    app::CommandLine cl;
    app::CommandTable table = app::AllCommands();
    table.install(cl);
    std::ostringstream out, err;
    EXPECT_EQ(cl.parse({"config"}, out, err), app::kExitUsage);
  }
  app::CommandLine cl;
  app::CommandTable table;
  app::CommandEntry orphan;
  // No entry with the words {"nothere"} is added, so this one has no parent to hang from.
  orphan.words = {"nothere", "child"};
  orphan.run = [](const app::CommonOptions&, app::AppContext*) { return 0; };
  table.add(orphan);
  // add has already accepted the orphan; the throw must come from install.
  EXPECT_THROW(table.install(cl), std::logic_error);
}

}  // namespace
