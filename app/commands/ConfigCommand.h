// The `mirrorshot config` commands: `refresh` runs the SDK's remote configuration update once
// against the data folder and reports what changed; `check` validates game-box (gbcfg) and ad
// (adcfg) configuration documents and reports every fault with its JSON path.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <istream>
#include <optional>
#include <string>
#include <vector>

namespace app {

class AppContext;
class CommandTable;

enum class ConfigKind { GameBox, Advert };

// One finding of the checker. An error means the SDK would refuse the document or stop applying
// it; a warning means it applies, but something in it is skipped or ignored.
struct ConfigFault {
  enum class Severity { Error, Warning };
  Severity severity;
  std::string path;  // JSON path of the value at fault, e.g. $.placeList[1].adList[0].loadSecond
  std::string message;
};

// The kind of a document: "adcfg" or "gbcfg" in the file name decides, else its content (an
// object with "vendorList" or "placeList" is an ad configuration).
ConfigKind GuessConfigKind(const std::filesystem::path& file, const std::string& text);
// Every fault of one document, in document order; of an ad document, then the placements this
// game shows that it lacks (unless `forThisGame` is false: the document's own rules only).
std::vector<ConfigFault> CheckConfigDocument(ConfigKind kind, const std::string& text,
                                             bool forThisGame = true);

// `mirrorshot config check FILE...`: prints the faults of each file; 0 only when every file
// would apply completely (no errors), 1 otherwise.
// "-" reads standard input (`in`). With `asJson`, one JSON object: {"files": [{"file", "kind",
// "errors", "warnings", "applies", "faults": [{"severity", "path", "message"}]} or {"file",
// "error"}], "ok"}. A file that cannot be read makes the exit code 2.
int RunConfigCheck(AppContext& ctx, const std::vector<std::string>& files, bool asJson = false);
int RunConfigCheck(const std::vector<std::string>& files, std::ostream& out, bool asJson, std::istream& in);
int RunConfigCheck(const std::vector<std::string>& files, std::ostream& out);

// `mirrorshot config refresh [--server URL]`: starts the SDK on the installed platform (without
// counting a launch), runs KEMBManager::updateRemoteConfig to its end, prints what changed in
// the stored copies; 0 when every request succeeded and its document was usable, 1 otherwise.
// Waits at most `timeoutSeconds` for both requests, with a progress line every two seconds. With
// `asJson`, one JSON object on `out` (progress on standard error): {"server", "channel",
// "channelAfter", "requests": [{"method", "url", "channel", "status", "networkError", "bytes",
// "error"}], "gbconfig"/"adconfig": {"outcome", "reason", "changes": [...]}, "errors", "ok"}.
// Every document that arrives is checked (KEMBRemoteGate, with the placements this game shows): one
// with an error is refused and the stored copy stays; a stored one keeps the copy it replaced as
// the previous one. `dryRun` fetches and checks, shows what would change, stores nothing.
int RunConfigRefresh(AppContext& ctx, const std::optional<std::string>& server, int timeoutSeconds = 15,
                     bool asJson = false, bool dryRun = false);
int RunConfigRefresh(const std::optional<std::string>& server, std::ostream& out, int timeoutSeconds = 15,
                     bool asJson = false, bool dryRun = false);

// The game-box document a launch uses, by the start-up's channel rule: its text (none when there is
// none), "stored" or "shipped", and why.
struct DocumentInForce {
  std::optional<std::string> text;
  std::string which;
  std::string why;
};
DocumentInForce GameBoxInForce(const std::filesystem::path& dataDir);

// `mirrorshot config status`: for each document, the copy a launch uses (shipped or stored) and
// why (the channel rule of the game-box document), with the stored, previous and shipped copies'
// size, channel and check verdict.
int RunConfigStatus(const std::filesystem::path& dataDir, std::ostream& out, bool json = false);
// `mirrorshot config rollback`: the previous copy of each document is stored again (the stored one
// becomes the previous); 1 when neither document has a previous copy.
int RunConfigRollback(std::ostream& out, std::ostream& err);

// Adds `config` with `refresh`, `check`, `status` and `rollback` to the table.
void RegisterConfigCommands(CommandTable& table);

}  // namespace app
