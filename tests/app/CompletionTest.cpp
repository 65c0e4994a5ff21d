// The bash completion the program generates from its command table, tried in an interactive bash
// as a user's shell runs it: commands and subcommands, each command's options, board files for
// --board, board and solve, folders for --data-dir, the languages for --lang.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/RunProgram.h"
#include "tests/support/TestPlatform.h"

namespace {

namespace fs = std::filesystem;

struct CompletionCase {
  const char* name;
  const char* line;      // what was typed; a trailing space starts a new word
  const char* expected;  // the candidates bash offers, sorted, one space between
};

void PrintTo(const CompletionCase& c, std::ostream* os) {
  *os << c.name << " \"" << c.line << "\"";
}

class Completion : public ::testing::TestWithParam<CompletionCase> {
 protected:
  static void SetUpTestSuite() {
    dir_ = new testsupport::TempDir();
    const auto script = testsupport::RunProgram(MS_MIRRORSHOT_EXE, {"completion"});
    ASSERT_EQ(script.exitCode, 0) << script.err;
    std::ofstream(dir_->path() / "mirrorshot.bash") << script.out;
    fs::create_directories(dir_->path() / "work/boards");
    for (const char* f :
         {"work/boards/a.json", "work/boards/notes.txt", "work/level.json", "work/readme.txt"})
      std::ofstream(dir_->path() / f) << "{}";
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static testsupport::TempDir* dir_;
};
testsupport::TempDir* Completion::dir_ = nullptr;

TEST_P(Completion, OffersWhatTheCommandTableHas) {
  const CompletionCase& c = GetParam();
  const std::string script = (dir_->path() / "mirrorshot.bash").string();
  // The completion function runs as bash calls it for a key press: COMP_WORDS and COMP_CWORD set.
  const std::string program = "source '" + script +
                              "'\n"
                              "read -ra COMP_WORDS <<< \"$LINE\"\n"
                              "[[ $LINE == *' ' ]] && COMP_WORDS+=('')\n"
                              "COMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n"
                              "_mirrorshot\n"
                              "printf '%s\\n' \"${COMPREPLY[@]}\" | sort | paste -sd ' '\n"
                              "complete -p mirrorshot >&2\n";
  const auto r = testsupport::RunProgram("/bin/bash", {"--norc", "--noprofile", "-i", "-c", program},
                                         {{"LINE", c.line}}, dir_->path() / "work");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::string got = r.out;
  while (!got.empty() && got.back() == '\n')
    got.pop_back();
  EXPECT_EQ(got, c.expected);
  EXPECT_NE(r.err.find("complete -o filenames -F _mirrorshot mirrorshot"), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, Completion,
    ::testing::Values(
        CompletionCase{"Commands", "mirrorshot ", "ads analytics board completion config events play solve"},
        CompletionCase{"APrefix", "mirrorshot bo", "board"},
        CompletionCase{"Subcommands", "mirrorshot config ", "check refresh rollback status"},
        CompletionCase{"AfterCommonOptions", "mirrorshot --data-dir /tmp an", "analytics"},
        CompletionCase{"OptionsOfACommand", "mirrorshot config refresh --",
                       "--assets --data-dir --dry-run --help --json --lang --log-file --server --setting "
                       "--timeout --verbose"},
        CompletionCase{"BoardFilesForBoardShow", "mirrorshot board show ", "boards/ level.json"},
        CompletionCase{"BoardFilesForSolveInAFolder", "mirrorshot solve boards/", "boards/a.json"},
        CompletionCase{"BoardFilesForTheBoardOption", "mirrorshot --board ", "boards/ level.json"},
        CompletionCase{"FoldersForTheDataFolder", "mirrorshot play --data-dir ", "boards"},
        CompletionCase{"Languages", "mirrorshot --lang ", "en zh"},
        CompletionCase{"NothingToOfferForANumber", "mirrorshot play --levels ", ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
