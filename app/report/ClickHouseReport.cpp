// The events report over ClickHouse: six queries over mirrorshot.events FINAL (one row per
// install and sequence), answers read as JSONCompact. A parameter's value is found as the event
// parameter reader finds it: the pairs split at "|", the first pair whose text before its first
// "," is the key, the value after that ",".
#include "app/report/ClickHouseReport.h"

#include <curl/curl.h>
#include <sys/stat.h>

#include <map>
#include <memory>
#include <thread>
#include <tuple>

#include <nlohmann/json.hpp>

#include "engine/TextFile.h"

namespace app {

namespace {

constexpr size_t kMaxAnswer = 256u * 1024 * 1024;

struct Answer {
  std::string body;
  bool tooBig = false;
};

size_t Collect(char* data, size_t size, size_t n, void* out) {
  auto* a = static_cast<Answer*>(out);
  if (a->body.size() + size * n > kMaxAnswer) {
    a->tooBig = true;
    return 0;
  }
  a->body.append(data, size * n);
  return size * n;
}

// An address split by libcurl's URL parser: the address without user information (what is
// requested and shown in messages) and the user and password it held.
struct Address {
  bool ok = false;
  std::string scheme, bare;
  std::optional<ClickHouseLogin> login;
};

Address SplitAddress(const std::string& url) {
  Address a;
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> h(curl_url(), &curl_url_cleanup);
  if (!h || curl_url_set(h.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
    return a;
  auto part = [&](CURLUPart what, std::string* out) {
    char* text = nullptr;
    if (curl_url_get(h.get(), what, &text, what == CURLUPART_URL ? 0 : CURLU_URLDECODE) != CURLUE_OK)
      return false;
    *out = text;
    curl_free(text);
    return true;
  };
  std::string user, password;
  if (!part(CURLUPART_SCHEME, &a.scheme))
    return a;
  const bool hasUser = part(CURLUPART_USER, &user);
  const bool hasPassword = part(CURLUPART_PASSWORD, &password);
  if (hasUser || hasPassword)
    a.login = ClickHouseLogin{user, password};
  curl_url_set(h.get(), CURLUPART_USER, nullptr, 0);
  curl_url_set(h.get(), CURLUPART_PASSWORD, nullptr, 0);
  a.ok = part(CURLUPART_URL, &a.bare);
  return a;
}

int64_t Int(const nlohmann::json& v) {
  if (v.is_number_integer())
    return v.get<int64_t>();
  if (v.is_number())
    return static_cast<int64_t>(v.get<double>());
  if (v.is_string())
    return std::stoll(v.get<std::string>());
  throw std::runtime_error("not a number: " + v.dump());
}

std::string Str(const nlohmann::json& v) {
  return v.is_string() ? v.get<std::string>() : v.dump();
}

std::vector<double> Doubles(const nlohmann::json& v) {
  std::vector<double> out;
  for (const auto& x : v)
    out.push_back(static_cast<double>(Int(x)));
  return out;
}

// SQL pieces: the value of a parameter from its column (the table keeps what follows the key in
// its first pair, ",value" or empty), '' when it has none; whether it has one.
std::string Value(const std::string& column) {
  return "if(substring(" + column + ", 1, 1) = ',', substring(" + column + ", 2), '')";
}
std::string HasValue(const std::string& column) {
  return "substring(" + column + ", 1, 1) = ','";
}
constexpr const char* kDigits = "'^[0-9]{1,9}$'";

class Client {
 public:
  Client(std::string url, const std::optional<ClickHouseLogin>& login)
      : url_(std::move(url)), login_(login), curl_(curl_easy_init(), &curl_easy_cleanup) {}

  // The rows of a JSONCompact answer; false with `error`.
  bool rows(const std::string& sql, nlohmann::json* out, std::string* error) {
    if (!curl_) {
      *error = "cannot start libcurl";
      return false;
    }
    CURL* c = curl_.get();
    curl_easy_reset(c);
    Answer answer;
    const std::string body = sql + " FORMAT JSONCompact";
    curl_easy_setopt(c, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    if (login_) {
      curl_easy_setopt(c, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
      curl_easy_setopt(c, CURLOPT_USERNAME, login_->user.c_str());
      curl_easy_setopt(c, CURLOPT_PASSWORD, login_->password.c_str());
    }
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &answer);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, 600L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 10L);
    const CURLcode rc = curl_easy_perform(c);
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    if (answer.tooBig) {
      *error = "ClickHouse at " + url_ + " answered more than 256 MB";
      return false;
    }
    if (rc != CURLE_OK) {
      *error = "cannot reach ClickHouse at " + url_ + ": " + curl_easy_strerror(rc);
      return false;
    }
    if (status != 200) {
      *error =
          "ClickHouse at " + url_ + " answered " + std::to_string(status) + ": " + answer.body.substr(0, 400);
      if (!login_ && (status == 401 || status == 403 || status == 516))
        *error +=
            " (name the user with --clickhouse-credentials FILE or MIRRORSHOT_CLICKHOUSE_USER and "
            "MIRRORSHOT_CLICKHOUSE_PASSWORD)";
      return false;
    }
    try {
      const nlohmann::json doc = nlohmann::json::parse(answer.body);
      *out = doc.at("data");
      return true;
    } catch (const std::exception& e) {
      *error = "ClickHouse at " + url_ + " sent an answer that is not JSONCompact: " + e.what();
      return false;
    }
  }

 private:
  std::string url_;  // without user information
  std::optional<ClickHouseLogin> login_;
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl_;
};

}  // namespace

bool ReadClickHouseCredentials(const std::filesystem::path& file, ClickHouseLogin* out, std::string* error) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    *error = "no credentials file " + file.string();
    return false;
  }
  if ((st.st_mode & 077) != 0) {
    *error = file.string() + " can be read or written by others: keep it to its owner (chmod 600)";
    return false;
  }
  std::string why;
  const auto text = engine::TextFile::Read(file, 64 * 1024, &why);
  if (!text) {
    *error = file.string() + " " + why;
    return false;
  }
  std::optional<std::string> user, password;
  size_t pos = 0;
  int lineNo = 0;
  while (pos < text->size()) {
    size_t end = text->find('\n', pos);
    if (end == std::string::npos)
      end = text->size();
    std::string line = text->substr(pos, end - pos);
    pos = end + 1;
    ++lineNo;
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (line.empty() || line[0] == '#')
      continue;
    const size_t eq = line.find('=');
    const std::string key = eq == std::string::npos ? line : line.substr(0, eq);
    if (key == "MIRRORSHOT_CLICKHOUSE_USER")
      user = line.substr(eq + 1);
    else if (key == "MIRRORSHOT_CLICKHOUSE_PASSWORD")
      password = line.substr(eq + 1);
    else {
      // The line is not shown: it may be a password under another name.
      *error = file.string() + ":" + std::to_string(lineNo) +
               ": not MIRRORSHOT_CLICKHOUSE_USER=... or MIRRORSHOT_CLICKHOUSE_PASSWORD=...";
      return false;
    }
  }
  if (!user || user->empty()) {
    *error = file.string() + " names no MIRRORSHOT_CLICKHOUSE_USER";
    return false;
  }
  *out = ClickHouseLogin{*user, password.value_or("")};
  return true;
}

bool BuildClickHouseReport(const std::string& url, const EventsFilter& filter, const ReportContext& ctx,
                           EventsReport* out, std::string* error) {
  return BuildClickHouseReport(url, std::nullopt, filter, ctx, out, error);
}

bool BuildClickHouseReport(const std::string& given, const std::optional<ClickHouseLogin>& login,
                           const EventsFilter& filter, const ReportContext& ctx, EventsReport* out,
                           std::string* error) {
  const Address address = SplitAddress(given);
  if (!address.ok || (address.scheme != "http" && address.scheme != "https")) {
    // Not shown: what could not be parsed may still hold a password.
    *error = "--clickhouse: the address given is not an http:// or https:// address";
    return false;
  }
  const std::string& url = address.bare;
  const std::optional<ClickHouseLogin> asked = login ? login : address.login;
  std::string where = "1";
  if (filter.sinceMs)
    where += " AND time_ms >= " + std::to_string(*filter.sinceMs);
  if (filter.untilMs)
    where += " AND time_ms < " + std::to_string(*filter.untilMs);
  const std::string from = " FROM mirrorshot.events FINAL WHERE " + where;
  // A batch sent twice leaves identical rows until the table merges them: what only counts
  // distinct installs, launches and days, or takes a minimum or a maximum, reads without FINAL
  // (which costs a merge of the rows on every read).
  const std::string fromAll = " FROM mirrorshot.events WHERE " + where;
  const std::string board = ctx.boards.empty() ? "" : " % " + std::to_string(ctx.boards.size());
  const std::string level = Value("p_game_level");

  enum { kTotals, kLevels, kMarkers, kAds, kSessions, kDays, kRetention, kQueries };
  std::vector<std::string> sql(kQueries);
  sql[kTotals] = "SELECT (SELECT count()" + from +
                 "), uniqExact(install_id), uniqExact(install_id, launch), min(time_ms), max(time_ms)" +
                 fromAll;
  // The funnel per board.
  sql[kLevels] =
      "SELECT b, uniqExactIf(install_id, st = '0'), uniqExactIf(install_id, st = '1'), countIf(st = '0'),"
      " countIf(st = '1'), countIf(st = '-1'), groupArrayIf(d, st = '1' AND d >= 0) FROM (SELECT "
      "install_id, " +
      Value("p_game_status") + " AS st, toInt64OrZero(" + level + ")" + board + " AS b, if(match(" +
      Value("p_game_duration") + ", " + kDigits + "), toInt64OrZero(" + Value("p_game_duration") +
      "), -1) AS d" + from + " AND name = 'um_plus_game_level' AND match(" + level + ", " + kDigits +
      ")) GROUP BY b ORDER BY b";
  // Level-end markers: each belongs to the level reported last before it in its launch. Per
  // launch, in order: the markers with the number of level events before them (0: none, not
  // counted) and the levels of those level events; a marker takes the level at its number.
  sql[kMarkers] =
      "SELECT arrayElement(lvs, tupleElement(x, 2))" + board +
      " AS b, countIf(tupleElement(x, 1) = 1), countIf(tupleElement(x, 1) = 2), countIf(tupleElement(x, 1) = "
      "3)"
      " FROM (SELECT arraySort(e -> tupleElement(e, 1), groupArray((seq, kind, lvl))) AS evs,"
      " arrayCumSum(arrayMap(e -> if(tupleElement(e, 2) = 0, 1, 0), evs)) AS gs,"
      " arrayMap(e -> tupleElement(e, 3), arrayFilter(e -> tupleElement(e, 2) = 0, evs)) AS lvs,"
      " arrayFilter(y -> tupleElement(y, 1) > 0 AND tupleElement(y, 2) > 0,"
      " arrayMap((e, c) -> (tupleElement(e, 2), c), evs, gs)) AS ms FROM (SELECT install_id, launch, seq,"
      " multiIf(assumeNotNull(name) = 'um_plus_game_level', 0, assumeNotNull(name) = 'iner_arrive', 1,"
      " assumeNotNull(name) = 'iner_trigger', 2, 3) AS kind, toInt64OrZero(" +
      level + ") AS lvl" + from +
      " AND (name IN ('iner_arrive', 'iner_trigger', 'ADSHOW_levelend_it_load') OR (name = "
      "'um_plus_game_level'"
      " AND match(" +
      level + ", " + kDigits + "))) ) GROUP BY install_id, launch) ARRAY JOIN ms AS x GROUP BY b ORDER BY b";
  // Ads: counted per network, type and unit here, then per placement as the units map.
  sql[kAds] =
      "SELECT network, type, unit, countIf(w = 'request'), countIf(w = 'onAdReady'), countIf(w = 'onAdShow'),"
      " countIf(w = 'onAdClick'), countIf(w = 'onAdFailed'), countIf(w = 'onAdRewarded'), pl FROM (SELECT"
      " substring(n, 1, position(n, '-') - 1) AS network, substring(n, position(n, '-') + 1) AS type, " +
      Value("p_ad_id") + " AS unit, " + Value("p_event_name") + " AS w, " + Value("p_placement") +
      " AS pl FROM (SELECT assumeNotNull(name) AS n, p_ad_id, p_event_name, substring(arrayFirst(p ->"
      " splitByChar(',', p)[1] = 'placement', splitByChar('|', param)), 10) AS p_placement" +
      from +
      " AND isNotNull(name) AND name NOT IN ('um_plus_game_level', 'iner_arrive', 'iner_trigger',"
      " 'ADSHOW_levelend_it_load') AND position(assumeNotNull(name), '-') > 1 AND " +
      HasValue("p_event_name") + ")) GROUP BY network, type, unit, pl";
  // Launches per day (by the day of their first event) and players per day.
  sql[kSessions] =
      "SELECT d, count(), groupArray(len) FROM (SELECT intDiv(min(time_ms), 86400000) AS d,"
      " max(time_ms) - min(time_ms) AS len" +
      fromAll + " GROUP BY install_id, launch) GROUP BY d ORDER BY d";
  sql[kDays] =
      "SELECT intDiv(time_ms, 86400000) AS d, uniqExact(install_id)" + fromAll + " GROUP BY d ORDER BY d";
  // Retention by each install's first day; day N counts when it is not after the last day read
  // (a re-sent event has its first copy's time, so the last day needs no FINAL).
  const std::string last =
      "(SELECT intDiv(max(time_ms), 86400000) FROM mirrorshot.events WHERE " + where + ")";
  sql[kRetention] = "SELECT count(), countIf(first + 1 <= " + last + "), countIf(first + 1 <= " + last +
                    " AND has(days, first + 1)), countIf(first + 7 <= " + last +
                    "), countIf(first + 7 <= " + last +
                    " AND has(days, first + 7)) FROM (SELECT min(intDiv(time_ms, 86400000)) AS first,"
                    " groupUniqArray(intDiv(time_ms, 86400000)) AS days" +
                    fromAll + " GROUP BY install_id)";

  // The queries run at once, each on its own connection: ClickHouse reads a table with FINAL in
  // one stream per query, so the report takes about as long as its slowest query.
  std::vector<nlohmann::json> answers(kQueries);
  std::vector<std::string> errors(kQueries);
  std::vector<char> ok(kQueries, 0);
  {
    std::vector<std::thread> workers;
    for (size_t i = 0; i < kQueries; ++i)
      workers.emplace_back([&, i] {
        Client db(url, asked);
        ok[i] = db.rows(sql[i], &answers[i], &errors[i]);
      });
    for (auto& w : workers)
      w.join();
  }
  for (size_t i = 0; i < kQueries; ++i)
    if (!ok[i]) {
      *error = errors[i];
      return false;
    }

  EventsReport r;
  try {
    const auto& t = answers[kTotals].at(0);
    r.events = static_cast<size_t>(Int(t[0]));
    r.sources = static_cast<int>(Int(t[1]));
    r.launches = static_cast<int>(Int(t[2]));
    if (r.events > 0) {
      r.firstMs = Int(t[3]);
      r.lastMs = Int(t[4]);
    }
    std::map<int64_t, LevelRow> boards;
    for (const auto& row : answers[kLevels]) {
      LevelRow& l = boards[Int(row[0])];
      l.level = Int(row[0]);
      l.playersEntered = static_cast<int>(Int(row[1]));
      l.playersWon = static_cast<int>(Int(row[2]));
      l.entries = static_cast<int>(Int(row[3]));
      l.wins = static_cast<int>(Int(row[4]));
      l.losses = static_cast<int>(Int(row[5]));
      l.medianWinMs = ReportMedian(Doubles(row[6]));
    }
    for (const auto& row : answers[kMarkers]) {
      LevelRow& l = boards[Int(row[0])];
      l.level = Int(row[0]);
      l.adArrivals = static_cast<int>(Int(row[1]));
      l.adShown = static_cast<int>(Int(row[2]));
      l.adNotReady = static_cast<int>(Int(row[3]));
    }
    for (auto& [index, l] : boards) {
      if (!ctx.boards.empty() && index >= 0 && static_cast<size_t>(index) < ctx.boards.size())
        l.board = ctx.boards[static_cast<size_t>(index)];
      r.levels.push_back(l);
    }
    std::map<std::tuple<std::string, std::string, std::string>, AdRow> adRows;
    for (const auto& row : answers[kAds]) {
      const std::string network = Str(row[0]), type = Str(row[1]);
      const std::string placement = ctx.placementOf(network, Str(row[2]), type, Str(row[9]));
      AdRow& a = adRows[{placement, network, type}];
      a.placement = placement;
      a.network = network;
      a.type = type;
      a.requests += static_cast<int>(Int(row[3]));
      a.fills += static_cast<int>(Int(row[4]));
      a.shows += static_cast<int>(Int(row[5]));
      a.clicks += static_cast<int>(Int(row[6]));
      a.failures += static_cast<int>(Int(row[7]));
      a.rewards += static_cast<int>(Int(row[8]));
    }
    for (auto& [key, a] : adRows)
      r.ads.push_back(std::move(a));
    std::map<int64_t, DayRow> days;
    for (const auto& row : answers[kSessions]) {
      DayRow& d = days[Int(row[0])];
      d.day = Int(row[0]);
      d.launches = static_cast<int>(Int(row[1]));
      d.medianSessionMs = ReportMedian(Doubles(row[2]));
    }
    for (const auto& row : answers[kDays]) {
      DayRow& d = days[Int(row[0])];
      d.day = Int(row[0]);
      d.players = static_cast<int>(Int(row[1]));
      r.playerDays += d.players;
    }
    for (auto& [day, d] : days)
      r.days.push_back(d);
    const auto& k = answers[kRetention].at(0);
    r.retention.players = static_cast<int>(Int(k[0]));
    r.retention.d1Eligible = static_cast<int>(Int(k[1]));
    r.retention.d1Returned = static_cast<int>(Int(k[2]));
    r.retention.d7Eligible = static_cast<int>(Int(k[3]));
    r.retention.d7Returned = static_cast<int>(Int(k[4]));
  } catch (const std::exception& e) {
    *error = "unexpected answer from ClickHouse at " + url + ": " + e.what();
    return false;
  }
  r.uploadNote = "(the collector holds what was sent: " + std::to_string(r.events) + " events)";
  *out = std::move(r);
  return true;
}

}  // namespace app
