// `mirrorshot config check` and `mirrorshot config refresh`.
//
// The checker walks a whole document and keeps going after a fault, so a studio sees every
// problem at once; the SDK itself stops applying an ad configuration at its first fault. Values
// are converted with the SDK's own JSON helpers, so "converts" means the same here as there.
#include "app/ConfigCommand.h"

#include <cctype>
#include <chrono>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/AppContext.h"
#include "app/DesktopHost.h"
#include "engine/JsonReader.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/TextFile.h"
#include "engine/World.h"
#include "engine/adclients/AdSimulator.h"
#include "sdk/KEMBHostBridge.h"
#include "sdk/KEMBJson.h"
#include "sdk/KEMBManager.h"
#include "sdk/KEMBUtil.h"

namespace app {

namespace {

using Kemb::KEMBJson;
using nlohmann::json;
using Severity = ConfigFault::Severity;

// ---------------------------------------------------------------------------------------------
// JSON paths and fault collection

std::string Child(const std::string& path, const std::string& key) {
  // A key of letters, digits and underscores that does not start with a digit is joined with a
  // dot; others are quoted in brackets. Under "$", the key channel gives $.channel and my-key
  // gives $["my-key"].
  bool plain = !key.empty() && !std::isdigit(static_cast<unsigned char>(key[0]));
  for (char c : key)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
      plain = false;
  if (plain)
    return path + "." + key;
  // The replace handler matters: by default dump throws on text that is not valid UTF-8, and a
  // strange key must not end the check.
  return path + "[" +
         json(engine::JsonReader::Truncate(key, 60)).dump(-1, ' ', false, json::error_handler_t::replace) +
         "]";
}

// Indexes count from 0, as in the JSON array itself: Index("$.placeList", 2) gives $.placeList[2].
std::string Index(const std::string& path, size_t i) {
  return path + "[" + std::to_string(i) + "]";
}

std::string Show(const json& v) {
  return engine::JsonReader::Summary(v, 60);
}

// The default case takes in the signed, unsigned and floating types that nlohmann keeps apart,
// since a reader of the fault sees just a number.
const char* TypeName(const json& v) {
  switch (v.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::object:
      return "an object";
    case json::value_t::array:
      return "an array";
    case json::value_t::string:
      return "a string";
    case json::value_t::boolean:
      return "a boolean";
    default:
      return "a number";
  }
}

// Works byte by byte. The cast to unsigned char is needed because tolower is undefined for
// negative values, which a plain char can hold for non-ASCII text.
std::string Lower(std::string s) {
  for (char& c : s)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Collects faults in the order they are met and gives the document walkers their typed reads. The
// reading methods report a problem and answer nullopt instead of throwing, so a walker can carry
// on with the next key.
class Checker {
 public:
  std::vector<ConfigFault> faults;

  void error(const std::string& path, std::string msg) {
    faults.push_back({Severity::Error, path, std::move(msg)});
  }
  void warning(const std::string& path, std::string msg) {
    faults.push_back({Severity::Warning, path, std::move(msg)});
  }
  // For callers that choose the severity at run time, as integer and boolean do with the one
  // handed to them.
  void add(Severity s, const std::string& path, std::string msg) {
    faults.push_back({s, path, std::move(msg)});
  }

  // Parses the text into an object; reports and answers none otherwise.
  std::optional<json> parseObject(const std::string& text) {
    // Text of nothing but white space is caught before the parser, so the fault says the document
    // is empty and not that a byte was unexpected.
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
      error("$", "the document is empty");
      return std::nullopt;
    }
    json doc;
    try {
      doc = engine::JsonReader::Parse(text, "$");
    } catch (const engine::JsonReadError& e) {
      // The byte position is optional in the error; without it the message is the bare reason.
      error("$",
            (e.position() ? "at byte " + std::to_string(*e.position()) + ": " : std::string()) + e.reason());
      return std::nullopt;
    }
    // A bare array or number is valid JSON, but the walkers look up members by key, so they are
    // given nothing except an object.
    if (!doc.is_object()) {
      error("$", std::string("the document must be a JSON object, not ") + TypeName(doc));
      return std::nullopt;
    }
    return doc;
  }

  // Keys the SDK ignores that look like a known key written in another case.
  void unknownKeys(const json& obj, const std::string& path, const std::set<std::string>& known) {
    // With appname known, "AppName" gets a warning that suggests appname. A key that matches no
    // known one even in lower case is passed over silently, so extra keys of other kinds are no
    // fault.
    for (const auto& [key, value] : obj.items()) {
      if (known.count(key))
        continue;
      for (const auto& k : known)
        if (Lower(k) == Lower(key)) {
          warning(Child(path, key),
                  "unknown key, ignored (keys are case-sensitive): did you mean \"" + k + "\"?");
          // One suggestion is enough, so a key gets at most one warning.
          break;
        }
    }
  }

  // A member read as text: anything converts, but only strings and numbers read as intended.
  void text(const json& obj, const std::string& path, const char* key) {
    // An absent key is not a fault here; a caller that needs it tests for that itself, with its
    // own message.
    const json* v = KEMBJson::member(obj, key);
    if (!v || v->is_string() || v->is_number())
      return;
    // Null is split off first because it has no text form to show, whereas the message below
    // prints the converted text.
    if (v->is_null())
      warning(Child(path, key), "null reads as if the key were absent");
    else
      warning(Child(path, key), std::string("expected a text, found ") + TypeName(*v) + "; it reads as " +
                                    Show(json(*KEMBJson::toText(v))));
  }

  // A required (or present optional) integer member; answers its value when it converts.
  std::optional<int32_t> integer(const json& obj, const std::string& path, const char* key, bool required,
                                 Severity severity, const std::string& consequence) {
    // Nullopt covers two cases, absent and not convertible, and a caller that must tell them apart
    // has to look the member up itself. The consequence text is appended to both messages, so it
    // must read well after either.
    const json* v = KEMBJson::member(obj, key);
    if (!v) {
      if (required)
        add(severity, Child(path, key), "required 32-bit integer is missing" + consequence);
      return std::nullopt;
    }
    // The conversion is left to the SDK helper and its exception is turned into a fault, so this
    // method holds no number rules of its own that could drift from it.
    try {
      return KEMBJson::toInt(v, key);
    } catch (const Kemb::KEMBJsonError&) {
      add(severity, Child(path, key), "expected a 32-bit integer, found " + Show(*v) + consequence);
      return std::nullopt;
    }
  }

  std::optional<bool> boolean(const json& obj, const std::string& path, const char* key, bool required,
                              Severity severity, const std::string& consequence) {
    // Follows the same contract as integer. With required false an absent key yields nullopt and
    // no fault, which lets CheckAdvert read a missing notinit as false.
    const json* v = KEMBJson::member(obj, key);
    if (!v) {
      if (required)
        add(severity, Child(path, key), "required boolean is missing" + consequence);
      return std::nullopt;
    }
    try {
      return KEMBJson::toBool(v, key);
    } catch (const Kemb::KEMBJsonError&) {
      add(severity, Child(path, key), "expected a boolean (true or false), found " + Show(*v) + consequence);
      return std::nullopt;
    }
  }
};

// ---------------------------------------------------------------------------------------------
// gbcfg.json

void CheckGameBox(Checker& c, const json& doc) {
  static const std::set<std::string> known = {"appname", "appdesc",  "channel",
                                              "debug",   "uselocal", "base_application_id"};
  static const std::set<std::string> suffixes = {"lowerlevel", "levelinterval", "levelcoolingtime"};
  c.unknownKeys(doc, "$", known);
  for (const char* key : {"appname", "appdesc", "channel", "base_application_id"})
    c.text(doc, "$", key);
  for (const char* key : {"debug", "uselocal"})
    c.boolean(doc, "$", key, false, Severity::Error, "; the SDK cannot read the document past it");
  // Looked up apart from the text checks above, because those accept an absent key without a word.
  const json* channel = KEMBJson::member(doc, "channel");
  if (!channel || channel->is_null())
    c.warning("$.channel", "missing: a stored copy without a channel is not used at the next launch");

  for (const auto& [key, value] : doc.items()) {
    // rfind with position 0 can match at the start of the key alone, so this is a prefix test that
    // does not scan the rest.
    if (key.rfind("advertparam", 0) != 0)
      continue;
    std::string path = Child("$", key);
    // The value goes to text first and is then parsed, so the number 30 and the text "30" are both
    // accepted. This check and the key shape check below are independent; one key can get a fault
    // from each.
    std::optional<std::string> v = KEMBJson::toText(&value);
    if (!v || !KEMBJson::parseDecimalInt(*v))
      c.error(path, "expected a decimal integer (number or text), found " + Show(value) +
                        "; the SDK reads it as 0 with an error line");
    // advertparam_<placement>_<suffix>, the placement name may itself contain "_".
    size_t last = key.rfind('_');
    // The prefix advertparam_ is 12 characters long, so last > 12 demands a placement name of at
    // least one character. In advertparam_level_1_lowerlevel the last underscore is at 19: the
    // placement is level_1 and the suffix lowerlevel. In advertparam_lowerlevel it is at 11, so
    // the key is rejected.
    bool shaped = key.rfind("advertparam_", 0) == 0 && last != std::string::npos && last > 12 &&
                  suffixes.count(key.substr(last + 1));
    if (!shaped)
      c.warning(path,
                "no pacing rule reads this key (use advertparam_<placement>_lowerlevel, _levelinterval "
                "or _levelcoolingtime)");
  }
}

// ---------------------------------------------------------------------------------------------
// adcfg.json

int PlaceType(const std::optional<std::string>& t) {
  // An empty optional equals none of these literals, so a missing type falls through to 1 together
  // with Splash and unknown texts. CheckAdvert relies on that: ad entries under type 1 get no
  // controller.
  if (t == "Banner")
    return 2;
  if (t == "Interstitial")
    return 3;
  if (t == "RewardVideo")
    return 5;
  if (t == "FullVideo")
    return 6;
  return 1;
}

void CheckAdvert(Checker& c, const json& doc) {
  static const std::set<std::string> knownTop = {"vendorList", "placeList"};
  static const std::set<std::string> knownVendor = {"name", "appid", "notinit"};
  static const std::set<std::string> knownPlace = {"name",       "type", "playModel",
                                                   "launchTime", "show", "adList"};
  static const std::set<std::string> knownAd = {"source", "adid", "loadSecond", "showTimes",
                                                "bannerPosition"};
  // Serves two tests: whether a vendor can be started, and whether an ad entry's source has
  // controllers. A network added here passes both.
  static const std::set<std::string> networks = {"Admob", "TopOn", "Unity"};
  // Affects just the wording of a warning: these names are recognised, so the hint listing the
  // known networks is left out for them.
  static const std::set<std::string> recordedOnly = {"vivo", "GDT", "TT"};
  c.unknownKeys(doc, "$", knownTop);

  // Vendors: source -> whether it has an app id (a later entry of the same source replaces it).
  std::map<std::string, bool> vendors;
  const json* vendorList = KEMBJson::member(doc, "vendorList");
  // A bad vendor list does not end the check. The placements are still walked, with an empty
  // vendors map, so ad entries that name a source are then warned about for lack of a vendor.
  if (!vendorList) {
    c.error("$.vendorList", "missing: the document is refused");
  } else if (!vendorList->is_array()) {
    c.error("$.vendorList", std::string("must be an array, not ") + TypeName(*vendorList));
  } else {
    for (size_t i = 0; i < vendorList->size(); ++i) {
      const json& v = (*vendorList)[i];
      std::string path = Index("$.vendorList", i);
      if (!v.is_object()) {
        c.error(path, std::string("a vendor must be an object, not ") + TypeName(v));
        continue;
      }
      c.unknownKeys(v, path, knownVendor);
      // A notinit that does not convert has been reported already; it counts as false from here
      // on, so the vendor is checked by the stricter rules for one that is started.
      bool notinit = c.boolean(v, path, "notinit", false, Severity::Error, "").value_or(false);
      c.text(v, path, "name");
      c.text(v, path, "appid");
      std::optional<std::string> name = KEMBJson::getText(v, "name");
      std::optional<std::string> appid = KEMBJson::getText(v, "appid");
      if (!name || name->empty()) {
        c.warning(Child(path, "name"), "missing: the vendor is skipped, no network is started or recorded");
        // The nameless vendor is left out of the map, so no ad entry can refer to it.
        continue;
      }
      // Assignment, not insertion, makes the last entry count: if Admob is listed first with an
      // app id and again without one, the map ends at false and Admob's ad entries are warned
      // about.
      vendors[*name] = appid.has_value();
      // A started TopOn vendor has errors of its own, for a missing id and for one without the bar
      // between id and key. With notinit set it takes the general branch, where a missing id is a
      // warning.
      if (!notinit && *name == "TopOn") {
        if (!appid)
          c.error(Child(path, "appid"),
                  "a TopOn vendor that is started needs \"appid\" as \"<app id>|<app key>\"");
        else if (appid->find('|') == std::string::npos)
          c.error(Child(path, "appid"),
                  "a TopOn app id must be \"<app id>|<app key>\", found " + Show(json(*appid)));
      } else if (!appid) {
        c.warning(Child(path, "appid"), "missing: \"" + *name +
                                            "\" is recorded without an app id, so its ad "
                                            "entries are refused");
      }
      // A vendor marked notinit is not to be started, so it may name a network that cannot be.
      if (!notinit && !networks.count(*name))
        c.warning(Child(path, "name"),
                  "\"" + *name + "\" is not a network that can be started here" +
                      (recordedOnly.count(*name) ? "" : " (known: Admob, TopOn, Unity)") +
                      "; it is only recorded");
    }
  }

  const json* placeList = KEMBJson::member(doc, "placeList");
  if (!placeList) {
    c.error("$.placeList", "missing: the document is refused after its vendors were started");
    // Nothing after this point can be checked without a placement list, while the faults gathered
    // so far are kept.
    return;
  }
  if (!placeList->is_array()) {
    c.error("$.placeList", std::string("must be an array, not ") + TypeName(*placeList));
    return;
  }
  std::map<std::string, int> placeTypes;  // name -> type of the first entry of that name
  for (size_t i = 0; i < placeList->size(); ++i) {
    const json& p = (*placeList)[i];
    std::string path = Index("$.placeList", i);
    if (!p.is_object()) {
      c.error(path, std::string("a placement must be an object, not ") + TypeName(p));
      continue;
    }
    c.unknownKeys(p, path, knownPlace);
    for (const char* key : {"name", "type", "playModel"})
      c.text(p, path, key);
    std::optional<std::string> name = KEMBJson::getText(p, "name");
    std::optional<std::string> type = KEMBJson::getText(p, "type");
    std::optional<std::string> model = KEMBJson::getText(p, "playModel");
    // An absent type draws no warning here. It still counts as Splash in PlaceType, so it shows up
    // later, at the placement's ad entries.
    if (type &&
        !std::set<std::string>{"Splash", "Banner", "Interstitial", "RewardVideo", "FullVideo"}.count(*type))
      c.warning(Child(path, "type"),
                "unknown type " + Show(json(*type)) +
                    " reads as Splash (Banner, Interstitial, RewardVideo, FullVideo, Splash)");
    if (model && !std::set<std::string>{"Priority", "Rotate", "Random"}.count(*model))
      c.warning(Child(path, "playModel"),
                "unknown play model " + Show(json(*model)) + " reads as Priority (Priority, Rotate, Random)");
    // Read before the name is tested, so a placement that will be skipped still has its own number
    // and flag checked.
    c.integer(p, path, "launchTime", true, Severity::Error, "");
    c.boolean(p, path, "show", true, Severity::Error, "");

    const json* adList = KEMBJson::member(p, "adList");
    if (!name || name->empty()) {
      c.warning(Child(path, "name"), "missing or empty: the placement is skipped with its ad entries");
      // The ad entries are not walked: they go with the placement, and faults in them would be
      // noise.
      continue;
    }
    int placeType = PlaceType(type);
    if (auto it = placeTypes.find(*name); it != placeTypes.end()) {
      c.warning(path, "a second placement named " + Show(json(*name)) +
                          ": its ad entries join the first one, its other keys are ignored");
      // The ad entries are judged by the type of the placement they join. If the first "home" is a
      // Banner (2) and the second says Splash, the second one's entries are still checked as 2.
      placeType = it->second;
    } else {
      // Stored before the ad list is looked at, so a placement without ad units still fixes the
      // type for later ones of the same name.
      placeTypes[*name] = placeType;
    }
    if (!adList) {
      // A missing list is a warning, since a placement may have no units; a list of the wrong type
      // is an error below.
      c.warning(Child(path, "adList"), "missing: the placement has no ad units");
      continue;
    }
    if (!adList->is_array()) {
      c.error(Child(path, "adList"), std::string("must be an array, not ") + TypeName(*adList));
      continue;
    }
    for (size_t k = 0; k < adList->size(); ++k) {
      const json& a = (*adList)[k];
      std::string apath = Index(Child(path, "adList"), k);
      if (!a.is_object()) {
        c.error(apath, std::string("an ad entry must be an object, not ") + TypeName(a));
        continue;
      }
      c.unknownKeys(a, apath, knownAd);
      for (const char* key : {"source", "adid", "bannerPosition"})
        c.text(a, apath, key);
      std::optional<std::string> source = KEMBJson::getText(a, "source");
      // Whether a controller is built: only then are its numbers read.
      bool accepted = false;
      // The first reason that applies is reported and the rest are not tried, so an entry gets one
      // refusal warning at most. The order runs from the entry itself to its vendor, its network
      // and its placement.
      if (!source || source->empty()) {
        c.warning(Child(apath, "source"), "missing: the ad entry is refused");
      } else if (auto v = vendors.find(*source); v == vendors.end() || !v->second) {
        c.warning(Child(apath, "source"), "\"" + *source +
                                              "\" has no vendor entry with an app id: the ad entry "
                                              "is refused");
      } else if (!networks.count(*source)) {
        c.warning(Child(apath, "source"),
                  "\"" + *source + "\" has no ad controllers: the ad entry is refused");
      } else if (placeType == 1) {
        c.warning(apath, "a Splash placement (type 1) gets no controller: the ad entry is refused");
      } else {
        accepted = true;
      }
      // The same fault weighs differently by fate: a missing loadSecond is an error in an accepted
      // Banner entry, but a warning with the note about refusal in a Splash one, where no
      // controller would read it.
      Severity sev = accepted ? Severity::Error : Severity::Warning;
      std::string consequence = accepted ? "" : " (harmless only while the entry is refused)";
      c.integer(a, apath, "loadSecond", true, sev, consequence);
      c.integer(a, apath, "showTimes", true, sev, consequence);
      // Asked just for accepted entries, as a refused one has no controller that could want a unit
      // id.
      if (accepted && !KEMBJson::member(a, "adid"))
        c.warning(Child(apath, "adid"), "missing: the controller has no unit id");
    }
  }
}

std::string KindName(ConfigKind k) {
  return k == ConfigKind::Advert ? "ad configuration" : "game-box configuration";
}

}  // namespace

// The file name decides before the content, ignoring case: "Release-ADCFG.json" is an ad
// configuration whatever it holds. A name with both words counts as advert because that test comes
// first. Text that cannot be parsed and has a neutral name falls to GameBox, and its parse fault
// is then reported by the check.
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

// When the text is not a JSON object, the result holds just the one fault at "$", as neither
// walker is run.
std::vector<ConfigFault> CheckConfigDocument(ConfigKind kind, const std::string& text) {
  Checker c;
  if (auto doc = c.parseObject(text)) {
    if (kind == ConfigKind::Advert)
      CheckAdvert(c, *doc);
    else
      CheckGameBox(c, *doc);
  }
  return c.faults;
}

int RunConfigCheck(AppContext&, const std::vector<std::string>& files) {
  return RunConfigCheck(files, std::cout);
}

int RunConfigCheck(const std::vector<std::string>& files, std::ostream& out) {
  // An empty file list answers 1, so a script whose file pattern matched nothing does not pass by
  // accident.
  bool allGood = !files.empty();
  for (const auto& file : files) {
    std::string why;
    // The read is bounded by the default JSON byte limit, so an oversized file is refused with a
    // reason before it is parsed.
    std::optional<std::string> read = engine::TextFile::Read(file, engine::JsonLimits{}.maxBytes, &why);
    if (!read) {
      out << file << ": cannot read the file: " << why << "\n";
      allGood = false;
      // An unreadable file fails the run, but the files after it are still checked.
      continue;
    }
    std::string text = std::move(*read);
    ConfigKind kind = GuessConfigKind(file, text);
    auto faults = CheckConfigDocument(kind, text);
    size_t errors = 0, warnings = 0;
    // The conditional picks which of the two counters is incremented, not a value.
    for (const auto& f : faults)
      (f.severity == Severity::Error ? errors : warnings)++;
    out << file << ": " << KindName(kind) << "\n";
    for (const auto& f : faults)
      out << "  " << (f.severity == Severity::Error ? "error  " : "warning") << " " << f.path << ": "
          << f.message << "\n";
    out << file << ": " << errors << (errors == 1 ? " error, " : " errors, ") << warnings
        << (warnings == 1 ? " warning" : " warnings")
        << (errors ? ": would not apply completely" : ": applies") << "\n";
    // Warnings alone leave the result at 0; errors in a single file make the whole run answer 1.
    if (errors)
      allGood = false;
  }
  return allGood ? 0 : 1;
}

// ---------------------------------------------------------------------------------------------
// config refresh

namespace {

// A refresh with no answer at all (a server that accepts and never replies) gives up after this.
constexpr auto kRefreshLimit = std::chrono::seconds(120);

std::string Compact(const json& v) {
  return engine::JsonReader::Summary(v, 100);
}

// Elements of an array by their "name" (vendors, placements), when every one has a distinct name.
std::optional<std::map<std::string, const json*>> ByName(const json& arr) {
  // The map points into arr, so it is valid only while arr lives unchanged. A failed emplace means
  // a repeated name, which makes matching by name ambiguous and gives nullopt. An empty array
  // gives an empty map, so it can still be compared with a named one.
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
  // The budget is shared by the whole recursion. Starting from 40 it prints 40 lines; the next
  // call finds 0, lowers it to -1 and prints the dots once, and later calls go below -1 and print
  // nothing.
  auto line = [&](const std::string& text) {
    if (budget-- > 0)
      out << "  " << text << "\n";
    else if (budget == -1)
      out << "  ...\n";
  };
  // Keys of the new document come first, added or changed, and removed keys follow. Equal subtrees
  // are not entered, so they cost no budget.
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
    // Both sides must be matchable by name. Then an element that merely moved is compared with its
    // own earlier self and not with whatever now stands at its index.
    auto na = ByName(a), nb = ByName(b);
    if (na && nb) {
      for (const auto& [name, value] : *nb) {
        std::string p = path + "[" + json(name).dump() + "]";
        auto it = na->find(name);
        if (it == na->end())
          line("+ " + p + ": " + Compact(*value));
        else if (*it->second != *value)
          Diff(out, p, *it->second, *value, budget);
      }
      for (const auto& [name, value] : *na)
        if (!nb->count(name))
          line("- " + path + "[" + json(name).dump() + "]: " + Compact(*value));
      return;
    }
    // Unnamed arrays are compared by index if their lengths agree: [1,2,3] to [1,5,3] gives one
    // line for index 1. With different lengths an insertion would shift the rest, so they fall to
    // the single line below.
    if (a.size() == b.size()) {
      for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
          Diff(out, Index(path, i), a[i], b[i], budget);
      return;
    }
  }
  // Reached for scalars, for values of different kinds and for arrays that could not be paired up.
  line("~ " + path + ": " + Compact(a) + " -> " + Compact(b));
}

// What changed from the document in use before to the one stored now.
void PrintChange(std::ostream& out, const char* title, const std::optional<std::string>& before,
                 const std::optional<std::string>& storedBefore,
                 const std::optional<std::string>& storedAfter) {
  // Whether something changed is decided by the stored texts, but the diff starts from the
  // document in use. On a first refresh nothing was stored, yet another document may have been in
  // use, and that is the useful comparison.
  if (storedAfter == storedBefore) {
    out << title << ": not changed\n";
    return;
  }
  out << title << ": updated and stored\n";
  auto oldDoc = before ? KEMBJson::tryParseObject(*before) : std::nullopt;
  auto newDoc = storedAfter ? KEMBJson::tryParseObject(*storedAfter) : std::nullopt;
  if (!newDoc)
    return;
  int budget = 40;
  // Without a readable old document the diff starts from an empty object, so the top-level keys of
  // the new one are listed as added.
  Diff(out, "$", oldDoc ? *oldDoc : json::object(), *newDoc, budget);
}

}  // namespace

int RunConfigRefresh(AppContext&, const std::optional<std::string>& server) {
  return RunConfigRefresh(server, std::cout);
}

int RunConfigRefresh(const std::optional<std::string>& server, std::ostream& out) {
  using Kemb::KEMBManager;
  using Kemb::KEMBUtil;
  engine::Platform& platform = engine::Platform::get();
  // Set before the address is read below, so the option wins over the configured server.
  if (server)
    platform.settings().set("config_server", *server);
  const std::string base = platform.settings().get("config_server");
  // Leaves before a host is installed or the SDK started, so there is nothing to undo.
  if (base.empty()) {
    out << "config refresh: no configuration server: set \"config_server\" in settings.json or pass --server "
           "URL\n";
    return 1;
  }

  // The SDK needs a host to tell about a new game-box configuration.
  std::shared_ptr<DesktopHost> host;
  // A host that is already installed is kept. The local pointer is filled only when one is made
  // here, and the clean-up at the end uses it to know whether to remove it.
  if (!Kemb::KEMBHostBridge::host()) {
    host = std::make_shared<DesktopHost>(platform.app().dataDir());
    Kemb::KEMBHostBridge::setHost(host);
  }
  engine::adclients::AdSimulator::configure(
      engine::adclients::AdSimSettings::FromSettings(platform.settings()));

  // Start the SDK as a launch does, except that a refresh is not a launch of the game.
  const int32_t runCount = KEMBUtil::getPreferenceInt(KEMBUtil::PREFERENCE_TAG_APPRUNCOUNT);
  if (!KEMBManager::m_ifInit) {
    KEMBManager::init();
    // A negative count is taken to mean that none was stored, so the preference is deleted instead
    // of being written as a negative number.
    if (runCount < 0)
      KEMBUtil::delPreference(KEMBUtil::PREFERENCE_TAG_APPRUNCOUNT);
    else
      KEMBUtil::setPreferenceInt(KEMBUtil::PREFERENCE_TAG_APPRUNCOUNT, runCount);
  }
  // These copies are taken after init and before the update. Taken later, they would already hold
  // the new documents and PrintChange would find no difference.
  const std::optional<std::string> gbStored =
      KEMBUtil::getPreferenceString(KEMBUtil::PREFERENCE_TAG_GBCONFIG);
  const std::optional<std::string> adStored =
      KEMBUtil::getPreferenceString(KEMBUtil::PREFERENCE_TAG_ADCONFIG);
  const std::optional<std::string> gbInUse =
      KEMBManager::m_gbcfgJson ? std::optional<std::string>(KEMBManager::m_gbcfgJson->dump()) : std::nullopt;
  // Without a stored ad configuration, the adcfg.json from the streaming assets counts as the one
  // in use.
  const std::optional<std::string> adInUse = KEMBUtil::isNullorEmptyString(adStored)
                                                 ? KEMBUtil::getStringFromStreamingAssets("adcfg.json")
                                                 : adStored;
  out << "config refresh: " << base << " channel "
      << Show(json(std::string(KEMBUtil::orEmpty(KEMBManager::m_channel)))) << "\n";

  // The update coroutine hands back no result here, so its failures are learnt from the log: the
  // sink collects entries while it runs and the errors are counted afterwards.
  auto sink = std::make_shared<engine::MemorySink>();
  engine::Log::get().addSink(sink);
  bool finished = false;
  {
    engine::World world;
    world.setDispatcher(&platform.dispatcher());
    world.StartCoroutine(KEMBManager::updateRemoteConfig());
    const auto deadline = std::chrono::steady_clock::now() + kRefreshLimit;
    // The deadline is real time while the world gets 0.02 s per step. With a sleep of about 2 ms,
    // world time can run up to ten times faster than the clock, so waits inside the coroutine pass
    // quickly.
    while (world.routineCount() > 0 && std::chrono::steady_clock::now() < deadline) {
      world.Step(0.02f);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Has to be read inside the block, as the world and its routine count are gone after it.
    finished = world.routineCount() == 0;
  }  // a request still running is aborted here
  engine::Log::get().removeSink(sink);

  PrintChange(out, "game-box configuration (gbconfig)", gbInUse, gbStored,
              KEMBUtil::getPreferenceString(KEMBUtil::PREFERENCE_TAG_GBCONFIG));
  PrintChange(out, "ad configuration (adconfig)", adInUse, adStored,
              KEMBUtil::getPreferenceString(KEMBUtil::PREFERENCE_TAG_ADCONFIG));
  size_t errors = 0;
  // One error in the log is enough to fail the refresh, even when a new document was stored and
  // printed above.
  for (const auto& e : sink->entries())
    if (e.level == engine::LogLevel::Error) {
      out << "error: " << e.line << "\n";
      ++errors;
    }
  if (!finished) {
    out << "error: no answer within " << kRefreshLimit.count() << " s\n";
    ++errors;
  }
  out << "config refresh: " << (errors ? "failed" : "done") << "\n";

  engine::adclients::AdSimulator::instance().reset();
  // A host that was there before stays. Our own is taken off the bridge before the local pointer
  // lets it go.
  if (host) {
    Kemb::KEMBHostBridge::setHost(nullptr);
    host.reset();
  }
  return errors ? 1 : 0;
}

}  // namespace app
