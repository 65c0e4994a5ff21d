// Command-line parsing shared by every command.
#include "app/CommandLine.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>
#include <iostream>
#include <sstream>

#include "engine/TextEscape.h"

namespace app {

namespace {

// "play, events, ...": the commands under `app`, in the order of the table.
std::string CommandNames(const CLI::App* app) {
  // The empty filter matters: it asks CLI11 for the declared subcommands, while get_subcommands()
  // without an argument gives those named on the parsed line.
  std::string list;
  for (const CLI::App* sub : app->get_subcommands({}))
    list += (list.empty() ? "" : ", ") + sub->get_name();
  return list;
}

}  // namespace

// The root accepts a line with no command, or with one. It takes the common options itself, so
// they also work before a command's name or without one.
CommandLine::CommandLine()
    : root_(
          std::make_unique<CLI::App>("mirrorshot: a puzzle shooter of mirrors and ricochets", "mirrorshot")) {
  root_->require_subcommand(0, 1);
  root_->set_version_flag("--version", std::string("mirrorshot ") + BuildVersion(),
                          "print the version and exit");
  root_->footer(
      "Exit status: 0 success, 1 a check or request failed, 2 bad usage or a missing file.\n"
      "Run `mirrorshot COMMAND --help` for the options of a command.\n");
  addCommonOptions(root_.get());
}

// Defined here because the header only forward-declares CLI::App, and unique_ptr needs the
// complete type to delete it.
CommandLine::~CommandLine() = default;

void CommandLine::addCommonOptions(CLI::App* c) {
  // Each command holds its own copy of the options, bound to the same values: whichever command
  // of the line the option follows takes it.
  c->add_option("--data-dir", common_.dataDir, "folder for progress, analytics and downloads")
      ->group("Common options");
  c->add_option("--assets", common_.assetsDir, "folder of the shipped assets")->group("Common options");
  c->add_option("--log-file", common_.logFile, "append every log line to this file")->group("Common options");
  c->add_option("--lang", common_.lang, "language of the texts: en or zh")
      ->check(CLI::IsMember({"en", "zh"}))
      ->group("Common options");
  c->add_flag("-v,--verbose", common_.verbose, "print information lines on stderr too")
      ->group("Common options");
  c->add_option("--setting", common_.settings, "override a build setting of settings.json (repeatable)")
      ->type_name("KEY=VALUE")
      ->check(CLI::Validator(
          [](std::string& v) {
            // An empty string from a validator means accepted. Only the first '=' counts, and it
            // needs a key before it: "ad_seed=5" and "ca_bundle=" pass, "ad_seed" and "=5" do not.
            const size_t eq = v.find('=');
            return eq == std::string::npos || eq == 0 ? std::string("expected KEY=VALUE") : std::string();
          },
          "KEY=VALUE"))
      ->group("Common options");
}

CLI::App* CommandLine::addCommand(const std::string& name, const std::string& description, CLI::App* parent) {
  // The parent owns the new command, so the returned pointer is good only as long as this
  // CommandLine lives.
  CLI::App* c = (parent ? parent : root_.get())->add_subcommand(name, description);
  addCommonOptions(c);
  return c;
}

// CLI11 reports help, version and errors alike by throwing. All the types caught here derive from
// ParseError, so that handler has to stay last or it would swallow the special cases. Taking
// `args` by value lets the list be reversed and consumed without touching the caller's copy.
std::optional<int> CommandLine::parse(std::vector<std::string> args, std::ostream& out, std::ostream& err) {
  std::reverse(args.begin(), args.end());  // CLI11 takes the arguments last first
  try {
    root_->parse(args);
  } catch (const CLI::CallForHelp&) {
    out << root_->help();  // the help of the command asked: `mirrorshot play --help` shows play's
    return kExitOk;
  } catch (const CLI::CallForAllHelp&) {
    out << root_->help("", CLI::AppFormatMode::All);
    return kExitOk;
  } catch (const CLI::CallForVersion&) {
    out << root_->version() << "\n";
    return kExitOk;
  } catch (const CLI::ExtrasError& e) {
    err << "mirrorshot: " << extrasMessage(e.what()) << "\n"
        << "Run `mirrorshot --help` (or `mirrorshot COMMAND --help`) for the usage.\n";
    return kExitUsage;
  } catch (const CLI::RequiredError& e) {
    // A group named without one of its commands (`mirrorshot config`), or with a word it lacks.
    std::string message = e.what();
    // RequiredError also covers a missing option, which keeps CLI11's own text. For a missing
    // subcommand, extrasMessage("") comes back empty when no word was left over, and that tells a
    // bare group name from a group followed by a wrong word.
    if (message.find("subcommand") != std::string::npos)
      message = extrasMessage("");
    if (message.empty()) {
      std::string words;
      const CLI::App* app = root_.get();
      // Without a filter get_subcommands() holds what the line named, so this walks down to the
      // deepest command reached. After `mirrorshot config`, `words` is "config" and `app` is that
      // group, whose commands are then listed.
      for (auto subs = app->get_subcommands(); !subs.empty(); subs = app->get_subcommands()) {
        app = subs.front();
        words += (words.empty() ? "" : " ") + app->get_name();
      }
      message = (words.empty() ? std::string("name a command") : words + ": name one of its commands") +
                ": " + CommandNames(app);
    }
    err << "mirrorshot: " << message << "\n"
        << "Run `mirrorshot --help` (or `mirrorshot COMMAND --help`) for the usage.\n";
    return kExitUsage;
  } catch (const CLI::ParseError& e) {
    err << "mirrorshot: " << e.what() << "\n"
        << "Run `mirrorshot --help` (or `mirrorshot COMMAND --help`) for the usage.\n";
    return kExitUsage;
  }
  return std::nullopt;
}

namespace {

// The command (root first) whose arguments were left over, and its words; null when none.
const CLI::App* LeftOver(const CLI::App* app, std::string* words) {
  // Children are searched before the command itself, so the deepest holder wins. `inner` is a
  // copy, which leaves `words` unchanged when a branch finds nothing.
  for (const CLI::App* sub : app->get_subcommands()) {
    std::string inner = *words + (words->empty() ? "" : " ") + sub->get_name();
    if (const CLI::App* found = LeftOver(sub, &inner)) {
      *words = inner;
      return found;
    }
  }
  // false keeps the count to this command's own leftovers; counting the subcommands' as well would
  // blame a parent for a child's argument.
  return app->remaining_size(false) > 0 ? app : nullptr;
}

}  // namespace

std::string CommandLine::extrasMessage(const std::string& fallback) const {
  std::string words;
  const CLI::App* app = LeftOver(root_.get(), &words);
  if (!app)
    return fallback;
  // Never empty here, since LeftOver answers only a command with something remaining; front()
  // relies on that.
  const std::vector<std::string> left = app->remaining(false);
  const std::string& first = left.front();
  const std::string where = words.empty() ? "" : words + " ";
  const std::string list = CommandNames(app);
  // A plain word, even an empty one, is taken for a mistyped command only where there are commands
  // to choose from. `mirrorshot config foo` gives: unknown command "config foo"; commands of
  // config: and the list.
  if (!list.empty() && (first.empty() || first[0] != '-')) {
    return "unknown command \"" + engine::EscapeControls(where + first) + "\"; commands" +
           (words.empty() ? "" : " of " + words) + ": " + list;
  }
  std::string all;
  for (const std::string& a : left)
    all += (all.empty() ? "\"" : " \"") + engine::EscapeControls(a) + "\"";
  // The first leftover picks the wording for all of them: `play --foo bar` gives: play: unknown
  // options or arguments "--foo" "bar". A lone "-" counts as an argument, not an option.
  const char* what = first.size() > 1 && first[0] == '-'
                         ? (left.size() > 1 ? "unknown options or arguments " : "unknown option ")
                     : left.size() > 1 ? "unexpected arguments "
                                       : "unexpected argument ";
  return (words.empty() ? "" : words + ": ") + what + all;
}

std::optional<int> CommandLine::parse(int argc, char** argv, std::ostream& out, std::ostream& err) {
  std::vector<std::string> args;
  // Starts at 1 to leave out the program name, which the other overload does not expect.
  for (int i = 1; i < argc; ++i)
    args.emplace_back(argv[i]);
  return parse(std::move(args), out, err);
}

std::string CheckWholeNumber(const std::string& value, long min) {
  long n = 0;
  // from_chars takes no leading space or plus sign and stops at the first character that does not
  // fit. Comparing `end` with the end of the text is what refuses "12abc"; an empty value fails
  // through `ec`.
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
  if (ec == std::errc::result_out_of_range)
    return "'" + value + "' is too large";
  if (ec != std::errc() || end != value.data() + value.size() || n < min)
    return "expected a whole number of " + std::to_string(min) + " or more, got '" + value + "'";
  return {};
}

std::string CheckNumberBetween(const std::string& value, double min, double max) {
  // A stream prints the bounds as "0" and "1", where std::to_string would give "0.000000".
  auto shown = [](double x) {
    std::ostringstream os;
    os << x;
    return os.str();
  };
  double x = 0;
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), x);
  // from_chars also reads "inf" and "nan". NaN compares false with both bounds, so without
  // isfinite it would pass the range check below.
  if (ec != std::errc() || end != value.data() + value.size() || !std::isfinite(x))
    return "expected a number between " + shown(min) + " and " + shown(max) + ", got '" +
           engine::EscapeControls(value) + "'";
  // Both bounds are allowed: for 0 to 1, "0" and "1" pass and "2" is refused.
  if (x < min || x > max)
    return engine::EscapeControls(value) + " is not between " + shown(min) + " and " + shown(max);
  return {};
}

// The options write straight into `play` during the parse, so it must outlive the command. An
// option not given leaves its field as it was.
void AddPlayOptions(CLI::App* c, PlayOptions& play) {
  auto atLeast = [](long min) {
    // `min` is captured by value because the validator runs at parse time, long after this call
    // has returned.
    return CLI::Validator([min](std::string& v) { return CheckWholeNumber(v, min); },
                          min == 1 ? "N>=1" : "N>=" + std::to_string(min));
  };
  c->add_flag("--headless", play.headless,
              "run without a window, on a fixed frame clock (needs --autoplay or --frames)");
  c->add_flag("--autoplay", play.autoplay, "let the built-in player play");
  // The minimum of 1 also keeps the "no limit" value -1 from being typed; leaving the option out
  // is how to ask for it.
  c->add_option("--levels", play.levels, "stop after this many boards won")->check(atLeast(1));
  c->add_option("--frames", play.frames, "stop after this many frames")->check(atLeast(1));
  // The target is an optional, so a fill rate of 0 stays distinct from the option not being given.
  c->add_option("--ad-fill", play.adFill, "fill rate of the simulated ad networks (0 to 1)")
      ->check(CLI::Validator([](std::string& v) { return CheckNumberBetween(v, 0.0, 1.0); }, "0..1"));
  c->add_option("--ad-scenario", play.adScenario,
                "per network fill, latency and failures over the run: a JSON file, or all-fill, "
                "unity-never-fills, slow-network, flaky")
      ->type_name("FILE");
  c->add_option("--seed", play.seed, "seed of the random choices (ads, decorations)")->check(atLeast(0));
  c->add_option("--screenshot", play.screenshot,
                "write a picture of the window at the end (or at --screenshot-frame): PNG for a .png name, "
                "BMP for .bmp");
  // Unlike the two limits above, 0 is accepted here.
  c->add_option("--screenshot-frame", play.screenshotFrame, "frame at which --screenshot is taken")
      ->check(atLeast(0));
  c->add_option("--board", play.board,
                "play this board file only, rebuilt whenever the file changes (on a throw-away data folder "
                "unless --data-dir is given)");
}

}  // namespace app
