// The saved mediation report and `mirrorshot ads status`.
#include "app/commands/AdsCommand.h"

#include <fstream>
#include <iostream>
#include <ostream>
#include <sstream>

#include "app/AppContext.h"
#include "app/CommandTable.h"
#include "engine/Log.h"
#include "engine/TextEscape.h"
#include "sdk/KEMBAdStatus.h"

namespace app {

std::filesystem::path AdsStatusFile(const std::filesystem::path& dataDir) {
  return dataDir / "ads-status.txt";
}

bool SaveAdsStatus(const std::filesystem::path& dataDir) {
  const std::filesystem::path file = AdsStatusFile(dataDir);
  const std::filesystem::path part = file.string() + ".part";
  bool written = false;
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out << Kemb::KEMBAdStatus::text();
    out.close();
    written = static_cast<bool>(out);
  }
  std::error_code ec;
  if (written)
    std::filesystem::rename(part, file, ec);  // whole or not at all
  if (written && !ec)
    return true;
  // A full disk leaves no half report behind, and says which file it could not write.
  std::error_code ignored;
  std::filesystem::remove(part, ignored);
  engine::Log::get().error("The ad report " + file.string() + " could not be written" +
                           (ec ? ": " + ec.message() : std::string(" (is the disk full?)")) +
                           "; `mirrorshot ads status` shows the one before");
  return false;
}

int RunAdsStatus(const std::filesystem::path& dataDir, std::ostream& out, std::ostream& err) {
  std::ifstream in(AdsStatusFile(dataDir), std::ios::binary);
  if (!in) {
    err << "mirrorshot: no ad report in " << dataDir.string()
        << " yet: run a game first (for example: mirrorshot play --headless --autoplay --levels 3)\n";
    return 1;
  }
  std::ostringstream text;
  text << in.rdbuf();
  // Unit ids and placement names come from a configuration document: shown, never obeyed.
  out << "Ad mediation of the last play run\n" << engine::EscapeControlsKeepLines(text.str());
  return 0;
}

void RegisterAdsCommands(CommandTable& table) {
  CommandEntry ads;
  ads.words = {"ads"};
  ads.help = "the ad mediation of the last play run";
  table.add(std::move(ads));

  CommandEntry status;
  status.words = {"ads", "status"};
  status.help = "placements, controllers, networks and pacing";
  status.run = [](const CommonOptions&, AppContext* ctx) {
    return RunAdsStatus(ctx->dataDir(), std::cout, std::cerr);
  };
  status.readOnly = true;
  table.add(std::move(status));
}

}  // namespace app
