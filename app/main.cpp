// mirrorshot: plays the game in a window (or headless), and offers the developer commands of the
// command table (app/commands/Commands.cpp).
#include <csignal>
#include <cstdio>
#include <iostream>

#include "app/CommandLine.h"
#include "app/CommandTable.h"
#include "app/commands/Commands.h"
#include "engine/Log.h"

int main(int argc, char** argv) {
  // Past a file-size limit a write then fails with an error the stores log and survive, instead of
  // the signal ending the game with no word.
  std::signal(SIGXFSZ, SIG_IGN);
  app::CommandLine cl;
  app::CommandTable commands = app::AllCommands();
  commands.install(cl);
  if (auto code = cl.parse(argc, argv, std::cout, std::cerr))
    return *code;
  int code = app::RunChosenCommand(commands, cl);
  // Output that could not be written (a full disk, a closed pipe) must not pass for success.
  std::cout.flush();
  if (!std::cout || std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::cerr << "mirrorshot: cannot write to standard output\n";
    if (code == 0)
      code = 1;
  }
  if (engine::FileSink::WriteFailed() && code == 0)
    code = 1;
  return code;
}
