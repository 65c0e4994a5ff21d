// `mirrorshot analytics`: what is shared with the studio and under which id.
//   analytics status          the player's choice, the install id, queued / sent / set aside /
//                             dropped counts and the last upload outcome
//   analytics consent on|off  stores the player's choice (as the consent panel does)
//   analytics forget          deletes the local events and the upload queue, makes a new install
//                             id and prints the old one (for the studio to delete on its side)
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>

namespace app {

class CommandTable;

// Adds `analytics` and its subcommands to the command table.
void RegisterAnalyticsCommands(CommandTable& table);

// Each answers the exit code: 0, 1 when a file cannot be read or changed. They use the platform's
// preference store (installed by the caller) and the store in `dataDir`.
int RunAnalyticsStatus(const std::filesystem::path& dataDir, std::ostream& out, std::ostream& err);
// Off also takes every waiting event off the upload queue of `dataDir`'s store.
int RunAnalyticsConsent(const std::filesystem::path& dataDir, const std::string& choice, std::ostream& out,
                        std::ostream& err);
int RunAnalyticsForget(const std::filesystem::path& dataDir, std::ostream& out, std::ostream& err);

}  // namespace app
