// Analytics beyond one machine: what the uploader adds to reportEvent on the main thread, how fast
// one client uploads to the local collector (tools/collector), the local events report over a
// million stored events (peak memory and time of the report alone, in a child process), and the
// report computed in ClickHouse over ten million generated events.
//
// The collector is started by this program (tools/collector/collector.sh in a temporary folder)
// and stopped at exit; without ClickHouse and nginx installed those benchmarks say so and skip.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include "app/commands/EventsCommand.h"
#include "app/host/AnalyticsStore.h"
#include "app/host/AnalyticsUploader.h"
#include "app/host/DesktopHost.h"
#include "app/host/InstallId.h"
#include "app/report/ClickHouseReport.h"
#include "app/report/EventsReport.h"
#include "engine/Log.h"
#include "sdk/KEMBHostBridge.h"
#include "sdk/KEMBReport.h"

namespace {

namespace fs = std::filesystem;

struct Scratch {
  fs::path path;
  Scratch() {
    std::random_device rd;
    path = fs::temp_directory_path() / ("mirrorshot-bench-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(path);
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// The local collector for the whole program.
class Collector {
 public:
  static Collector& get() {
    static Collector c;
    return c;
  }
  bool ok() const { return !url.empty(); }
  std::string url, clickhouse, adminPassword, tcpPort;
  app::ClickHouseLogin login;

  // Runs SQL as the collector's administrator (clickhouse-client); false when it fails.
  bool admin(const std::string& sql) const {
    const fs::path file = dir_.path / "bench.sql";
    std::ofstream(file) << sql;
    const std::string cmd = "clickhouse-client --host 127.0.0.1 --port " + tcpPort +
                            " --user admin --password " + adminPassword + " --multiquery < " + file.string();
    return std::system(cmd.c_str()) == 0;
  }

 private:
  Collector() {
    script_ = fs::path(MS_SOURCE_DIR) / "tools" / "collector" / "collector.sh";
    const std::string cmd =
        "bash " + script_.string() + " start " + (dir_.path / "c").string() + " > /dev/null";
    if (std::system(cmd.c_str()) != 0)
      return;
    auto read = [&](const fs::path& f) {
      std::ifstream in(f);
      std::string line;
      while (std::getline(in, line)) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
          continue;
        const std::string k = line.substr(0, eq), v = line.substr(eq + 1);
        if (k == "ANALYTICS_URL")
          url = v;
        else if (k == "CLICKHOUSE_URL")
          clickhouse = v;
        else if (k == "MIRRORSHOT_CLICKHOUSE_USER")
          login.user = v;
        else if (k == "MIRRORSHOT_CLICKHOUSE_PASSWORD")
          login.password = v;
        else if (k == "ADMIN_PASSWORD")
          adminPassword = v;
        else if (k == "CH_TCP")
          tcpPort = v;
      }
    };
    read(dir_.path / "c" / "collector.env");
    read(dir_.path / "c" / "admin.env");
    read(dir_.path / "c" / "clickhouse.credentials");
  }
  ~Collector() {
    const std::string cmd = "bash " + script_.string() + " stop " + (dir_.path / "c").string();
    [[maybe_unused]] int rc = std::system(cmd.c_str());
  }
  Scratch dir_;
  fs::path script_;
};

const Kemb::KEMBEventParam kAdEvent{{"placement", "levelend_it"},
                                    {"event-name", "onAdShow"},
                                    {"ad-source", "Admob"},
                                    {"ad-id", "ca-app-pub-3940256099942544/1033173712"}};
constexpr int kBurst = 1000;

// reportEvent as the game calls it, without (0) and with (1) the uploader sending to the local
// collector; in bursts the hand-off queue holds, the store catching up between them.
void BM_ReportEventUploader(benchmark::State& state) {
  const bool upload = state.range(0) == 1;
  if (upload && !Collector::get().ok()) {
    state.SkipWithError("no local collector (ClickHouse and nginx, scripts/install-deps.sh)");
    return;
  }
  Scratch dir;
  auto& log = engine::Log::get();
  log.clearSinks();
  log.addSink(std::make_shared<engine::StderrSink>(engine::LogLevel::Warning));
  std::shared_ptr<app::DesktopHost> host;
  if (upload) {
    app::AnalyticsSharing sharing;
    sharing.uploader.installId = app::NewInstallId();
    sharing.uploader.interval = std::chrono::milliseconds(200);
    sharing.url = Collector::get().url;
    sharing.consent = true;
    host = std::make_shared<app::DesktopHost>(dir.path, sharing);
  } else {
    host = std::make_shared<app::DesktopHost>(dir.path);
  }
  Kemb::KEMBHostBridge::setHost(host);
  for (auto _ : state) {
    for (int i = 0; i < kBurst; ++i)
      Kemb::KEMBReport::reportEvent("Admob-Interstitial", kAdEvent);
    state.PauseTiming();
    host->flush();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kBurst);
  state.counters["time_per_event"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kBurst),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  if (upload && host->uploader())
    state.counters["uploaded"] = static_cast<double>(host->uploader()->counts().sent);
  Kemb::KEMBHostBridge::setHost(nullptr);
  host.reset();
  log.clearSinks();
}
BENCHMARK(BM_ReportEventUploader)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

// `count` events of a realistic mix (level results, level-end markers, ad events) over
// `launches` launches and as many days, written straight into a store file; `queued` puts them
// all in the upload queue.
void WriteStore(const fs::path& file, int64_t count, int launches, bool queued) {
  { app::AnalyticsStore create(file); }
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  sqlite3_exec(db, "PRAGMA synchronous=OFF; BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(
      db, "INSERT INTO events (time_ms, vendor, name, param, launch) VALUES (?1, 'umeng', ?2, ?3, ?4)", -1,
      &ins, nullptr);
  const int64_t perLaunch = count / launches + 1;
  const char* whats[] = {"request", "onAdReady", "onAdShow", "onAdClick"};
  for (int64_t i = 0; i < count; ++i) {
    const int64_t launch = i / perLaunch + 1;
    const int64_t level = (i % perLaunch) / 10;
    std::string name, param;
    switch (i % 10) {
      case 0:
        name = "um_plus_game_level";
        param = "reporter,unity|game_level," + std::to_string(level) +
                "|game_status,0|game_duration,0|game_user_level,0";
        break;
      case 5:
        name = "um_plus_game_level";
        param = "reporter,unity|game_level," + std::to_string(level) + "|game_status,1|game_duration," +
                std::to_string(3000 + i % 9000) + "|game_user_level,0";
        break;
      case 6:
        name = "iner_arrive";
        param = "reporter,unity";
        break;
      case 7:
        name = i % 20 < 10 ? "iner_trigger" : "ADSHOW_levelend_it_load";
        param = "reporter,unity";
        break;
      default:
        name = "Admob-Interstitial";
        param = std::string("reporter,unity|placement,levelend_it|event-name,") + whats[i % 4] +
                "|ad-source,Admob|ad-id,ca-app-pub-3940256099942544/1033173712";
    }
    sqlite3_bind_int64(ins, 1, 1'798'761'600'000 + (launch - 1) * app::kDayMs + (i % perLaunch) * 50);
    sqlite3_bind_text(ins, 2, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(ins, 3, param.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(ins, 4, launch);
    sqlite3_step(ins);
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  if (queued)
    sqlite3_exec(
        db,
        "INSERT INTO upload_queue (seq, bytes) SELECT seq, 64 + length(vendor) + length(name) + length(param)"
        " FROM events",
        nullptr, nullptr, nullptr);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

// One client's upload rate: a queue of 200,000 events sent to the local collector in batches of
// 1000 (gzipped JSON lines through nginx into ClickHouse), until the queue is empty.
void BM_UploadThroughput(benchmark::State& state) {
  if (!Collector::get().ok()) {
    state.SkipWithError("no local collector (ClickHouse and nginx, scripts/install-deps.sh)");
    return;
  }
  const int64_t n = state.range(0);
  int64_t sent = 0;
  for (auto _ : state) {
    Scratch dir;
    const fs::path file = app::AnalyticsStore::FileIn(dir.path);
    WriteStore(file, n, 20, true);
    app::AnalyticsStore store(file);
    store.ok();
    app::UploaderConfig cfg;
    cfg.installId = app::NewInstallId();
    app::AnalyticsUploader uploader(store, cfg);
    const auto start = std::chrono::steady_clock::now();
    uploader.setUrl(Collector::get().url);
    uploader.setSending(true);
    if (!uploader.waitIdle(std::chrono::minutes(5)))
      state.SkipWithError("the queue did not empty within 5 minutes");
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    sent += uploader.counts().sent;
  }
  state.SetItemsProcessed(sent);
}
BENCHMARK(BM_UploadThroughput)->Arg(200'000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

// The local report over a store of a million events, run in a child process: its peak resident
// memory (the whole process) and its wall time.
void BM_LocalReport(benchmark::State& state) {
  Scratch dir;
  const int64_t n = state.range(0);
  WriteStore(app::AnalyticsStore::FileIn(dir.path), n, 30, false);
  double peakMb = 0, seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
      std::ofstream sink("/dev/null");
      std::ostringstream err;
      app::EventsReportOptions o;
      o.ecpm = {"Admob=2.5"};
      _exit(app::RunEventsReport(dir.path, fs::path(MS_SOURCE_DIR) / "assets", o, sink, err));
    }
    int status = 0;
    struct rusage usage {};
    wait4(child, &status, 0, &usage);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
      state.SkipWithError("the report failed");
  }
  state.counters["peak_rss_MB"] = peakMb;
  state.counters["events"] = static_cast<double>(n);
}
BENCHMARK(BM_LocalReport)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// The report by SQL in ClickHouse over 10,000,000 generated events (10,000 installs, launches on
// ten days each) in the collector's table, after the table's parts are merged.
void BM_ClickHouseReport(benchmark::State& state) {
  Collector& c = Collector::get();
  if (!c.ok()) {
    state.SkipWithError("no local collector (ClickHouse and nginx, scripts/install-deps.sh)");
    return;
  }
  const int64_t n = state.range(0);
  const std::string rows = std::to_string(n);
  const bool filled = c.admin(
      "TRUNCATE TABLE mirrorshot.events;\n"
      "INSERT INTO mirrorshot.events (install_id, seq, launch, time_ms, vendor, name, param, app_version, "
      "channel,"
      " language) SELECT concat('bench-', toString(intDiv(number, 1000))), number % 1000 + 1,"
      " intDiv(number % 1000, 100) + 1, 1798761600000 + (intDiv(number, 1000) % 30 + intDiv(number % 1000, "
      "100))"
      " * 86400000 + (number % 100) * 60000, 'umeng', multiIf(number % 10 IN (0, 5), 'um_plus_game_level',"
      " number % 10 = 6, 'iner_arrive', number % 10 = 7, if(number % 20 < 10, 'iner_trigger',"
      " 'ADSHOW_levelend_it_load'), 'Admob-Interstitial'), multiIf(number % 10 = 0,"
      " concat('reporter,unity|game_level,', toString(intDiv(number % 1000, 10)),"
      " '|game_status,0|game_duration,0|game_user_level,0'), number % 10 = 5, "
      "concat('reporter,unity|game_level,',"
      " toString(intDiv(number % 1000, 10)), '|game_status,1|game_duration,', toString(3000 + number % 9000),"
      " '|game_user_level,0'), number % 10 IN (6, 7), 'reporter,unity', "
      "concat('reporter,unity|placement,levelend_it"
      "|event-name,', arrayElement(['request', 'onAdReady', 'onAdShow', 'onAdClick'], number % 4 + 1),"
      " '|ad-source,Admob|ad-id,ca-app-pub-3940256099942544/1033173712')), '1.0.0', 'googleplay', 'en'"
      " FROM numbers(" +
      rows +
      ");\n"
      "OPTIMIZE TABLE mirrorshot.events FINAL;\n");
  if (!filled) {
    state.SkipWithError("could not fill the table");
    return;
  }
  app::ReportContext ctx;
  for (int i = 0; i < 60; ++i)
    ctx.boards.push_back("board" + std::to_string(i) + ".json");
  size_t events = 0;
  for (auto _ : state) {
    app::EventsReport r;
    std::string error;
    if (!app::BuildClickHouseReport(c.clickhouse, c.login, app::EventsFilter{}, ctx, &r, &error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    events = r.events;
  }
  state.counters["events"] = static_cast<double>(events);
}
BENCHMARK(BM_ClickHouseReport)->Arg(10'000'000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
