// KEMBConfigSchema: the key tables, names and rules of gbcfg.json and adcfg.json, and the check that
// walks a whole document and keeps going after a fault (the SDK itself stops applying an ad
// document at its first fault). Values are converted with the SDK's own JSON helpers, so
// "converts" means the same here as when the documents are applied.
#include "sdk/KEMBConfigSchema.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>

#include "engine/JsonReader.h"
#include "sdk/KEMBJson.h"
#include "sdk/KEMBManager.h"
#include "sdk/advertisement/AdvertConstants.h"
#include "sdk/advertisement/AdvertPlacement.h"
#include "sdk/advertisement/topon/AdvertTopOnBannerController.h"

namespace Kemb {

namespace {

using nlohmann::json;
using Severity = KEMBConfigFinding::Severity;

// ---------------------------------------------------------------------------------------------
// JSON paths and fault collection

std::string Child(const std::string& path, const std::string& key) {
  // A key of letters, digits and underscores that does not start with a digit is written with a
  // dot, as in "$.loadSecond"; another one goes in brackets and quotes, as in $["my key"]. The
  // casts matter because isdigit and isalnum are undefined for negative char values.
  bool plain = !key.empty() && !std::isdigit(static_cast<unsigned char>(key[0]));
  for (char c : key)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
      plain = false;
  if (plain)
    return path + "." + engine::JsonReader::Truncate(key, 60);
  // With the replace handler, dump() writes a substitute character for invalid UTF-8 where it
  // would otherwise throw, so a damaged key can still be reported.
  return path + "[" +
         json(engine::JsonReader::Truncate(key, 60)).dump(-1, ' ', false, json::error_handler_t::replace) +
         "]";
}

// Counts from 0, as the array does: the first placement is "$.placeList[0]".
std::string Index(const std::string& path, size_t i) {
  return path + "[" + std::to_string(i) + "]";
}

std::string Show(const json& v) {
  return engine::JsonReader::Summary(v, 60);
}

// The names carry their article because the messages insert them as they are, as in "must be an
// array, not a string".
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

// Works byte by byte, so it is meant for ASCII key names. The cast keeps negative char values out
// of tolower, where they are undefined.
std::string Lower(std::string s) {
  for (char& c : s)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Collects the findings of one walk in the order they are met. Its reading methods turn a bad
// value into a finding and an empty result, so the caller can go on with the next member.
class Checker {
 public:
  std::vector<KEMBConfigFinding> faults;

  void error(const std::string& path, std::string msg) {
    faults.push_back({Severity::Error, path, std::move(msg)});
  }
  void warning(const std::string& path, std::string msg) {
    faults.push_back({Severity::Warning, path, std::move(msg)});
  }
  void add(Severity s, const std::string& path, std::string msg) {
    faults.push_back({s, path, std::move(msg)});
  }

  // Parses the text into an object; reports and answers none otherwise.
  std::optional<json> parseObject(const std::string& text) {
    // Tested before parsing so that blank text gets a plain message and not a parser error.
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
      error("$", "the document is empty");
      return std::nullopt;
    }
    json doc;
    try {
      doc = engine::JsonReader::Parse(text, "$");
    } catch (const engine::JsonReadError& e) {
      // The byte position is put in front only when the parser knows one.
      error("$",
            (e.position() ? "at byte " + std::to_string(*e.position()) + ": " : std::string()) + e.reason());
      return std::nullopt;
    }
    // Valid JSON can still have the wrong outermost value: "[1]" parses, but is refused here as an
    // array.
    if (!doc.is_object()) {
      error("$", std::string("the document must be a JSON object, not ") + TypeName(doc));
      return std::nullopt;
    }
    return doc;
  }

  // Every key the SDK does not read, with the nearest known key. `reserved` names a prefix whose
  // keys are checked elsewhere (the game-box document's pacing keys).
  void unknownKeys(const json& obj, const std::string& path, const std::vector<std::string>& known,
                   const char* reserved = nullptr) {
    for (const auto& [key, value] : obj.items()) {
      if (std::find(known.begin(), known.end(), key) != known.end())
        continue;
      // A reserved key is passed over without a finding, so the caller has to check those keys
      // itself, as CheckGameBox does.
      if (reserved && key.rfind(reserved, 0) == 0)
        continue;
      // The beginning of the note picks the wording below, so the words "did you mean" must stay
      // the same as in unknownKeyNote().
      const std::string note = KEMBConfigSchema::unknownKeyNote(key, known);
      if (note.empty())
        warning(Child(path, key), "unknown key, ignored");
      else if (note.rfind("did you mean", 0) == 0)
        warning(Child(path, key), "unknown key, ignored: " + note);
      else
        warning(Child(path, key), "unknown key, ignored (" + note + ")");
    }
  }

  // A member read as text: anything converts, but only strings and numbers read as intended.
  void text(const json& obj, const std::string& path, const char* key) {
    const json* v = KEMBJson::member(obj, key);
    // An absent key is no fault here; callers that need the key test for it themselves.
    if (!v || v->is_string() || v->is_number())
      return;
    if (v->is_null())
      warning(Child(path, key), "null reads as if the key were absent");
    else
      warning(Child(path, key), std::string("expected a text, found ") + TypeName(*v) + "; it reads as " +
                                    Show(json(*KEMBJson::toText(v))));
  }

  // A required (or present optional) integer member; answers its value when it converts.
  std::optional<int32_t> integer(const json& obj, const std::string& path, const char* key, bool required,
                                 Severity severity, const std::string& consequence) {
    // `required` decides only about an absent key. A value that is present but does not convert is
    // reported either way, with the given severity and consequence.
    const json* v = KEMBJson::member(obj, key);
    if (!v) {
      if (required)
        add(severity, Child(path, key), "required 32-bit integer is missing" + consequence);
      return std::nullopt;
    }
    // The SDK's own conversion decides what counts as an integer, so a text such as "30" may pass.
    // Catching its exception is what lets the walk go on after a bad value.
    try {
      return KEMBJson::toInt(v, key);
    } catch (const Kemb::KEMBJsonError&) {
      add(severity, Child(path, key), "expected a 32-bit integer, found " + Show(*v) + consequence);
      return std::nullopt;
    }
  }

  // Follows the rules of integer(). An empty result can mean absent or unreadable, so a caller
  // that needs a value must choose a default, as CheckAdvert does for "notinit".
  std::optional<bool> boolean(const json& obj, const std::string& path, const char* key, bool required,
                              Severity severity, const std::string& consequence) {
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
  const auto& suffixes = KEMBConfigSchema::advertParamSuffixes();
  // Keys with the pacing prefix are left out here because the loop at the end judges them by their
  // shape and value.
  c.unknownKeys(doc, "$", KEMBConfigSchema::gameBoxKeys(), KEMBManager::ADVERTPARAM_PREFIX);
  for (const char* key : {"appname", "appdesc", "channel", "base_application_id"})
    c.text(doc, "$", key);
  for (const char* key : {"debug", "uselocal"})
    c.boolean(doc, "$", key, false, Severity::Error, "; the SDK cannot read the document past it");
  // A null channel gets two warnings: text() above reports the null, and this one says what
  // follows from it.
  const json* channel = KEMBJson::member(doc, "channel");
  if (!channel || channel->is_null())
    c.warning("$.channel", "missing: a stored copy without a channel is not used at the next launch");

  for (const auto& [key, value] : doc.items()) {
    if (key.rfind(KEMBManager::ADVERTPARAM_PREFIX, 0) != 0)
      continue;
    std::string path = Child("$", key);
    // Number and text take the same way: 5 and "5" both become the text "5" and then the integer
    // 5, while "five" is an error.
    std::optional<std::string> v = KEMBJson::toText(&value);
    if (!v || !KEMBJson::parseDecimalInt(*v))
      c.error(path, "expected a decimal integer (number or text), found " + Show(value) +
                        "; the SDK reads it as 0 with an error line");
    // advertparam_<placement>_<suffix>, the placement name may itself contain "_".
    size_t last = key.rfind('_');
    // 12 is the length of "advertparam_", so the last underscore must come after at least one
    // character of a placement name. In "advertparam_levelend_it_lowerlevel" it is at 23 and the
    // suffix is "lowerlevel"; in "advertparam_lowerlevel" it is at 11, so no placement is named
    // and the key is not shaped.
    bool shaped = key.rfind("advertparam_", 0) == 0 && last != std::string::npos && last > 12 &&
                  std::find(suffixes.begin(), suffixes.end(), key.substr(last + 1)) != suffixes.end();
    if (!shaped) {
      c.warning(path,
                "no pacing rule reads this key (use advertparam_<placement>_lowerlevel, _levelinterval "
                "or _levelcoolingtime)");
      // Without a known suffix there is no rule to explain, so the check for values below 0 is
      // skipped.
      continue;
    }
    // A number below 0 applies, but the pacing reads it as "no rule".
    std::optional<int32_t> n = v ? KEMBJson::parseDecimalInt(*v) : std::nullopt;
    // A value that did not parse has been reported above, and 0 or more needs no remark.
    if (!n || *n >= 0)
      continue;
    // The key is shaped at this point, so the suffix is one of the three in advertParamSuffixes()
    // and the last branch below can only be the cooling time.
    const std::string suffix = key.substr(last + 1);
    const std::string is = Show(value) + " is below 0: ";
    if (suffix == KEMBManager::ADVERTPARAM_LL_SUFFIX)
      c.warning(path, is + "the SDK uses it as 0, no lowest level (every level can show the ad)");
    else if (suffix == KEMBManager::ADVERTPARAM_LI_SUFFIX)
      c.warning(path, is + "the SDK uses it as 0, no level interval (every level end can show the ad)");
    else
      c.warning(path, is + "the SDK uses it as 0, no cooling time between two shows");
  }
}

// ---------------------------------------------------------------------------------------------
// adcfg.json

bool Listed(const std::vector<std::string>& list, const std::string& value) {
  // Compares exactly, so "admob" is not found in a list that holds "Admob".
  return std::find(list.begin(), list.end(), value) != list.end();
}

// Joins the names of a table for a message: the play models give "Priority, Rotate, Random".
template <class Pairs>
std::string Names(const Pairs& pairs) {
  std::string out;
  for (const auto& [name, value] : pairs)
    out += (out.empty() ? "" : ", ") + name;
  return out;
}

// An id or a name that would corrupt the event parameters or the log lines.
void SafeText(Checker& c, const std::string& path, const std::optional<std::string>& v, const char* what,
              int allowBars = 0) {
  // An absent value passes, because the callers report absence with its own consequence.
  if (!v)
    return;
  if (auto why = KEMBConfigSchema::unsafeText(*v, allowBars))
    c.error(path, std::string(what) + " " + *why + ": the SDK refuses it");
}

// The shape of a vendor's app id, by network.
void VendorIdShape(Checker& c, const std::string& path, const std::string& name,
                   const std::optional<std::string>& appid, bool notinit) {
  // An absent app id is left to CheckAdvert, which knows whether the vendor is to be started.
  if (!appid)
    return;
  // A TopOn id needs one bar between its two parts, so one is allowed here. A vendor marked
  // "notinit" is checked for unsuitable characters but not for its two parts.
  if (name == AdvertConstants::ADSOURCE_TOPON) {
    SafeText(c, path, appid, "the app id", 1);
    if (notinit)
      return;
    // Reports only an empty part: "abc|" has an empty app key. A text without a bar splits into
    // nothing and is reported by CheckAdvert, so the same fault is not listed twice.
    if (auto parts = KEMBConfigSchema::splitTopOnAppId(appid);
        parts && (parts->appId.empty() || parts->appKey.empty()))
      c.error(path, std::string("a TopOn app id is \"<app id>|<app key>\" with both parts, but its ") +
                        (parts->appId.empty() ? "app id" : "app key") + " is empty: " + Show(json(*appid)));
    return;
  }
  SafeText(c, path, appid, "the app id");
  if (name == AdvertConstants::ADSOURCE_ADMOB) {
    // App ids and ad unit ids look alike except for "~" and "/", so finding the other sign lets
    // the message say that the two were mixed up.
    if (appid->find('~') == std::string::npos)
      c.error(path,
              "an AdMob app id has the form \"ca-app-pub-<publisher>~<app>\" (with \"~\"), found " +
                  Show(json(*appid)) +
                  (appid->find('/') != std::string::npos ? ": this is an ad unit id (with \"/\")" : ""));
  } else if (name == AdvertConstants::ADSOURCE_UNITY && appid->empty()) {
    c.error(path, "the Unity game id is empty");
  }
}

// The shape of an ad entry's unit id, by network.
void UnitIdShape(Checker& c, const std::string& path, const std::string& source, const std::string& adid) {
  // Returns at once, so an empty id is not also reported for lacking the "/".
  if (adid.empty()) {
    c.error(path, "the " + source + " unit id is empty");
    return;
  }
  if (source == AdvertConstants::ADSOURCE_ADMOB && adid.find('/') == std::string::npos)
    c.error(path, "an AdMob ad unit id has the form \"ca-app-pub-<publisher>/<unit>\" (with \"/\"), found " +
                      Show(json(adid)) +
                      (adid.find('~') != std::string::npos ? ": this is an app id (with \"~\")" : ""));
}

// The vendors are walked first because they decide which ad entries can get a controller. If their
// list is absent or malformed, the placements are still checked, and entries that name a source
// are then reported as refused for lack of a vendor.
void CheckAdvert(Checker& c, const json& doc) {
  const auto& networks = KEMBConfigSchema::networks();
  c.unknownKeys(doc, "$", KEMBConfigSchema::adDocumentKeys());

  // Vendors: source -> whether it has an app id (a later entry of the same source replaces it).
  std::map<std::string, bool> vendors;
  const json* vendorList = KEMBJson::member(doc, "vendorList");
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
      c.unknownKeys(v, path, KEMBConfigSchema::vendorKeys());
      // An absent or unreadable "notinit" counts as false, so the vendor is checked as one that
      // will be started.
      bool notinit = c.boolean(v, path, "notinit", false, Severity::Error, "").value_or(false);
      c.text(v, path, "name");
      c.text(v, path, "appid");
      std::optional<std::string> name = KEMBJson::getText(v, "name");
      std::optional<std::string> appid = KEMBJson::getText(v, "appid");
      SafeText(c, Child(path, "name"), name, "the network name");
      if (name)
        VendorIdShape(c, Child(path, "appid"), *name, appid, notinit);
      // A vendor without a name is not put in the map, so it cannot make an ad entry acceptable.
      if (!name || name->empty()) {
        c.warning(Child(path, "name"), "missing: the vendor is skipped, no network is started or recorded");
        continue;
      }
      // The last entry of a name decides. When a first "Admob" has an app id and a second has
      // none, the map holds false and the ad entries for "Admob" are reported as refused.
      vendors[*name] = appid.has_value();
      // For a TopOn vendor that is started, an absent or unsplittable app id is an error. With
      // "notinit", or for another network, an absent id falls to the warning below.
      if (!notinit && *name == AdvertConstants::ADSOURCE_TOPON) {
        if (!appid)
          c.error(Child(path, "appid"),
                  "a TopOn vendor that is started needs \"appid\" as \"<app id>|<app key>\"");
        else if (!KEMBConfigSchema::splitTopOnAppId(appid))
          c.error(Child(path, "appid"),
                  "a TopOn app id must be \"<app id>|<app key>\", found " + Show(json(*appid)));
      } else if (!appid) {
        c.warning(Child(path, "appid"), "missing: \"" + *name +
                                            "\" is recorded without an app id, so its ad "
                                            "entries are refused");
      }
      // An unlisted name is only a warning because the vendor is still recorded. The list of known
      // networks is added for names that are not in recordedOnlySources() either, where a typing
      // error is likelier.
      if (!notinit && !Listed(networks, *name))
        c.warning(Child(path, "name"), "\"" + *name + "\" is not a network that can be started here" +
                                           (Listed(KEMBConfigSchema::recordedOnlySources(), *name)
                                                ? ""
                                                : " (known: Admob, TopOn, Unity)") +
                                           "; it is only recorded");
    }
  }

  // Without a usable list there is nothing left to walk, so both faults below end the check. The
  // findings about the vendors are kept.
  const json* placeList = KEMBJson::member(doc, "placeList");
  if (!placeList) {
    c.error("$.placeList", "missing: the document is refused after its vendors were started");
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
    c.unknownKeys(p, path, KEMBConfigSchema::placementKeys());
    for (const char* key : {"name", "type", "playModel"})
      c.text(p, path, key);
    std::optional<std::string> name = KEMBJson::getText(p, "name");
    std::optional<std::string> type = KEMBJson::getText(p, "type");
    std::optional<std::string> model = KEMBJson::getText(p, "playModel");
    auto named = [](const auto& pairs, const std::string& v) {
      return std::any_of(pairs.begin(), pairs.end(), [&](const auto& p) { return p.first == v; });
    };
    // Only a type that is present and unknown is reported here. An absent type also reads as
    // Splash, which shows up below as a warning on its ad entries.
    if (type && !named(KEMBConfigSchema::placementTypes(), *type))
      c.warning(Child(path, "type"), "unknown type " + Show(json(*type)) + " reads as Splash (" +
                                         Names(KEMBConfigSchema::placementTypes()) + ")");
    if (model && !named(KEMBConfigSchema::playModels(), *model))
      c.warning(Child(path, "playModel"), "unknown play model " + Show(json(*model)) +
                                              " reads as Priority (" + Names(KEMBConfigSchema::playModels()) +
                                              ")");
    // Both are checked before the name, so even a placement that is skipped for having no name
    // gets its faults listed.
    c.integer(p, path, "launchTime", true, Severity::Error, "");
    c.boolean(p, path, "show", true, Severity::Error, "");

    const json* adList = KEMBJson::member(p, "adList");
    SafeText(c, Child(path, "name"), name, "the placement name");
    if (!name || name->empty()) {
      c.warning(Child(path, "name"), "missing or empty: the placement is skipped with its ad entries");
      continue;
    }
    int placeType = KEMBConfigSchema::placementType(type);
    // Entries under a repeated name are judged by the type of the first placement. If the first is
    // a Banner and the second says Splash, the second one's entries are still treated as banner
    // entries.
    if (auto it = placeTypes.find(*name); it != placeTypes.end()) {
      c.warning(path, "a second placement named " + Show(json(*name)) +
                          ": its ad entries join the first one, its other keys are ignored");
      placeType = it->second;
    } else {
      // Recorded before the ad list is looked at, so a placement without ad units still holds its
      // name and type for a later one.
      placeTypes[*name] = placeType;
    }
    if (!adList) {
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
      c.unknownKeys(a, apath, KEMBConfigSchema::adEntryKeys());
      for (const char* key : {"source", "adid", "bannerPosition"})
        c.text(a, apath, key);
      std::optional<std::string> source = KEMBJson::getText(a, "source");
      // Whether a controller is built: only then are its numbers read.
      bool accepted = false;
      // The tests run from the source to the placement type, and only the first reason for a
      // refusal is reported. The vendor must have an app id but need not be started: one marked
      // "notinit" still lets its entries through.
      if (!source || source->empty()) {
        c.warning(Child(apath, "source"), "missing: the ad entry is refused");
      } else if (auto v = vendors.find(*source); v == vendors.end() || !v->second) {
        c.warning(Child(apath, "source"), "\"" + *source +
                                              "\" has no vendor entry with an app id: the ad entry "
                                              "is refused");
      } else if (!Listed(networks, *source)) {
        c.warning(Child(apath, "source"),
                  "\"" + *source + "\" has no ad controllers: the ad entry is refused");
      } else if (placeType == AdvertConstants::ADTYPE_SPLASH) {
        c.warning(apath, "a Splash placement (type 1) gets no controller: the ad entry is refused");
      } else {
        accepted = true;
      }
      // The same bad number is an error when a controller would read it and a warning when the
      // entry is refused. The consequence text tells the reader that the warning matters again
      // once the entry becomes valid.
      Severity sev = accepted ? Severity::Error : Severity::Warning;
      std::string consequence = accepted ? "" : " (harmless only while the entry is refused)";
      const std::optional<int32_t> lifetime = c.integer(a, apath, "loadSecond", true, sev, consequence);
      const std::optional<int32_t> shows = c.integer(a, apath, "showTimes", true, sev, consequence);
      if (accepted) {
        // Both apply as the SDK reads them; say what it does with a value that is not as meant.
        for (const char* key : {"loadSecond", "showTimes"}) {
          // Covers a number written as text: "30" converts to 30 and gets a warning. A text that
          // does not convert leaves `n` empty and has been reported by integer() already.
          const json* v = KEMBJson::member(a, key);
          const std::optional<int32_t>& n = std::string_view(key) == "loadSecond" ? lifetime : shows;
          if (v && v->is_string() && n)
            c.warning(Child(apath, key), "expected a number, found the text " + Show(*v) +
                                             ": the SDK reads it as " + std::to_string(*n));
        }
        // 0 itself passes without a remark, as it is the plain way to write "no lifetime"; the
        // same goes for the show limit below.
        if (lifetime && *lifetime < 0)
          c.warning(Child(apath, "loadSecond"),
                    std::to_string(*lifetime) +
                        " is below 0: the SDK uses it as 0, no lifetime (a loaded ad never expires)");
        if (shows && *shows < 0)
          c.warning(Child(apath, "showTimes"),
                    std::to_string(*shows) +
                        " is below 0: the SDK uses it as 0, no show limit (the ad is not reloaded "
                        "after a number of shows)");
      }
      std::optional<std::string> adid = KEMBJson::getText(a, "adid");
      // Checked for refused entries too, and as an error in both cases.
      SafeText(c, Child(apath, "adid"), adid, "the unit id");
      // An absent id and an empty one are separate faults: the first is reported here, the second
      // by UnitIdShape(), which needs a text to look at.
      if (accepted && !adid)
        c.error(Child(apath, "adid"), "missing: the controller has no unit id, so it never loads");
      else if (accepted)
        UnitIdShape(c, Child(apath, "adid"), *source, *adid);
      // The message names the first position as the fallback and the last as the alternative, so
      // it relies on the order of bannerPositions() and on its having two entries.
      const auto& positions = KEMBConfigSchema::bannerPositions();
      if (std::optional<std::string> where = KEMBJson::getText(a, "bannerPosition");
          where && !Listed(positions, *where))
        c.warning(Child(apath, "bannerPosition"), "unknown position " + Show(json(*where)) + " reads as " +
                                                      positions.front() + " (" + positions.front() + ", " +
                                                      positions.back() + ")");
    }
  }
}

// The placements the game shows: each must be there, on, of its type, with an ad entry.
void CheckRequired(Checker& c, const json& doc, const std::vector<KEMBRequiredPlacement>& required) {
  // CheckAdvert has already reported an absent or malformed list, so this returns without a second
  // finding.
  const json* placeList = KEMBJson::member(doc, "placeList");
  if (!placeList || !placeList->is_array())
    return;
  for (const KEMBRequiredPlacement& r : required) {
    // The search stops at the first placement of the name, because a repeated one only adds ad
    // entries and its other keys are ignored.
    std::optional<size_t> at;
    for (size_t i = 0; i < placeList->size() && !at; ++i)
      if ((*placeList)[i].is_object() && KEMBJson::getText((*placeList)[i], "name") == r.name)
        at = i;
    if (!at) {
      c.error("$.placeList", "no placement \"" + r.name + "\" (" + r.type + "): " + r.usedBy +
                                 " shows it, and shows nothing without it");
      // The checks below read the placement that was found, so they must be skipped when there is
      // none.
      continue;
    }
    const json& p = (*placeList)[*at];
    const std::string path = Index("$.placeList", *at);
    // Only a real false counts as switched off. An absent or unreadable "show" has been reported
    // by CheckAdvert.
    const json* show = KEMBJson::member(p, "show");
    if (show && show->is_boolean() && !show->get<bool>())
      c.error(Child(path, "show"), "\"" + r.name + "\" is switched off: " + r.usedBy + " shows it");
    const std::optional<std::string> type = KEMBJson::getText(p, "type");
    // Both names go through placementType(), so an absent or unknown type is compared as Splash
    // and is reported when the game needs another type.
    if (KEMBConfigSchema::placementType(type) != KEMBConfigSchema::placementType(r.type))
      c.error(Child(path, "type"), "\"" + r.name + "\" must be of type " + r.type + " for " + r.usedBy +
                                       ", found " + (type ? Show(json(*type)) : std::string("none")));
    // Asks only whether the list has an entry. Whether that entry would get a controller is
    // decided in CheckAdvert.
    const json* adList = KEMBJson::member(p, "adList");
    if (!adList || !adList->is_array() || adList->empty())
      c.error(Child(path, "adList"), "\"" + r.name + "\" has no ad entry: " + r.usedBy + " shows nothing");
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The tables

const std::vector<std::string>& KEMBConfigSchema::gameBoxKeys() {
  // Like the other tables here, this one is a local static: it is built on the first call, which
  // avoids depending on the order in which files initialise their globals, and the returned
  // reference stays valid between calls.
  static const std::vector<std::string> keys{"appname", "appdesc",  "channel",
                                             "debug",   "uselocal", "base_application_id"};
  return keys;
}

// CheckGameBox accepts a pacing key only with one of these endings and treats the third as the
// last remaining case. A fourth suffix would need a branch of its own there.
const std::vector<std::string>& KEMBConfigSchema::advertParamSuffixes() {
  static const std::vector<std::string> keys{KEMBManager::ADVERTPARAM_LL_SUFFIX,
                                             KEMBManager::ADVERTPARAM_LI_SUFFIX,
                                             KEMBManager::ADVERTPARAM_LCT_SUFFIX};
  return keys;
}

const std::vector<std::string>& KEMBConfigSchema::adDocumentKeys() {
  static const std::vector<std::string> keys{AdvertConstants::CFG_TAG_VENDORLIST,
                                             AdvertConstants::CFG_TAG_PLACEMENTLIST};
  return keys;
}

const std::vector<std::string>& KEMBConfigSchema::vendorKeys() {
  static const std::vector<std::string> keys{AdvertConstants::CFG_TAG_NAME, AdvertConstants::CFG_TAG_APPID,
                                             AdvertConstants::CFG_TAG_NOTINIT};
  return keys;
}

const std::vector<std::string>& KEMBConfigSchema::placementKeys() {
  static const std::vector<std::string> keys{AdvertConstants::CFG_TAG_NAME,
                                             AdvertConstants::CFG_TAG_TYPE,
                                             AdvertConstants::CFG_TAG_PLACEMENTPLAYMODEL,
                                             AdvertConstants::CFG_TAG_PLACEMENTLAUNCHTIME,
                                             AdvertConstants::CFG_TAG_PLACEMENTIFSHOW,
                                             AdvertConstants::CFG_TAG_ADLIST};
  return keys;
}

// The key names come from several classes because a banner position is read by the TopOn banner
// controller, while the source and the numbers are common to the entries.
const std::vector<std::string>& KEMBConfigSchema::adEntryKeys() {
  static const std::vector<std::string> keys{
      AdvertConstants::CFG_TAG_ADSOURCE, AdvertBaseController::CFG_TAG_ADID,
      AdvertBaseController::CFG_TAG_ADLOADSECOND, AdvertBaseController::CFG_TAG_ADSHOWTIMES,
      advertisement::TopOn::AdvertTopOnBannerController::CFG_TAG_BANNERPOSITION};
  return keys;
}

const std::vector<std::pair<std::string, int32_t>>& KEMBConfigSchema::placementTypes() {
  static const std::vector<std::pair<std::string, int32_t>> types{
      {"Banner", AdvertConstants::ADTYPE_BANNER},
      {"Interstitial", AdvertConstants::ADTYPE_INTERSTITIAL},
      {"RewardVideo", AdvertConstants::ADTYPE_REWARDVIDEO},
      {"FullVideo", AdvertConstants::ADTYPE_FULLVIDEO},
      {"Splash", AdvertConstants::ADTYPE_SPLASH}};
  return types;
}

// Comparing an optional with a text is false when the optional is empty, so an absent name falls
// through to Splash just as an unknown one does. Case counts: "banner" is not "Banner" and reads
// as Splash too.
int32_t KEMBConfigSchema::placementType(const std::optional<std::string>& name) {
  for (const auto& [text, type] : placementTypes())
    if (name == text)
      return type;
  return AdvertConstants::ADTYPE_SPLASH;
}

const std::vector<std::pair<std::string, int32_t>>& KEMBConfigSchema::playModels() {
  static const std::vector<std::pair<std::string, int32_t>> models{
      {"Priority", AdvertPlacement::SHOWTYPE_PRIORITY},
      {"Rotate", AdvertPlacement::SHOWTYPE_ROTATE},
      {"Random", AdvertPlacement::SHOWTYPE_RANDOM}};
  return models;
}

// Works as placementType() does, with Priority as the fallback: "Rotate" is found, "rotate" and an
// absent name are not.
int32_t KEMBConfigSchema::playModel(const std::optional<std::string>& name) {
  for (const auto& [text, model] : playModels())
    if (name == text)
      return model;
  return AdvertPlacement::SHOWTYPE_PRIORITY;
}

// The checks use this list to decide which sources can have controllers, and KEMBAdStatus builds
// its per-network records from it, so a name added here also appears in the status report.
const std::vector<std::string>& KEMBConfigSchema::networks() {
  static const std::vector<std::string> names{
      AdvertConstants::ADSOURCE_ADMOB, AdvertConstants::ADSOURCE_TOPON, AdvertConstants::ADSOURCE_UNITY};
  return names;
}

// A vendor of one of these names is still reported as not startable; the list only leaves out the
// hint with the known networks.
const std::vector<std::string>& KEMBConfigSchema::recordedOnlySources() {
  static const std::vector<std::string> names{AdvertConstants::ADSOURCE_VIVO, AdvertConstants::ADSOURCE_GDT,
                                              AdvertConstants::ADSOURCE_TT};
  return names;
}

// The order matters: CheckAdvert names the first entry as the position that an unknown value reads
// as.
const std::vector<std::string>& KEMBConfigSchema::bannerPositions() {
  static const std::vector<std::string> names{
      advertisement::TopOn::AdvertTopOnBannerController::CFG_TAG_BP_BOTTOMCENTER,
      advertisement::TopOn::AdvertTopOnBannerController::CFG_TAG_BP_TOPCENTER};
  return names;
}

std::string KEMBConfigSchema::childPath(const std::string& path, const std::string& key) {
  return Child(path, key);
}

std::string KEMBConfigSchema::indexPath(const std::string& path, size_t index) {
  return Index(path, index);
}

// Without a bar the result is empty; with one, either part may be an empty text and the caller
// must test for that. A second bar ends the key, so "a|b|c" gives "a" and "b".
std::optional<KEMBConfigSchema::TopOnAppId> KEMBConfigSchema::splitTopOnAppId(
    const std::optional<std::string>& appid) {
  const size_t bar = appid ? appid->find('|') : std::string::npos;
  if (bar == std::string::npos)
    return std::nullopt;
  const size_t next = appid->find('|', bar + 1);
  return TopOnAppId{appid->substr(0, bar),
                    appid->substr(bar + 1, next == std::string::npos ? std::string::npos : next - bar - 1)};
}

// Counts the single-character insertions, removals and replacements between two texts, ignoring
// case: "showTime" is 1 from "showTimes" and "adId" is 0 from "adid". One row is enough, since
// each step needs only the values to its left, above it and diagonally above.
size_t KEMBConfigSchema::editDistance(std::string_view a, std::string_view b) {
  const std::string x = Lower(std::string(a)), y = Lower(std::string(b));
  // After round i, row[j] holds the distance between the first i characters of x and the first j
  // of y. The starting row is the cost of building y from nothing, so an empty x gives the length
  // of y.
  std::vector<size_t> row(y.size() + 1);
  for (size_t j = 0; j <= y.size(); ++j)
    row[j] = j;
  for (size_t i = 1; i <= x.size(); ++i) {
    // Keeps the value of the previous round at j - 1, which row[j - 1] no longer holds once it has
    // been overwritten.
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= y.size(); ++j) {
      const size_t up = row[j];
      // Takes the cheapest of removing a character of x, inserting one of y, or pairing the two,
      // where a pair costs nothing if they are equal.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (x[i - 1] == y[j - 1] ? 0 : 1)});
      diagonal = up;
    }
  }
  return row.back();
}

// The first key in the list wins a tie, because only a smaller distance replaces it. The result is
// empty only for an empty list; a very distant key is still returned, and unknownKeyNote() judges
// the distance.
std::optional<std::string> KEMBConfigSchema::nearestKey(std::string_view key,
                                                        const std::vector<std::string>& known) {
  std::optional<std::string> best;
  size_t bestDistance = 0;
  for (const std::string& k : known) {
    const size_t d = editDistance(key, k);
    if (!best || d < bestDistance) {
      best = k;
      bestDistance = d;
    }
  }
  return best;
}

// The kind chooses the rules: `required` matters only for an ad document and is ignored for the
// game-box one. The findings come in the order of the walk and are not sorted by severity.
std::vector<KEMBConfigFinding> KEMBConfigSchema::check(KEMBConfigKind kind, const nlohmann::json& doc,
                                                       const std::vector<KEMBRequiredPlacement>& required) {
  Checker c;
  if (!doc.is_object()) {
    c.error("$", std::string("the document must be a JSON object, not ") + TypeName(doc));
  } else if (kind == KEMBConfigKind::Advert) {
    CheckAdvert(c, doc);
    // Runs after CheckAdvert, whose findings already cover the malformed lists that this check
    // passes over.
    CheckRequired(c, doc, required);
  } else {
    CheckGameBox(c, doc);
  }
  return c.faults;
}

std::vector<KEMBConfigFinding> KEMBConfigSchema::checkText(
    KEMBConfigKind kind, const std::string& text, const std::vector<KEMBRequiredPlacement>& required) {
  // This checker receives only faults of the text itself. Once the text parses, check() starts
  // with its own, so a document that cannot be read gives a single finding.
  Checker c;
  if (auto doc = c.parseObject(text))
    return check(kind, *doc, required);
  return c.faults;
}

std::string KEMBConfigSchema::unknownKeyNote(std::string_view key, const std::vector<std::string>& known) {
  const std::optional<std::string> near = nearestKey(key, known);
  // With no known keys there is nothing to suggest, and unknownKeys() then prints the plain
  // message.
  if (!near)
    return "";
  // Tested before the distance, which ignores case and would be 0 here without telling the reader
  // that only the capitals differ.
  if (Lower(*near) == Lower(std::string(key)))
    return "did you mean \"" + *near + "\"? (keys are case-sensitive)";
  // Allows two changes for short keys and a third of the length for longer ones. "loadSec" has 7
  // characters, so 2 are allowed, and being 3 away from "loadSecond" it gets the weaker note
  // below; a key of 12 characters may differ by 4.
  if (editDistance(key, *near) <= std::max<size_t>(2, key.size() / 3))
    return "did you mean \"" + *near + "\"?";
  return "the nearest known key is \"" + *near + "\"";
}

// Works on UTF-8 bytes and returns at the first hit, naming the character in visible form so that
// the message does not carry it along. Tabs and line breaks count as control characters as well.
std::optional<std::string> KEMBConfigSchema::controlCharacterIn(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char ch = static_cast<unsigned char>(text[i]);
    char hex[16];
    if (ch < 0x20 || ch == 0x7f) {
      std::snprintf(hex, sizeof hex, "\\x%02x", ch);
      return std::string("holds the control character ") + hex;
    }
    // C1 controls (U+0080..U+009F: C2 80..C2 9F) and the bidirectional controls (U+200E, U+200F,
    // U+202A..U+202E, U+2066..U+2069: E2 80 8E/8F, E2 80 AA..AE, E2 81 A6..A9).
    if (ch == 0xc2 && i + 1 < text.size()) {
      // After the lead byte C2 the second byte equals the code point, so C2 85 is printed as
      // U+0085. The bounds test above keeps a lead byte at the end of the text from reading past
      // it.
      const unsigned char n = static_cast<unsigned char>(text[i + 1]);
      if (n >= 0x80 && n <= 0x9f) {
        std::snprintf(hex, sizeof hex, "U+%04X", n);
        return std::string("holds the control character ") + hex;
      }
    }
    if (ch == 0xe2 && i + 2 < text.size()) {
      // Three-byte characters with the same lead byte pass unless they are in the listed ranges;
      // the euro sign, E2 82 AC, is not.
      const unsigned char a = static_cast<unsigned char>(text[i + 1]),
                          b = static_cast<unsigned char>(text[i + 2]);
      const bool bidi = (a == 0x80 && (b == 0x8e || b == 0x8f || (b >= 0xaa && b <= 0xae))) ||
                        (a == 0x81 && b >= 0xa6 && b <= 0xa9);
      if (bidi) {
        // The lead byte E2 contributes 0x2000, and the other two bytes give six bits each: E2 80
        // AE becomes U+202E and E2 81 A6 becomes U+2066.
        std::snprintf(hex, sizeof hex, "U+%04X", 0x2000 + ((a & 0x3f) << 6) + (b & 0x3f));
        return std::string("holds the bidirectional control ") + hex;
      }
    }
  }
  return std::nullopt;
}

// Control characters are looked for first, so they are reported even when a separator comes
// earlier in the text. With allowBars at 1, "id|key" passes and "id|key|x" is refused; a comma is
// refused in either case.
std::optional<std::string> KEMBConfigSchema::unsafeText(std::string_view text, int allowBars) {
  if (auto why = controlCharacterIn(text))
    return why;
  int bars = 0;
  for (char ch : text) {
    if (ch == ',')
      return std::string("holds \",\", which separates the event parameters");
    if (ch == '|' && ++bars > allowBars)
      return std::string(allowBars ? "holds a second \"|\"" : "holds \"|\"") +
             ", which separates the event parameters";
  }
  return std::nullopt;
}

// Warnings do not count, so a document whose ad entries are only reported as refused can still
// pass. An empty list of findings gives true.
bool KEMBConfigSchema::appliesCompletely(const std::vector<KEMBConfigFinding>& findings) {
  return std::none_of(findings.begin(), findings.end(), [](const KEMBConfigFinding& f) {
    return f.severity == KEMBConfigFinding::Severity::Error;
  });
}

}  // namespace Kemb
