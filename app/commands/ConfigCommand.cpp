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
#include "app/report/StoredAdDocument.h"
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
#include "sdk/KEMBRemoteGate.h"
#include "sdk/KEMBUtil.h"

namespace app {

namespace {

using Kemb::KEMBJson;
using nlohmann::json;
using Severity = ConfigFault::Severity;

// Child and index paths come from the SDK's schema code, so a path printed by Diff is built the
// same way as the SDK builds its own.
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

// std::tolower is undefined for negative values other than EOF, and bytes of a UTF-8 name are
// negative where char is signed, hence the cast to unsigned char first.
std::string Lower(std::string s) {
  for (char& c : s)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string KindName(ConfigKind k) {
  return k == ConfigKind::Advert ? "ad configuration" : "game-box configuration";
}

}  // namespace

// The file name decides before the content does: "My_ADCFG.json" is an ad configuration whatever
// it holds. Only a name with neither marker leads to a look at the top-level keys, and text that
// does not parse as an object ends up as a game-box configuration, so the checker still gets a
// kind to report against.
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

// Translates the SDK's findings one by one into ConfigFault, keeping their order. With forThisGame
// false the list of required placements is empty, so a document is judged by the general rules and
// not for placements this game needs.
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

// The overload that does the work; the two above fill in the streams. Each file is read, its kind
// guessed, its text checked and the result written as text or added to the JSON report. A file
// that cannot be read does not stop the loop, so the remaining ones are still checked.
int RunConfigCheck(const std::vector<std::string>& files, std::ostream& out, bool asJson, std::istream& in) {
  // An empty list is not a success: with no file to check the result is 1.
  bool allGood = !files.empty();
  bool missing = false;
  json report = {{"files", json::array()}};
  const std::size_t limit = engine::JsonLimits{}.maxBytes;
  for (const auto& file : files) {
    std::string why;
    std::optional<std::string> read;
    if (file == "-") {  // standard input, bounded like a file
      // Asks for one byte more than the limit, which tells input of exactly the limit (accepted)
      // from longer input (refused) without reading the rest of it. The end of input before that
      // is normal; gcount gives the bytes that really came.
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
      // The error_code overload of exists does not throw, so a path that cannot be examined counts
      // as not existing.
      std::error_code ec;
      if (file != "-" && !std::filesystem::exists(file, ec))
        missing = true;  // a missing file is bad usage (2); one too large fails the check (1)
      continue;
    }
    std::string text = std::move(*read);
    // Standard input has no name, so an empty path is passed and the content alone decides the
    // kind.
    ConfigKind kind =
        GuessConfigKind(file == "-" ? std::filesystem::path() : std::filesystem::path(file), text);
    auto faults = CheckConfigDocument(kind, text);
    size_t errors = 0, warnings = 0;
    for (const auto& f : faults)
      (f.severity == Severity::Error ? errors : warnings)++;
    // Warnings are counted and shown but leave the result at 0; a single error makes it 1.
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
    // Paths and messages may quote bytes from the document that are not valid UTF-8. The default
    // handler of dump throws on those; this one writes a replacement character.
    out << report.dump(-1, ' ', false, json::error_handler_t::replace) << "\n";
  }
  // A missing file outweighs everything else: one missing and one with errors gives 2, not 1.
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
  // Walks the pairs between ampersands and returns the first whose name matches. In
  // "a=1&channel=x" the second round starts at 4, after the ampersand, and yields "x". The
  // condition allows start to equal the size, so an empty body or a trailing ampersand gives one
  // last empty pair and then ends. Names are compared as they stand in the body, without decoding.
  size_t start = 0;
  while (start <= body.size()) {
    size_t end = body.find('&', start);
    std::string pair = body.substr(start, end == std::string::npos ? std::string::npos : end - start);
    size_t eq = pair.find('=');
    // For a pair without "=", eq is npos and substr takes the whole pair as the name; its value is
    // then the empty string, which differs from an absent field.
    if (pair.substr(0, eq) == name) {
      std::string value = eq == std::string::npos ? "" : pair.substr(eq + 1);
      // The plus signs have to become spaces before the percent decoding. For "a%2Bb+c" this gives
      // "a%2Bb c" and then "a+b c"; the other way round the decoded plus would turn into a space
      // as well.
      for (char& c : value)
        if (c == '+')
          c = ' ';
      int length = 0;
      char* raw = curl_easy_unescape(nullptr, value.data(), static_cast<int>(value.size()), &length);
      if (!raw)
        return value;
      // The length comes from curl because a decoded %00 would end a C string early. The buffer
      // belongs to curl and is released with curl_free once it has been copied.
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
  // The line is put together first and escaped in one go, so each part from the server is covered.
  // The variant that keeps line breaks is needed for the newline at the end.
  realOut << engine::EscapeControlsKeepLines(out.str());
}

// The key an array element is matched by: its "name" (vendors, placements), else its "source" and
// "adid" (ad entries, shown as "Admob ca-app-pub-..."); none when it has neither.
std::optional<std::string> KeyOf(const json& e) {
  // The name wins over source and adid when an element has both. An adid may be a string or a
  // number: source "Admob" with the number 12 gives the key "Admob 12", the same as with the
  // string "12".
  if (!e.is_object())
    return std::nullopt;
  auto n = e.find("name");
  if (n != e.end() && n->is_string())
    return n->get<std::string>();
  auto s = e.find("source"), a = e.find("adid");
  if (s != e.end() && s->is_string() && a != e.end() && (a->is_string() || a->is_number()))
    return s->get<std::string>() + " " + (a->is_string() ? a->get<std::string>() : a->dump());
  return std::nullopt;
}

// Elements of an array by their key, when every one has a distinct key.
std::optional<std::map<std::string, const json*>> ByName(const json& arr) {
  std::map<std::string, const json*> out;
  for (const auto& e : arr) {
    const auto key = KeyOf(e);
    // One element without a key, or two with the same key, rules out matching by key for the whole
    // array, as a map would silently drop an element. The pointers refer into `arr`, which has to
    // outlive the map.
    if (!key || !out.emplace(*key, &e).second)
      return std::nullopt;
  }
  return out;
}

// One line per added (+), removed (-) or changed (~) value; placements and vendors matched by
// name, ad entries by source and unit id, so removing the first of them is one line, not a cascade.
void Diff(std::ostream& out, const std::string& path, const json& a, const json& b, int& budget) {
  // The budget is shared by the whole recursion. Starting at 40, forty lines are printed; the next
  // call takes it from 0 to -1 and prints the dots, and later calls go below -1 and print nothing.
  auto line = [&](const std::string& text) {
    if (budget-- > 0)
      out << "  " << engine::EscapeControls(text) << "\n";
    else if (budget == -1)
      out << "  ...\n";
  };
  // The new object is walked first for added and changed keys, then the old one for keys that are
  // gone. Only values that differ are entered, so an unchanged branch costs one comparison and
  // prints nothing.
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
    // Both arrays need distinct keys to be matched by key. An empty array gives an empty map, so
    // going from no vendors to two named ones prints two "+" lines by name. A pure change of order
    // prints nothing, since elements are compared with their namesakes and not with their
    // neighbours.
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
  // Reached for plain values and for values whose kinds differ, such as an object replaced by an
  // array; these are shown whole, old and new.
  line("~ " + path + ": " + Compact(a) + " -> " + Compact(b));
}

// Writes each finding twice: escaped for the terminal, and unescaped into the report, where the
// JSON writer does its own escaping. The array is set even when there are no findings, so a reader
// of the report finds "findings" after each call.
void PrintFindings(std::ostream& out, const std::vector<Kemb::KEMBConfigFinding>& findings, json& report) {
  report["findings"] = json::array();
  for (const auto& f : findings) {
    const bool error = f.severity == Kemb::KEMBConfigFinding::Severity::Error;
    out << "  " << (error ? "error   " : "warning ") << engine::EscapeControls(f.path) << ": "
        << engine::EscapeControls(f.message) << "\n";
    report["findings"].push_back(
        {{"severity", error ? "error" : "warning"}, {"path", f.path}, {"message", f.message}});
  }
}

// A missing or unreadable old document counts as an empty object, so each top-level key of the new
// one shows as added. The caller has to have put the "changes" array in the report; without
// changes it stays empty.
void PrintDiff(std::ostream& out, const std::optional<std::string>& before, const std::string& after,
               json& report) {
  auto oldDoc = before ? KEMBJson::tryParseObject(*before) : std::nullopt;
  auto newDoc = KEMBJson::tryParseObject(after);
  if (!newDoc)
    return;
  int budget = 40;
  std::ostringstream lines;
  Diff(lines, "$", oldDoc ? *oldDoc : json::object(), *newDoc, budget);
  out << lines.str();
  // The JSON list is cut from the printed text, so it has the same lines and the same limit,
  // including the closing dots. Two characters of indentation are dropped: "  + $.a: 1" becomes "+
  // $.a: 1".
  std::istringstream split(lines.str());
  for (std::string line; std::getline(split, line);)
    report["changes"].push_back(line.size() > 2 ? line.substr(2) : line);
}

// What became of one document: refused (with the checker's findings), stored (with what changed
// from the document in use before), not changed, or not fetched; in a dry run, what would be.
void PrintChange(std::ostream& out, const char* title, const std::optional<std::string>& before,
                 const std::optional<std::string>& storedBefore,
                 const std::optional<std::string>& storedAfter, const std::optional<std::string>& failure,
                 const Kemb::KEMBRemoteGate::Arrival* arrival, bool dryRun, json& report) {
  // The order of the cases matters. A refusal is tested first because it holds in a dry run too;
  // then the dry run, because nothing is stored then and the comparison of stored copies below
  // would call a good document "not changed".
  report = {{"changes", json::array()}};
  if (arrival && arrival->refused) {
    size_t errors = 0;
    for (const auto& f : arrival->findings)
      errors += f.severity == Kemb::KEMBConfigFinding::Severity::Error;
    out << title << ": " << (dryRun ? "would be refused" : "refused") << " (" << errors
        << (errors == 1 ? " error" : " errors") << "): not applied, the stored copy stays as it was\n";
    report["outcome"] = dryRun ? "would be refused" : "refused";
    PrintFindings(out, arrival->findings, report);
    return;
  }
  if (arrival && dryRun) {
    out << title << ": would be applied and stored (dry run: nothing was)\n";
    report["outcome"] = "would be stored";
    PrintFindings(out, arrival->findings, report);
    PrintDiff(out, before, arrival->text, report);
    return;
  }
  // Compares the optionals, so two absent copies are equal as well, while an absent one and an
  // empty one differ.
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
  out << title << ": updated and stored"
      << (storedBefore && !storedBefore->empty() ? " (the copy it replaced is kept as the previous one)" : "")
      << "\n";
  report["outcome"] = "updated and stored";
  // The outcome rests on the stored copies alone, so the text can have changed without an arrival
  // recorded for it; the findings are then left out, and the diff still comes from the stored
  // text.
  if (arrival)
    PrintFindings(out, arrival->findings, report);
  if (storedAfter)
    PrintDiff(out, before, *storedAfter, report);
}

// A configuration server address: http or https, with a host.
bool IsServerAddress(const std::string& url) {
  for (const char* scheme : {"https://", "http://"}) {
    const std::string prefix(scheme);
    if (url.rfind(prefix, 0) == 0) {
      const std::string rest = url.substr(prefix.size());
      const size_t end = rest.find_first_of("/?#");
      return !rest.substr(0, end).empty() && rest.find_first_of(" \t\r\n") == std::string::npos;
    }
  }
  return false;
}

}  // namespace

int RunConfigRefresh(AppContext&, const std::optional<std::string>& server, int timeoutSeconds, bool asJson,
                     bool dryRun) {
  return RunConfigRefresh(server, std::cout, timeoutSeconds, asJson, dryRun);
}

// Runs the SDK's update coroutine once in a world of its own and reports by comparison: it notes
// the stored and used documents and the channel, listens to requests and log lines while the
// update runs, then reads the same values again. The remote gate, the host bridge, the log and the
// request observer are global, so what is set on them here is undone further down. Returns 1
// without a server or after an error, 0 otherwise.
int RunConfigRefresh(const std::optional<std::string>& server, std::ostream& realOut, int timeoutSeconds,
                     bool asJson, bool dryRun) {
  // With --json the text report is built but not shown; progress goes to standard error.
  std::ostringstream hidden;
  std::ostream& out = asJson ? hidden : realOut;
  std::ostream& progress = asJson ? std::cerr : realOut;
  using Kemb::KEMBManager;
  using Kemb::KEMBUtil;
  engine::Platform& platform = engine::Platform::get();
  // The option is written to the settings and read back from there, so an address from the command
  // line and one from settings.json take the same path from here on.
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
  // A host that is already set is left alone. `host` stays null in that case, which tells the end
  // of the function that there is nothing to remove.
  if (!Kemb::KEMBHostBridge::host()) {
    host = std::make_shared<DesktopHost>(platform.app().dataDir());
    Kemb::KEMBHostBridge::setHost(host);
  }
  engine::adclients::AdSimulator::configure(
      engine::adclients::AdSimSettings::FromSettings(platform.settings()));
  // Every arriving document is checked, with the placements this game shows.
  Kemb::KEMBRemoteGate::clear();
  Kemb::KEMBRemoteGate::setRequiredPlacements(game::AdPlacements());
  Kemb::KEMBRemoteGate::setDryRun(dryRun);

  // Start the SDK as a launch does, except that a refresh is not a launch of the game.
  const int32_t runCount = KEMBUtil::getPreferenceInt(KEMBUtil::PREFERENCE_TAG_APPRUNCOUNT);
  if (!KEMBManager::state().m_ifInit) {
    KEMBManager::init();
    if (runCount < 0)
      KEMBUtil::delPreference(KEMBUtil::PREFERENCE_TAG_APPRUNCOUNT);
    else
      KEMBUtil::setPreferenceInt(KEMBUtil::PREFERENCE_TAG_APPRUNCOUNT, runCount);
  }
  // Taken after init and before the update, so a change that start-up makes to the stored copies
  // is not reported as a result of the refresh.
  const std::optional<std::string> gbStored =
      KEMBUtil::getPreferenceString(KEMBUtil::PREFERENCE_TAG_GBCONFIG);
  const std::optional<std::string> adStored =
      KEMBUtil::getPreferenceString(KEMBUtil::PREFERENCE_TAG_ADCONFIG);
  // Stored and in use are kept apart: PrintChange compares the stored texts to see whether
  // something was updated, but shows the differences against the document in use. With nothing
  // stored that is the shipped ad file, so a first refresh lists real changes instead of the whole
  // document.
  const std::optional<std::string> gbInUse =
      KEMBManager::state().m_gbcfgJson ? std::optional<std::string>(KEMBManager::state().m_gbcfgJson->dump())
                                       : std::nullopt;
  const std::optional<std::string> adInUse = KEMBUtil::isNullorEmptyString(adStored)
                                                 ? KEMBUtil::getStringFromStreamingAssets("adcfg.json")
                                                 : adStored;
  // Kept as a string of its own because the update may switch the channel, and the old value is
  // needed for the comparison afterwards.
  const std::string channelBefore(KEMBUtil::orEmpty(KEMBManager::state().m_channel));
  out << "config refresh: " << base << " channel " << Show(json(channelBefore)) << "\n";

  // Attached after init on purpose: each error line in this sink makes the refresh fail, and
  // errors from start-up should not count.
  auto sink = std::make_shared<engine::MemorySink>();
  engine::Log::get().addSink(sink);
  std::vector<engine::WebRequest::Record> requests;
  // The observer holds a reference to the local vector `requests`, so it must not stay installed
  // after this function returns.
  engine::WebRequest::SetObserver(
      [&requests](const engine::WebRequest::Record& r) { requests.push_back(r); });
  bool finished = false;
  {
    engine::World world;
    world.setDispatcher(&platform.dispatcher());
    world.StartCoroutine(KEMBManager::updateRemoteConfig());
    // The time limit is measured on the steady clock, which a change of the system time does not
    // move. The step of 0.02 passed to the world is separate from it, as a round of the loop
    // sleeps for only about 2 ms.
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::seconds(timeoutSeconds);
    auto nextProgress = start + std::chrono::seconds(2);
    while (world.routineCount() > 0 && std::chrono::steady_clock::now() < deadline) {
      world.Step(0.02f);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      if (std::chrono::steady_clock::now() >= nextProgress) {
        // Counted from the planned time and not from now, so the lines read 2, 4, 6 seconds even
        // when a round comes a little late.
        const auto waited = std::chrono::duration_cast<std::chrono::seconds>(nextProgress - start).count();
        progress << "config refresh: waiting for " << base << " (" << waited << " s of " << timeoutSeconds
                 << " s)\n"
                 << std::flush;
        nextProgress += std::chrono::seconds(2);
      }
    }
    // Has to be read inside the block, while the world and its routines still exist.
    finished = world.routineCount() == 0;
  }  // a request still running is aborted here
  engine::WebRequest::SetObserver(nullptr);
  platform.dispatcher().runPending();  // records of transfers that ended in the last frame
  engine::Log::get().removeSink(sink);

  for (const auto& r : requests)
    PrintRequest(out, r);
  // A request still waiting at the deadline, named from the SDK's own request line.
  std::vector<std::string> hung;
  if (!finished)
    for (const auto& e : sink->entries()) {
      // The address is whatever follows the marker up to the end of the log line. It is taken as
      // unanswered if no recorded request has exactly the same address.
      const std::string marker = "updateRemoteConfig ";
      const size_t at = e.line.find(marker);
      if (at == std::string::npos)
        continue;
      const std::string url = e.line.substr(at + marker.size());
      if (std::none_of(requests.begin(), requests.end(), [&](const auto& r) { return r.url == url; })) {
        hung.push_back(url);
        out << engine::EscapeControlsKeepLines("request: POST " + url + " -> no answer within " +
                                               std::to_string(timeoutSeconds) + " s\n");
      }
    }
  const std::string channelAfter(KEMBUtil::orEmpty(KEMBManager::state().m_channel));
  if (channelAfter != channelBefore)
    out << "config refresh: the new game-box configuration switches the channel from "
        << Show(json(channelBefore)) << " to " << Show(json(channelAfter))
        << " (a launch uses a stored copy only while its channel equals the shipped one's)\n";

  // Which request failed, from the SDK's own error lines (each manager names itself).
  auto failureOf = [&](std::string_view who) -> std::optional<std::string> {
    // A timeout explains the missing document by itself, so the log is not searched. Otherwise an
    // error line has to begin with "KEMBMSG " and the given manager's name; rfind from position 0
    // tests just the start, so a name in the middle of a line does not match.
    if (!finished)
      return "no answer within " + std::to_string(timeoutSeconds) + " s";
    for (const auto& e : sink->entries())
      if (e.level == engine::LogLevel::Error && e.line.rfind("KEMBMSG " + std::string(who), 0) == 0)
        return "request failed: see the error below";
    return std::nullopt;
  };
  // Keeps the last arrival of the kind. The pointer refers to an entry held by the gate, so both
  // calls of PrintChange have to come before the gate is cleared.
  auto arrivalOf = [](Kemb::KEMBConfigKind kind) -> const Kemb::KEMBRemoteGate::Arrival* {
    const Kemb::KEMBRemoteGate::Arrival* found = nullptr;
    for (const auto& a : Kemb::KEMBRemoteGate::arrivals())
      if (a.kind == kind)
        found = &a;
    return found;
  };
  json gbReport, adReport;
  PrintChange(out, "game-box configuration (gbconfig)", gbInUse, gbStored,
              KEMBUtil::getPreferenceString(KEMBUtil::PREFERENCE_TAG_GBCONFIG), failureOf("KEMBManager"),
              arrivalOf(Kemb::KEMBConfigKind::GameBox), dryRun, gbReport);
  PrintChange(out, "ad configuration (adconfig)", adInUse, adStored,
              KEMBUtil::getPreferenceString(KEMBUtil::PREFERENCE_TAG_ADCONFIG), failureOf("AdvertManager"),
              arrivalOf(Kemb::KEMBConfigKind::Advert), dryRun, adReport);
  // The gate outlives this call. Left in dry-run mode, it would affect a later update in the same
  // process.
  Kemb::KEMBRemoteGate::setDryRun(false);
  Kemb::KEMBRemoteGate::setRequiredPlacements({});
  Kemb::KEMBRemoteGate::clear();
  // The text shows an error line in full with its controls escaped; the JSON list holds it cut at
  // 1000.
  json errorList = json::array();
  for (const auto& e : sink->entries())
    if (e.level == engine::LogLevel::Error) {
      out << "error: " << engine::EscapeControls(e.line) << "\n";
      errorList.push_back(engine::JsonReader::Truncate(e.line, 1000));
    }
  if (!finished) {
    std::string line = "no answer within " + std::to_string(timeoutSeconds) + " s (--timeout SECONDS)";
    // Each unanswered address is appended to the one error line, so a timeout adds a single error
    // however many requests were waiting.
    for (const auto& url : hung)
      line += ": " + url;
    out << "error: " << line << "\n";
    errorList.push_back(line);
  }
  // Success means that no error was logged and the update ended in time. The exit code and "ok" in
  // the report both come from this number.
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
    // Unanswered requests have no record, so an entry is made up for them with status 0 and
    // networkError set; a reader of the report finds them in the same list as the others.
    for (const auto& url : hung)
      requestList.push_back({{"method", "POST"},
                             {"url", url},
                             {"status", 0},
                             {"networkError", true},
                             {"error", "no answer within " + std::to_string(timeoutSeconds) + " s"}});
    json report = {{"server", base},          {"channel", channelBefore}, {"channelAfter", channelAfter},
                   {"requests", requestList}, {"gbconfig", gbReport},     {"adconfig", adReport},
                   {"errors", errorList},     {"ok", errors == 0},        {"dryRun", dryRun}};
    realOut << report.dump(-1, ' ', false, json::error_handler_t::replace) << "\n";
  }

  engine::adclients::AdSimulator::instance().reset();
  // Removes only the host installed above; one that was there before the call stays in place.
  if (host) {
    Kemb::KEMBHostBridge::setHost(nullptr);
    host.reset();
  }
  return errors ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// config status, config rollback

namespace {

// None covers three cases: no text, text that is not a JSON object, and an object without a
// channel. InForce treats them alike for the shipped copy.
std::optional<std::string> ChannelOf(const std::optional<std::string>& text) {
  if (Kemb::KEMBUtil::isNullorEmptyString(text))
    return std::nullopt;
  auto doc = KEMBJson::tryParseObject(*text);
  return doc ? KEMBJson::getText(*doc, "channel") : std::nullopt;
}

// withChannel also selects the kind: true means a game-box configuration, false an ad
// configuration, which is checked against the game's placements too. Text that does not parse gets
// its size and a remark, and the checker is not run. With five findings of which two are errors,
// the end reads "2 errors, 3 warnings".
std::string Describe(const std::optional<std::string>& text, bool withChannel) {
  if (Kemb::KEMBUtil::isNullorEmptyString(text))
    return "none";
  std::string out = std::to_string(text->size()) + " bytes";
  if (!KEMBJson::tryParseObject(*text))
    return out + ", does not read as a JSON object";
  if (withChannel) {
    const auto channel = ChannelOf(text);
    out += channel ? ", channel " + Show(json(*channel)) : std::string(", no channel");
  }
  const auto findings = Kemb::KEMBConfigSchema::checkText(
      withChannel ? Kemb::KEMBConfigKind::GameBox : Kemb::KEMBConfigKind::Advert, *text,
      withChannel ? std::vector<Kemb::KEMBRequiredPlacement>{} : game::AdPlacements());
  size_t errors = 0;
  for (const auto& f : findings)
    errors += f.severity == Kemb::KEMBConfigFinding::Severity::Error;
  out += ", " + std::to_string(errors) + (errors == 1 ? " error, " : " errors, ") +
         std::to_string(findings.size() - errors) +
         (findings.size() - errors == 1 ? " warning" : " warnings");
  return out;
}

// Which copy a launch uses, by the rules of the SDK's start-up, and why.
std::pair<std::string, std::string> InForce(bool gameBox, const std::optional<std::string>& stored,
                                            const std::optional<std::string>& shipped) {
  // The tests go from the strongest reason to the weakest, and each relies on the ones before it:
  // the stored text is present and readable by the time its channel is read. An ad configuration
  // needs no more than that. A game-box copy also has to carry the shipped copy's channel, unless
  // nothing is shipped; a stored "a" against a shipped "b" means the shipped copy is used.
  if (Kemb::KEMBUtil::isNullorEmptyString(stored))
    return {"shipped", "nothing is stored"};
  if (!KEMBJson::tryParseObject(*stored))
    return {"shipped", "the stored copy does not read (a launch sets it aside)"};
  if (!gameBox)
    return {"stored", "a stored ad configuration wins over the shipped file"};
  if (Kemb::KEMBUtil::isNullorEmptyString(shipped))
    return {"stored", "there is no shipped copy"};
  const auto mine = ChannelOf(stored), theirs = ChannelOf(shipped);
  if (!mine)
    return {"shipped", "the stored copy has no channel"};
  if (mine == theirs)
    return {"stored", "its channel " + Show(json(*mine)) + " equals the shipped copy's"};
  return {"shipped", "the stored copy's channel " + Show(json(*mine)) + " differs from the shipped copy's " +
                         (theirs ? Show(json(*theirs)) : std::string("(none)"))};
}

}  // namespace

// Applies the same rules as `config status`, so both name the same copy. The text is none if the
// chosen copy does not exist, for example with nothing stored and nothing shipped.
DocumentInForce GameBoxInForce(const std::filesystem::path& dataDir) {
  using Kemb::KEMBUtil;
  std::string unreadable;
  const auto stored = ReadStoredText(dataDir, KEMBUtil::PREFERENCE_TAG_GBCONFIG, &unreadable);
  const auto shipped = KEMBUtil::getStringFromStreamingAssets("gbcfg.json");
  auto [which, why] = InForce(true, stored, shipped);
  return {which == "stored" ? stored : shipped, which, why};
}

// Builds the text and the JSON report side by side and prints one of them at the end. It stores
// nothing: the copies are read from dataDir and the shipped files from the assets, and InForce
// works out what a launch would do without starting the SDK.
int RunConfigStatus(const std::filesystem::path& dataDir, std::ostream& out, bool asJson) {
  using Kemb::KEMBUtil;
  struct Doc {
    const char* title;
    const char* key;
    const char* file;
    bool gameBox;
  };
  const Doc docs[] = {
      {"game-box configuration (gbconfig)", KEMBUtil::PREFERENCE_TAG_GBCONFIG, "gbcfg.json", true},
      {"ad configuration (adconfig)", KEMBUtil::PREFERENCE_TAG_ADCONFIG, "adcfg.json", false}};
  std::ostringstream text;
  json report = {{"documents", json::array()}};
  // previousKey derives the key of the kept copy from the document's own key, so the gate alone
  // decides how it is named.
  for (const Doc& d : docs) {
    // A read-only command runs on a scratch store: the player's copies are read from their folder.
    std::string unreadable;
    const auto stored = ReadStoredText(dataDir, d.key, &unreadable);
    const auto previous = ReadStoredText(dataDir, Kemb::KEMBRemoteGate::previousKey(d.key), &unreadable);
    const auto shipped = KEMBUtil::getStringFromStreamingAssets(d.file);
    const auto [which, why] = InForce(d.gameBox, stored, shipped);
    text << d.title << ": in force: the " << which << " copy (" << why << ")\n";
    text << "  stored:   " << Describe(stored, d.gameBox) << "\n";
    text << "  previous: " << Describe(previous, d.gameBox)
         << (Kemb::KEMBUtil::isNullorEmptyString(previous) ? "" : " (config rollback brings it back)")
         << "\n";
    text << "  shipped:  " << Describe(shipped, d.gameBox) << "\n";
    if (!unreadable.empty())
      text << "  (" << unreadable << ")\n";
    json doc = {{"document", d.key},
                {"title", d.title},
                {"in_force", which},
                {"why", why},
                {"stored", Describe(stored, d.gameBox)},
                {"previous", Describe(previous, d.gameBox)},
                {"rollback_possible", !Kemb::KEMBUtil::isNullorEmptyString(previous)},
                {"shipped", Describe(shipped, d.gameBox)}};
    if (!unreadable.empty())
      doc["unreadable"] = unreadable;
    report["documents"].push_back(std::move(doc));
  }
  if (asJson) {
    out << report.dump(2, ' ', false, json::error_handler_t::replace) << "\n";
    // A stream that failed, for instance on a full disk, gives 1, so a script does not take a cut
    // report for a good one.
    return out ? 0 : 1;
  }
  out << engine::EscapeControlsKeepLines(text.str());
  return out ? 0 : 1;
}

// The two documents are rolled back independently, and one success is enough for 0: with a
// previous copy of the ad configuration only, that one is swapped and the other is reported as
// unchanged. Since the replaced copy becomes the previous one, a second run undoes the first.
int RunConfigRollback(std::ostream& out, std::ostream& err) {
  using Kemb::KEMBUtil;
  int rolled = 0;
  for (const auto& [title, key] : {std::pair<const char*, const char*>{"game-box configuration (gbconfig)",
                                                                       KEMBUtil::PREFERENCE_TAG_GBCONFIG},
                                   {"ad configuration (adconfig)", KEMBUtil::PREFERENCE_TAG_ADCONFIG}}) {
    if (Kemb::KEMBRemoteGate::rollback(key)) {
      ++rolled;
      out << title << ": the previous copy is stored again; the one it replaces is now the previous\n";
    } else {
      out << title << ": no previous copy, nothing changed\n";
    }
  }
  if (!rolled) {
    err << "mirrorshot config rollback: no previous copy to bring back (a refresh keeps one when it "
           "stores)\n";
    return 1;
  }
  out << "the next launch uses them (see mirrorshot config status)\n";
  return 0;
}

// Adds the parent `config` without an action, then its four subcommands. Only status and check are
// marked readOnly; refresh and rollback write to the stored copies and must not be.
void RegisterConfigCommands(CommandTable& table) {
  CommandEntry config;
  config.words = {"config"};
  config.help = "remote configuration tools";
  table.add(std::move(config));

  struct RefreshOptions {
    std::optional<std::string> server;
    long timeout = 15;
    bool json = false;
    bool dryRun = false;
  };
  // CLI11 keeps references to these fields and fills them while parsing, long after this function
  // has returned. The shared pointer, captured by each lambda, keeps them alive and gives
  // addOptions, check and run the same object.
  auto refresh = std::make_shared<RefreshOptions>();
  CommandEntry refreshCmd;
  refreshCmd.words = {"config", "refresh"};
  refreshCmd.help = "run the remote configuration update once";
  refreshCmd.addOptions = [refresh](CLI::App& c) {
    c.add_option("--server", refresh->server, "configuration server base address");
    c.add_flag("--json", refresh->json, "the report as one JSON object (progress on stderr)");
    c.add_flag("--dry-run", refresh->dryRun,
               "fetch and check the documents and show what would change; store nothing");
    c.add_option("--timeout", refresh->timeout,
                 "seconds to wait for the server's answers, 1 to 3600 (default 15)")
        ->check(CLI::Validator(
            [](std::string& v) {
              std::string why = CheckWholeNumber(v, 1);
              // The length is tested before std::stol, which throws when a number does not fit.
              // "99999999999999999999" is refused for its length; "3601" has four digits, gets
              // through to the conversion and is refused there. Leading zeros count towards the
              // length.
              if (why.empty() && v.size() > 4)
                why = "expected at most 3600 seconds, got '" + v + "'";
              else if (why.empty() && std::stol(v) > 3600)
                why = "expected at most 3600 seconds, got '" + v + "'";
              return why;
            },
            ""))
        ->type_name("SECONDS");
  };
  // Judges the address by its form alone, before a refresh puts it in the settings. Without
  // --server there is nothing to test here, and the address from the settings is used as it is.
  refreshCmd.check = [refresh]() -> std::optional<std::string> {
    if (refresh->server && !IsServerAddress(*refresh->server))
      return "--server: expected an http:// or https:// address with a host, got " +
             engine::EscapeControls(*refresh->server);
    return std::nullopt;
  };
  refreshCmd.run = [refresh](const CommonOptions&, AppContext* ctx) {
    return RunConfigRefresh(*ctx, refresh->server, static_cast<int>(refresh->timeout), refresh->json,
                            refresh->dryRun);
  };
  table.add(std::move(refreshCmd));

  struct CheckOptions {
    std::vector<std::string> files;
    bool json = false;
  };
  CommandEntry statusCmd;
  statusCmd.words = {"config", "status"};
  statusCmd.help =
      "which copy of each configuration document is in force (shipped, stored, previous) and why";
  // A single flag needs no struct, but it has to outlive this function just like the refresh
  // options.
  auto statusJson = std::make_shared<bool>(false);
  statusCmd.addOptions = [statusJson](CLI::App& c) {
    c.add_flag("--json", *statusJson, "the same report as one JSON object");
  };
  statusCmd.run = [statusJson](const CommonOptions&, AppContext* ctx) {
    // Passes the folder of the context and not the platform's store, because the command is marked
    // readOnly.
    return RunConfigStatus(ctx->dataDir(), std::cout, *statusJson);
  };
  statusCmd.readOnly = true;
  table.add(std::move(statusCmd));

  CommandEntry rollbackCmd;
  rollbackCmd.words = {"config", "rollback"};
  rollbackCmd.help =
      "store the previous copy of each configuration document again (the one a refresh replaced)";
  rollbackCmd.run = [](const CommonOptions&, AppContext*) { return RunConfigRollback(std::cout, std::cerr); };
  table.add(std::move(rollbackCmd));

  auto check = std::make_shared<CheckOptions>();
  CommandEntry checkCmd;
  checkCmd.words = {"config", "check"};
  checkCmd.help = "validate configuration documents";
  checkCmd.addOptions = [check](CLI::App& c) {
    // A name without dashes makes this a positional argument that collects several files. As it is
    // required, the empty list that RunConfigCheck answers with 1 does not come from the command
    // line.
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
