// Runs a program as a user would from a shell, with its output captured.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct ProgramResult {
  int exitCode = -1;  // -1 when it did not exit normally (signal) or could not start
  std::string out;    // standard output
  std::string err;    // standard error
};

// Runs `exe` with `args` and this process's environment, changed by `env` (a none value unsets
// the variable), in `workDir` when given. Standard input is empty.
ProgramResult RunProgram(const std::filesystem::path& exe, const std::vector<std::string>& args,
                         const std::map<std::string, std::optional<std::string>>& env = {},
                         const std::optional<std::filesystem::path>& workDir = std::nullopt);

}  // namespace testsupport
