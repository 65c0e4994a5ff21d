// `mirrorshot config check` and `mirrorshot config refresh`.
//
// The checker walks a whole document and keeps going after a fault, so a studio sees every
// problem at once; the SDK itself stops applying an ad configuration at its first fault. Values
// are converted with the SDK's own JSON helpers, so "converts" means the same here as there.
#include "app/commands/ConfigCommand.h"

#include <CLI/CLI.hpp>

#include <cctype>
#include <chrono>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include "adclients/AdSimulator.h"
#include "app/AppContext.h"
#include "app/CommandLine.h"
#include "app/CommandTable.h"
#include "app/host/DesktopHost.h"
#include "engine/JsonReader.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/TextEscape.h"
#include "engine/TextFile.h"
#include "engine/WebRequest.h"
#include "engine/World.h"
#include "game/AdPlacements.h"
#include "sdk/KEMBConfigSchema.h"
#include "sdk/KEMBHostBridge.h"
#include "sdk/KEMBJson.h"
#include "sdk/KEMBManager.h"
#include "sdk/KEMBUtil.h"

namespace app {

namespace {

using Kemb::KEMBJson;
using nlohmann::json;
using Severity = ConfigFault::Severity;

std::string Child(const std::string& path, const std::string& key) {
  return Kemb::KEMBConfigSchema::childPath(path, key);
}

// The element of an array picked by its "name", the name quoted (and cut when long).
std::string Named(const std::string& path, const std::string& name) {
  return path + "[" +
         json(engine::JsonReader::Truncate(name, 60)).dump(-1, ' ', false, json::error_handler_t::replace) +
         "]";
}

std::string Index(const std::string& path, size_t i) {
  return Kemb::KEMBConfigSchema::indexPath(path, i);
}

std::string Show(const json& v) {
  return engine::JsonReader::Summary(v, 60);
}

std::string Lower(std::string s) {
  for (char& c : s)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string KindName(ConfigKind k) {
  return k == ConfigKind::Advert ? "ad configuration" : "game-box configuration";
}

}  // namespace

ConfigKind GuessConfigKind(const std::filesystem::path& file, const std::string& text) {
  std::string name = Lower(file.filename().string());
  if (name.find("adcfg") != std::string::npos)
    return ConfigKind::Advert;
  if (name.find("gbcfg") != std::string::npos)
    return ConfigKind::GameBox;
  if (auto doc = KEMBJson::tryParseObject(text))
    if (doc->contains("vendorList") || doc->contains("placeList"))
      return ConfigKind::Advert;
  return ConfigKind::GameBox;
}

std::vector<ConfigFault> CheckConfigDocument(ConfigKind kind, const std::string& text, bool forThisGame) {
  // The SDK's own rules (what it reports here is what applying the document does), the networks'
  // id shapes, and the placements this game shows.
  std::vector<ConfigFault> out;
  for (auto& f : Kemb::KEMBConfigSchema::checkText(
           kind == ConfigKind::Advert ? Kemb::KEMBConfigKind::Advert : Kemb::KEMBConfigKind::GameBox, text,
           forThisGame ? game::AdPlacements() : std::vector<Kemb::KEMBRequiredPlacement>{}))
    out.push_back(
        {f.severity == Kemb::KEMBConfigFinding::Severity::Error ? Severity::Error : Severity::Warning,
         std::move(f.path), std::move(f.message)});
  return out;
}

int RunConfigCheck(AppContext&, const std::vector<std::string>& files, bool asJson) {
  return RunConfigCheck(files, std::cout, asJson, std::cin);
}

int RunConfigCheck(const std::vector<std::string>& files, std::ostream& out) {
  return RunConfigCheck(files, out, false, std::cin);
}

int RunConfigCheck(const std::vector<std::string>& files, std::ostream& out, bool asJson, std::istream& in) {
  bool allGood = !files.empty();
  bool missing = false;
  json report = {{"files", json::array()}};
  const std::size_t limit = engine::JsonLimits{}.maxBytes;
  for (const auto& file : files) {
    std::string why;
    std::optional<std::string> read;
    if (file == "-") {  // standard input, bounded like a file
      std::string text(limit + 1, '\0');
      in.read(text.data(), static_cast<std::streamsize>(text.size()));
      text.resize(static_cast<size_t>(in.gcount()));
      if (text.size() > limit)
        why = "standard input is more than the limit of " + std::to_string(limit) + " bytes";
      else
        read = std::string(engine::TextFile::StripBom(text));
    } else {
      read = engine::TextFile::Read(file, limit, &why);
    }
    if (!read) {
      if (asJson)
        report["files"].push_back({{"file", file}, {"error", "cannot read the file: " + why}});
      else
        out << file << ": cannot read the file: " << why << "\n";
      allGood = false;
      std::error_code ec;
      if (file != "-" && !std::filesystem::exists(file, ec))
        missing = true;  // a missing file is bad usage (2); one too large fails the check (1)
      continue;
    }
    std::string text = std::move(*read);
    ConfigKind kind =
        GuessConfigKind(file == "-" ? std::filesystem::path() : std::filesystem::path(file), text);
    auto faults = CheckConfigDocument(kind, text);
    size_t errors = 0, warnings = 0;
    for (const auto& f : faults)
      (f.severity == Severity::Error ? errors : warnings)++;
    if (errors)
      allGood = false;
    if (asJson) {
      json list = json::array();
      for (const auto& f : faults)
        list.push_back({{"severity", f.severity == Severity::Error ? "error" : "warning"},
                        {"path", f.path},
                        {"message", f.message}});
      report["files"].push_back({{"file", file},
                                 {"kind", kind == ConfigKind::Advert ? "adcfg" : "gbcfg"},
                                 {"errors", errors},
                                 {"warnings", warnings},
                                 {"applies", errors == 0},
                                 {"faults", std::move(list)}});
      continue;
    }
    out << file << ": " << KindName(kind) << "\n";
    for (const auto& f : faults)
      out << "  " << (f.severity == Severity::Error ? "error  " : "warning") << " " << f.path << ": "
          << f.message << "\n";
    out << file << ": " << errors << (errors == 1 ? " error, " : " errors, ") << warnings
        << (warnings == 1 ? " warning" : " warnings")
        << (errors ? ": would not apply completely" : ": applies") << "\n";
  }
  if (asJson) {
    report["ok"] = allGood;
    out << report.dump(-1, ' ', false, json::error_handler_t::replace) << "\n";
  }
  return missing ? 2 : allGood ? 0 : 1;
}

// ---------------------------------------------------------------------------------------------
// config refresh

namespace {

std::string Compact(const json& v) {
  return engine::JsonReader::Summary(v, 400);
}

// The value of one field of a URL-encoded form body (none when absent).
std::optional<std::string> FormField(const std::string& body, const std::string& name) {
  size_t start = 0;
  while (start <= body.size()) {
    size_t end = body.find('&', start);
    std::string pair = body.substr(start, end == std::string::npos ? std::string::npos : end - start);
    size_t eq = pair.find('=');
    if (pair.substr(0, eq) == name) {
      std::string value = eq == std::string::npos ? "" : pair.substr(eq + 1);
      for (char& c : value)
        if (c == '+')
          c = ' ';
      int length = 0;
      char* raw = curl_easy_unescape(nullptr, value.data(), static_cast<int>(value.size()), &length);
      if (!raw)
        return value;
      std::string decoded(raw, static_cast<size_t>(length));
      curl_free(raw);
      return decoded;
    }
    if (end == std::string::npos)
      break;
    start = end + 1;
  }
  return std::nullopt;
}

// One line per request the update made: address, channel sent, HTTP status, outcome.
void PrintRequest(std::ostream& realOut, const engine::WebRequest::Record& r) {
  // Addresses, reason phrases and errors come from the server: their controls are shown escaped.
  std::ostringstream out;
  out << "request: " << (r.method == engine::WebRequest::Method::Post ? "POST " : "GET ") << r.url;
  if (auto channel = FormField(r.body, "channel"))
    out << " channel " << json(*channel).dump(-1, ' ', false, json::error_handler_t::replace);
  // Each redirect followed, so the line names the address that really answered.
  for (std::size_t i = 1; i < r.hops.size(); ++i)
    out << " -> redirected to " << engine::JsonReader::Summary(json(r.hops[i]), 300);
  if (r.networkError)
    out << " -> no answer: " << engine::JsonReader::Summary(json(r.error), 300) << "\n";
  else if (r.status >= 400)
    out << " -> HTTP " << r.status << ": failed\n";
  else if (!r.notText.empty())
    out << " -> HTTP " << r.status << ", " << r.bytes << " bytes: " << r.notText << "\n";
  else
    out << " -> HTTP " << r.status << ", " << r.bytes << " bytes\n";
  realOut << engine::EscapeControlsKeepLines(out.str());
}

// Elements of an array by their "name" (vendors, placements), when every one has a distinct name.
std::optional<std::map<std::string, const json*>> ByName(const json& arr) {
  std::map<std::string, const json*> out;
  for (const auto& e : arr) {
    auto n = e.is_object() ? e.find("name") : e.end();
    if (!e.is_object() || n == e.end() || !n->is_string() || !out.emplace(n->get<std::string>(), &e).second)
      return std::nullopt;
  }
  return out;
}

// One line per added (+), removed (-) or changed (~) value, placements and vendors matched by name.
void Diff(std::ostream& out, const std::string& path, const json& a, const json& b, int& budget) {
  auto line = [&](const std::string& text) {
    if (budget-- > 0)
      out << "  " << engine::EscapeControls(text) << "\n";
    else if (budget == -1)
      out << "  ...\n";
  };
  if (a.is_object() && b.is_object()) {
    for (const auto& [key, value] : b.items()) {
      auto it = a.find(key);
      if (it == a.end())
        line("+ " + Child(path, key) + ": " + Compact(value));
      else if (*it != value)
        Diff(out, Child(path, key), *it, value, budget);
    }
    for (const auto& [key, value] : a.items())
      if (!b.contains(key))
        line("- " + Child(path, key) + ": " + Compact(value));
    return;
  }
  if (a.is_array() && b.is_array()) {
    auto na = ByName(a), nb = ByName(b);
    if (na && nb) {
      for (const auto& [name, value] : *nb) {
        std::string p = Named(path, name);
        auto it = na->find(name);
        if (it == na->end())
          line("+ " + p + ": " + Compact(*value));
        else if (*it->second != *value)
          Diff(out, p, *it->second, *value, budget);
      }
      for (const auto& [name, value] : *na)
        if (!nb->count(name))
          line("- " + Named(path, name) + ": " + Compact(*value));
      return;
    }
    // Element by element: changes in place, then what was added at the end or removed from it.
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i)
      if (a[i] != b[i])
        Diff(out, Index(path, i), a[i], b[i], budget);
    for (size_t i = common; i < b.size(); ++i)
      line("+ " + Index(path, i) + ": " + Compact(b[i]));
    for (size_t i = common; i < a.size(); ++i)
      line("- " + Index(path, i) + ": " + Compact(a[i]));
    return;
  }
  line("~ " + path + ": " + Compact(a) + " -> " + Compact(b));
}

// What changed from the document in use before to the one stored now.
void PrintChange(std::ostream& out, const char* title, const std::optional<std::string>& before,
                 const std::optional<std::string>& storedBefore,
                 const std::optional<std::string>& storedAfter, const std::optional<std::string>& failure,
                 json& report) {
  report = {{"changes", json::array()}};
  if (storedAfter == storedBefore) {
    // "not changed" only when a document arrived and matched; a failed request says so instead.
    if (failure) {
      out << title << ": not fetched (" << engine::EscapeControls(*failure)
          << "); the stored copy stays as it was\n";
      report["outcome"] = "not fetched";
      report["reason"] = *failure;
    } else {
      out << title << ": not changed\n";
      report["outcome"] = "not changed";
    }
    return;
  }
  out << title << ": updated and stored\n";
  report["outcome"] = "updated and stored";
  auto oldDoc = before ? KEMBJson::tryParseObject(*before) : std::nullopt;
  auto newDoc = storedAfter ? KEMBJson::tryParseObject(*storedAfter) : std::nullopt;
  if (!newDoc)
    return;
  int budget = 40;
  std::ostringstream lines;
  Diff(lines, "$", oldDoc ? *oldDoc : json::object(), *newDoc, budget);
  out << lines.str();
  std::istringstream split(lines.str());
  for (std::string line; std::getline(split, line);)
    report["changes"].push_back(line.size() > 2 ? line.substr(2) : line);
}

}  // namespace

int RunConfigRefresh(AppContext&, const std::optional<std::string>& server, int timeoutSeconds, bool asJson) {
  return RunConfigRefresh(server, std::cout, timeoutSeconds, asJson);
}

int RunConfigRefresh(const std::optional<std::string>& server, std::ostream& realOut, int timeoutSeconds,
                     bool asJson) {
  // With --json the text report is built but not shown; progress goes to standard error.
  std::ostringstream hidden;
  std::ostream& out = asJson ? hidden : realOut;
  std::ostream& progress = asJson ? std::cerr : realOut;
  using Kemb::KEMBManager;
  using Kemb::KEMBUtil;
  engine::Platform& platform = engine::Platform::get();
  if (server)
    platform.settings().set("config_server", *server);
  const std::string base = platform.settings().get("config_server");
  if (base.empty()) {
    const char* why = "no configuration server: set \"config_server\" in settings.json or pass --server URL";
    if (asJson)
      realOut << json{{"ok", false}, {"errors", {why}}}.dump() << "\n";
    else
      out << "config refresh: " << why << "\n";
    return 1;
  }

  // The SDK needs a host to tell about a new game-box configuration.
  std::shared_ptr<DesktopHost> host;
  if (!Kemb::KEMBHostBridge::host()) {
    host = std::make_shared<DesktopHost>(platform.app().dataDir());
    Kemb::KEMBHostBridge::setHost(host);
  }
  engine::adclients::AdSimulator::configure(
      engine::adclients::AdSimSettings::FromSettings(platform.settings()));

  // Start the SDK as a launch does, except that a refresh is not a launch of the game.
  const int32_t runCount = KEMBUtil::getPreferenceInt(KEMBUtil::PREFERENCE_TAG_APPRUNCOUNT);
  if (!KEMBManager::state().m_ifInit) {
    KEMBManager::init();
    if (runCount < 0)
      KEMBUtil::delPreference(KEMBUtil::PREFERENCE_TAG_APPRUNCOUNT);
    else
      KEMBUtil::setPreferenceInt(KEMBUtil::PREFERENCE_TAG_APPRUNCOUNT, runCount);
  }
  const std::optional<std::string> gbStored =
      KEMBUtil::getPreferenceString(KEMBUtil::PREFERENCE_TAG_GBCONFIG);
  const std::optional<std::string> adStored =
      KEMBUtil::getPreferenceString(KEMBUtil::PREFERENCE_TAG_ADCONFIG);
  const std::optional<std::string> gbInUse =
      KEMBManager::state().m_gbcfgJson ? std::optional<std::string>(KEMBManager::state().m_gbcfgJson->dump())
                                       : std::nullopt;
  const std::optional<std::string> adInUse = KEMBUtil::isNullorEmptyString(adStored)
                                                 ? KEMBUtil::getStringFromStreamingAssets("adcfg.json")
                                                 : adStored;
  const std::string channelBefore(KEMBUtil::orEmpty(KEMBManager::state().m_channel));
  out << "config refresh: " << base << " channel " << Show(json(channelBefore)) << "\n";

  auto sink = std::make_shared<engine::MemorySink>();
  engine::Log::get().addSink(sink);
  std::vector<engine::WebRequest::Record> requests;
  engine::WebRequest::SetObserver(
      [&requests](const engine::WebRequest::Record& r) { requests.push_back(r); });
  bool finished = false;
  {
    engine::World world;
    world.setDispatcher(&platform.dispatcher());
    world.StartCoroutine(KEMBManager::updateRemoteConfig());
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::seconds(timeoutSeconds);
    auto nextProgress = start + std::chrono::seconds(2);
    while (world.routineCount() > 0 && std::chrono::steady_clock::now() < deadline) {
      world.Step(0.02f);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      if (std::chrono::steady_clock::now() >= nextProgress) {
        const auto waited = std::chrono::duration_cast<std::chrono::seconds>(nextProgress - start).count();
        progress << "config refresh: waiting for " << base << " (" << waited << " s of " << timeoutSeconds
                 << " s)\n"
                 << std::flush;
        nextProgress += std::chrono::seconds(2);
      }
    }
    finished = world.routineCount() == 0;
  }  // a request still running is aborted here
  engine::WebRequest::SetObserver(nullptr);
  platform.dispatcher().runPending();  // records of transfers that ended in the last frame
  engine::Log::get().removeSink(sink);

  for (const auto& r : requests)
    PrintRequest(out, r);
  const std::string channelAfter(KEMBUtil::orEmpty(KEMBManager::state().m_channel));
  if (channelAfter != channelBefore)
    out << "config refresh: the new game-box configuration switches the channel from "
        << Show(json(channelBefore)) << " to " << Show(json(channelAfter))
        << " (a launch uses a stored copy only while its channel equals the shipped one's)\n";

  // Which request failed, from the SDK's own error lines (each manager names itself).
  auto failureOf = [&](std::string_view who) -> std::optional<std::string> {
    if (!finished)
      return "no answer within " + std::to_string(timeoutSeconds) + " s";
    for (const auto& e : sink->entries())
      if (e.level == engine::LogLevel::Error && e.line.rfind("KEMBMSG " + std::string(who), 0) == 0)
        return "request failed: see the error below";
    return std::nullopt;
  };
  json gbReport, adReport;
  PrintChange(out, "game-box configuration (gbconfig)", gbInUse, gbStored,
              KEMBUtil::getPreferenceString(KEMBUtil::PREFERENCE_TAG_GBCONFIG), failureOf("KEMBManager"),
              gbReport);
  PrintChange(out, "ad configuration (adconfig)", adInUse, adStored,
              KEMBUtil::getPreferenceString(KEMBUtil::PREFERENCE_TAG_ADCONFIG), failureOf("AdvertManager"),
              adReport);
  json errorList = json::array();
  for (const auto& e : sink->entries())
    if (e.level == engine::LogLevel::Error) {
      out << "error: " << engine::EscapeControls(e.line) << "\n";
      errorList.push_back(engine::JsonReader::Truncate(e.line, 1000));
    }
  if (!finished) {
    const std::string line = "no answer within " + std::to_string(timeoutSeconds) + " s (--timeout SECONDS)";
    out << "error: " << line << "\n";
    errorList.push_back(line);
  }
  const size_t errors = errorList.size();
  out << "config refresh: " << (errors ? "failed" : "done") << "\n";
  if (asJson) {
    json requestList = json::array();
    for (const auto& r : requests) {
      json item = {{"method", r.method == engine::WebRequest::Method::Post ? "POST" : "GET"},
                   {"url", r.url},
                   {"status", r.status},
                   {"networkError", r.networkError},
                   {"bytes", r.bytes},
                   {"hops", r.hops}};
      if (!r.notText.empty())
        item["notText"] = r.notText;
      if (auto channel = FormField(r.body, "channel"))
        item["channel"] = *channel;
      if (!r.error.empty())
        item["error"] = r.error;
      requestList.push_back(std::move(item));
    }
    json report = {{"server", base},          {"channel", channelBefore}, {"channelAfter", channelAfter},
                   {"requests", requestList}, {"gbconfig", gbReport},     {"adconfig", adReport},
                   {"errors", errorList},     {"ok", errors == 0}};
    realOut << report.dump(-1, ' ', false, json::error_handler_t::replace) << "\n";
  }

  engine::adclients::AdSimulator::instance().reset();
  if (host) {
    Kemb::KEMBHostBridge::setHost(nullptr);
    host.reset();
  }
  return errors ? 1 : 0;
}

void RegisterConfigCommands(CommandTable& table) {
  CommandEntry config;
  config.words = {"config"};
  config.help = "remote configuration tools";
  table.add(std::move(config));

  struct RefreshOptions {
    std::optional<std::string> server;
    long timeout = 15;
    bool json = false;
  };
  auto refresh = std::make_shared<RefreshOptions>();
  CommandEntry refreshCmd;
  refreshCmd.words = {"config", "refresh"};
  refreshCmd.help = "run the remote configuration update once";
  refreshCmd.addOptions = [refresh](CLI::App& c) {
    c.add_option("--server", refresh->server, "configuration server base address");
    c.add_flag("--json", refresh->json, "the report as one JSON object (progress on stderr)");
    c.add_option("--timeout", refresh->timeout, "seconds to wait for the server's answers (default 15)")
        ->check(CLI::Validator([](std::string& v) { return CheckWholeNumber(v, 1); }, "SECONDS>=1"))
        ->check(CLI::Range(1L, 3600L));
  };
  refreshCmd.run = [refresh](const CommonOptions&, AppContext* ctx) {
    return RunConfigRefresh(*ctx, refresh->server, static_cast<int>(refresh->timeout), refresh->json);
  };
  table.add(std::move(refreshCmd));

  struct CheckOptions {
    std::vector<std::string> files;
    bool json = false;
  };
  auto check = std::make_shared<CheckOptions>();
  CommandEntry checkCmd;
  checkCmd.words = {"config", "check"};
  checkCmd.help = "validate configuration documents";
  checkCmd.addOptions = [check](CLI::App& c) {
    c.add_option("FILE", check->files, "gbcfg or adcfg documents (- reads standard input)")->required();
    c.add_flag("--json", check->json, "the faults as one JSON object");
  };
  checkCmd.run = [check](const CommonOptions&, AppContext* ctx) {
    return RunConfigCheck(*ctx, check->files, check->json);
  };
  checkCmd.readOnly = true;
  table.add(std::move(checkCmd));
}

}  // namespace app
