// Bash completion generated from the command table.
#include "app/commands/CompletionCommand.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "app/CommandLine.h"
#include "app/CommandTable.h"
#include "app/commands/Commands.h"

namespace app {

namespace {

// Commands whose words name board files (and folders of them).
const std::set<std::string> kBoardCommands = {"solve", "board check", "board show"};
// Options whose value is a board file, a folder, or some file; the others take a value with
// nothing to offer (a number, an address), and flags take none.
const std::set<std::string> kBoardOptions = {"--board"};
// An option that takes a value but is in none of the three sets, and is not --lang, completes to
// nothing. A new option for a path has to be added to one of them by hand.
const std::set<std::string> kFolderOptions = {"--data-dir", "--assets"};
const std::set<std::string> kFileOptions = {"--log-file", "--png", "--html", "--adcfg", "--screenshot"};

struct Command {
  std::string words;  // "" for the root
  std::vector<std::string> subcommands;
  std::vector<std::string> options;
};

// Visits the tree depth first and adds a command before its subcommands, so the root comes first
// with empty words. The words grow on the way down: below `board`, the child `check` becomes
// "board check", the form kBoardCommands uses. takesValue is one map for the whole program, so a
// name shared by two commands has one entry, set by the one visited last.
void Walk(const CLI::App& app, const std::string& words, std::vector<Command>& out,
          std::map<std::string, bool>& takesValue) {
  Command c;
  c.words = words;
  for (const CLI::Option* o : app.get_options()) {
    if (o->get_positional())
      continue;
    for (const std::string& n : o->get_lnames()) {
      c.options.push_back("--" + n);
      // A flag expects no items and maps to false; true makes the script skip the word after the
      // option.
      takesValue["--" + n] = o->get_items_expected_min() > 0;
    }
    for (const std::string& n : o->get_snames()) {
      c.options.push_back("-" + n);
      takesValue["-" + n] = o->get_items_expected_min() > 0;
    }
  }
  std::vector<std::pair<std::string, const CLI::App*>> subs;
  // Without a filter CLI11 returns just the subcommands that were parsed, and nothing has been
  // parsed here. The filter accepting each one gives the full list.
  for (const CLI::App* s : app.get_subcommands([](const CLI::App*) { return true; })) {
    c.subcommands.push_back(s->get_name());
    subs.emplace_back(s->get_name(), s);
  }
  out.push_back(c);
  for (const auto& [name, s] : subs)
    Walk(*s, words.empty() ? name : words + " " + name, out, takesValue);
}

std::string Join(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& x : v)
    s += (s.empty() ? "" : " ") + x;
  return s;
}

// Builds a bash case pattern: "--html" and "--png" become --html|--png. An empty set gives an
// empty string, which bash does not accept as a pattern.
std::string Alternatives(const std::set<std::string>& names) {
  std::string s;
  for (const auto& n : names)
    s += (s.empty() ? "" : "|") + n;
  return s;
}

}  // namespace

std::string BashCompletion(const CommandTable& source) {
  CommandTable table = source;
  CommandLine cl;
  table.install(cl);
  std::vector<Command> commands;
  std::map<std::string, bool> takesValue;
  Walk(cl.root(), "", commands, takesValue);

  std::ostringstream out;
  // The script replays the words before the cursor to find the command, then checks whether the
  // previous word is an option waiting for its value, then offers options after a dash, and
  // otherwise subcommands and board files.
  out << "# bash completion of mirrorshot, generated from its command table by `mirrorshot completion`.\n"
         "_mirrorshot_boards() {\n"
         "  local IFS=$'\\n'\n"
         "  COMPREPLY+=($(compgen -f -X '!*.json' -- \"$cur\") $(compgen -d -S / -- \"$cur\"))\n"
         "}\n"
         "_mirrorshot() {\n"
         "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} cmd= w i skip=\n"
         "  COMPREPLY=()\n"
         "  # The command named so far (words that are not options or their values).\n"
         "  for ((i = 1; i < COMP_CWORD; i++)); do\n"
         "    w=${COMP_WORDS[i]}\n"
         "    if [[ -n $skip ]]; then skip=; continue; fi\n"
         "    case $w in\n";
  std::set<std::string> valued;
  for (const auto& [name, v] : takesValue)
    if (v)
      valued.insert(name);
  out << "      " << Alternatives(valued) << ") skip=1; continue ;;\n"
      << "      -*) continue ;;\n"
         "    esac\n"
         "    case \"${cmd:+$cmd }$w\" in\n";
  // Quoted because a pattern with a space has to be one word. The script adds a word to $cmd only
  // if the result is a known path, so a file name after `board check` leaves $cmd alone.
  std::set<std::string> paths;
  for (const Command& c : commands)
    if (!c.words.empty())
      paths.insert("\"" + c.words + "\"");
  out << "      " << Alternatives(paths) << ") cmd=\"${cmd:+$cmd }$w\" ;;\n"
      << "    esac\n"
         "  done\n"
         "  case $prev in\n"
         "    "
      << Alternatives(kBoardOptions) << ") _mirrorshot_boards; return ;;\n"
      << "    " << Alternatives(kFolderOptions) << ") COMPREPLY=($(compgen -d -- \"$cur\")); return ;;\n"
      << "    " << Alternatives(kFileOptions) << ") COMPREPLY=($(compgen -f -- \"$cur\")); return ;;\n"
      << "    --lang) COMPREPLY=($(compgen -W \"en zh\" -- \"$cur\")); return ;;\n";
  std::set<std::string> plainValued;
  for (const auto& n : valued)
    if (!kBoardOptions.count(n) && !kFolderOptions.count(n) && !kFileOptions.count(n) && n != "--lang")
      plainValued.insert(n);
  // Returning early keeps subcommands from being offered where a number or an address is due.
  if (!plainValued.empty())
    out << "    " << Alternatives(plainValued) << ") return ;;\n";
  out << "  esac\n"
         "  local subs= opts=\n"
         "  case $cmd in\n";
  for (const Command& c : commands)
    out << "    \"" << c.words << "\") subs=\"" << Join(c.subcommands) << "\"; opts=\"" << Join(c.options)
        << "\" ;;\n";
  out << "  esac\n"
         "  if [[ $cur == -* ]]; then\n"
         "    COMPREPLY=($(compgen -W \"$opts\" -- \"$cur\"))\n"
         "    return\n"
         "  fi\n"
         "  COMPREPLY=($(compgen -W \"$subs\" -- \"$cur\"))\n"
         "  case $cmd in\n"
         "    ";
  std::set<std::string> boardPaths;
  for (const auto& b : kBoardCommands)
    boardPaths.insert("\"" + b + "\"");
  out << Alternatives(boardPaths) << ") _mirrorshot_boards ;;\n"
      << "  esac\n"
         "}\n"
         "complete -o filenames -F _mirrorshot mirrorshot\n";
  return out.str();
}

void RegisterCompletionCommand(CommandTable& table) {
  CommandEntry entry;
  entry.words = {"completion"};
  entry.help = "print the bash completion of the command line (installed with the program)";
  // Builds a new table when run instead of capturing `table`: that one is a local of AllCommands
  // while it is being filled, so a reference kept here could outlive it.
  entry.run = [](const CommonOptions&, AppContext*) {
    std::cout << BashCompletion(AllCommands());
    return kExitOk;
  };
  entry.setsUpItself = true;
  entry.readOnly = true;
  table.add(std::move(entry));
}

}  // namespace app
