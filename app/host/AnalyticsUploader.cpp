// The uploader's worker: one SQLite connection of its own to the store file, one libcurl handle
// (kept alive between batches), zlib for the body.
//
// Delivery is at least once: a batch leaves the queue only after the collector answered 2xx, in
// the same transaction that counts it, so a process killed at any point sends that batch again
// at its next start; the collector's table keeps one row per (install id, sequence).
#include "app/host/AnalyticsUploader.h"

#include <curl/curl.h>
#include <sqlite3.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <fstream>
#include <limits>
#include <mutex>
#include <random>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/host/EventParams.h"
#include "app/host/SqliteStatement.h"
#include "app/host/UnixTime.h"
#include "engine/Log.h"

namespace app {

namespace {

using Clock = std::chrono::steady_clock;

size_t DiscardBody(char*, size_t size, size_t n, void*) {
  // libcurl treats a count smaller than what it delivered as a write error, so the full size is
  // reported although the response body is thrown away.
  return size * n;
}

// A request under way when the program ends is cut off at the exit deadline (libcurl asks at
// least about once a second).
int AbortPast(void* abortAt, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  // The void pointer is Impl::abortAt, which holds raw steady-clock ticks so that finish() and the
  // destructor can move the limit from another thread without the mutex. Returning non-zero makes
  // curl_easy_perform fail, so a request cut off here comes back as a transport error and its
  // batch stays queued.
  const auto* at = static_cast<std::atomic<int64_t>*>(abortAt);
  return Clock::now().time_since_epoch().count() >= at->load() ? 1 : 0;
}

// What became of one request.
struct Outcome {
  // Zero doubles as the mark that no HTTP answer arrived, and run() sorts it among the results to
  // retry.
  long status = 0;           // HTTP status, 0 for a transport error
  std::string transport;     // libcurl's message for a transport error
  int64_t retryAfterMs = 0;  // the server's Retry-After, when given
};

}  // namespace

// The mutex guards what the public methods and the worker share: url, cfg.channel, the flags,
// finishBy and counts. The worker holds it while deciding what to do and releases it for database
// and network work, so setters never wait for a request. The store reference must outlive this
// object, as the destructor still calls it.
struct AnalyticsUploader::Impl {
  AnalyticsStore& store;
  UploaderConfig cfg;
  std::filesystem::path file;

  mutable std::mutex mutex;
  std::condition_variable cv;
  // Separate from cv, which wakes the worker: this one wakes callers of waitIdle().
  std::condition_variable idleCv;
  std::string url;  // guarded by mutex
  bool sending = false;
  bool stop = false;
  bool finishing = false;
  // True from the moment the worker picks up a batch until it holds the mutex again. settle()
  // lowers the store's queue size before it updates counts, so an empty queue alone does not mean
  // the work is finished.
  bool inFlight = false;
  Clock::time_point finishBy;
  Counts counts;
  // Steady-clock ticks past which a request under way is cut off (exit deadline, or stop).
  std::atomic<int64_t> abortAt{std::numeric_limits<int64_t>::max()};

  // Worker only.
  sqlite3* db = nullptr;
  CURL* curl = nullptr;
  Clock::time_point lastSend{};
  // No batch is sent before this time, not even a full one or one sent by finish(). The default
  // value lies in the past and so means no wait.
  Clock::time_point retryAt{};
  // Exponent of the next back-off; a 2xx puts it back to zero.
  int failuresInRow = 0;
  std::mt19937_64 random{std::random_device{}()};
  std::thread worker;

  explicit Impl(AnalyticsStore& s, UploaderConfig c) : store(s), cfg(std::move(c)), file(s.file()) {}

  void run();
  bool openDb();
  // Reads the next batch: the JSON lines, the last sequence and the bytes it takes off the queue.
  size_t readBatch(std::string* body, int64_t* lastSeq, int64_t* bytes, const std::string& channel);
  Outcome post(const std::string& target, const std::string& gz, Clock::time_point deadline);
  // Takes the batch up to `lastSeq` off the queue: sent, or set aside with `status`.
  bool settle(int64_t lastSeq, int64_t events, int64_t bytes, bool sent, long status,
              const std::string& outcome);
  void recordOutcome(const std::string& outcome);
  bool queueEmpty() const { return store.queuedEvents() <= 0; }
};

bool AnalyticsUploader::Impl::openDb() {
  if (db)
    return true;
  // Without SQLITE_OPEN_CREATE a missing file is an error here, so creating it stays with the
  // store. NOMUTEX fits because only the worker uses this connection until it has been joined.
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    // SQLite usually hands out a handle even when opening fails, and it has to be closed.
    // Resetting db to null lets the next call try again.
    sqlite3_close(db);
    db = nullptr;
    return false;
  }
  // The store writes to the same file through its own connection, so a lock held by it is waited
  // out for up to two seconds before a statement fails as busy.
  sqlite3_busy_timeout(db, 2000);
  return true;
}

size_t AnalyticsUploader::Impl::readBatch(std::string* body, int64_t* lastSeq, int64_t* bytes,
                                          const std::string& channel) {
  body->clear();
  *lastSeq = 0;
  *bytes = 0;
  // The LEFT JOIN keeps queue rows whose event is gone. An inner join would hide them, and a queue
  // made up of nothing else would look empty here and never shrink.
  SqliteStatement select;
  const char* sql =
      "SELECT q.seq, q.bytes, e.time_ms, e.vendor, e.name, e.param, e.launch FROM upload_queue q"
      " LEFT JOIN events e ON e.seq = q.seq ORDER BY q.seq LIMIT ?1";
  if (sqlite3_prepare_v2(db, sql, -1, &select.st, nullptr) != SQLITE_OK)
    return 0;
  sqlite3_bind_int64(select.st, 1, static_cast<int64_t>(cfg.maxEvents));
  size_t n = 0;
  while (sqlite3_step(select.st) == SQLITE_ROW) {
    const int64_t seq = sqlite3_column_int64(select.st, 0);
    const int64_t rowBytes = sqlite3_column_int64(select.st, 1);
    // The row adds to lastSeq and bytes but not to n, so settle() deletes it along with its
    // neighbours. A batch of such rows alone returns 0 with lastSeq set, which run() tells apart
    // from an unreadable queue, where lastSeq is 0.
    if (sqlite3_column_type(select.st, 2) == SQLITE_NULL) {  // no such event (left by an older file)
      *lastSeq = seq;
      *bytes += rowBytes;
      continue;
    }
    nlohmann::ordered_json j;
    j["install_id"] = cfg.installId;
    j["seq"] = seq;
    j["launch"] = sqlite3_column_int64(select.st, 6);
    j["time_ms"] = sqlite3_column_int64(select.st, 2);
    j["vendor"] = ColumnText(select.st, 3);
    if (sqlite3_column_type(select.st, 4) == SQLITE_NULL)
      j["name"] = nullptr;
    else
      j["name"] = ColumnText(select.st, 4);
    const std::string param = ColumnText(select.st, 5);
    j["param"] = param;
    nlohmann::ordered_json params = nlohmann::ordered_json::object();
    for (const auto& [k, v] : ParseEventParams(param))
      if (!params.contains(k))  // the first of two pairs with one key wins, as `events --json` shows it
        params[k] = v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr);
    j["params"] = std::move(params);
    j["app_version"] = cfg.appVersion;
    j["channel"] = channel;
    j["language"] = cfg.language;
    // With indent -1 the object stays on one line, and line breaks inside texts are escaped, so
    // each event is exactly one line of the body. The replace handler swaps invalid UTF-8 for a
    // replacement character; the default handler would throw and end the worker thread.
    std::string line = j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    line += '\n';
    // The first line is taken whatever its size, otherwise an event larger than maxBytes would
    // block the queue for good. With the default 1,048,576 bytes, a body of 1,048,000 and a line
    // of 600 would make 1,048,600, so that line is left to open the next batch. lastSeq and bytes
    // are updated only after this check and therefore never cover it.
    if (n > 0 && body->size() + line.size() > cfg.maxBytes)
      break;
    *body += line;
    *lastSeq = seq;
    *bytes += rowBytes;
    ++n;
  }
  return n;
}

Outcome AnalyticsUploader::Impl::post(const std::string& target, const std::string& gz,
                                      Clock::time_point deadline) {
  Outcome out;
  if (!curl)
    curl = curl_easy_init();
  if (!curl) {
    out.transport = "cannot start libcurl";
    return out;
  }
  // Clears the options of the previous request but keeps the handle's open connections, which is
  // what lets batches reuse one connection.
  curl_easy_reset(curl);
  struct curl_slist* headers = nullptr;
  headers = curl_slist_append(headers, "Content-Type: application/x-ndjson");
  headers = curl_slist_append(headers, "Content-Encoding: gzip");
  // An empty value removes the Expect header, so libcurl does not hold back a larger body waiting
  // for a 100 Continue.
  headers = curl_slist_append(headers, "Expect:");
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  curl_easy_setopt(curl, CURLOPT_URL, target.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // Keeps libcurl from using signals for its timeouts, which is needed as this runs on a worker
  // thread.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (cfg.caBundle && !cfg.caBundle->empty())
    curl_easy_setopt(curl, CURLOPT_CAINFO, cfg.caBundle->c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_POST, 1L);
  // libcurl does not copy this buffer, so gz must stay alive and unchanged until the transfer
  // returns. The explicit size is needed because compressed data can contain zero bytes.
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, gz.data());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(gz.size()));
  // Zero would mean no timeout at all, so a deadline already passed, say with left at -40, becomes
  // 1 ms. The connect timeout below gets the same floor, plus a ceiling of ten seconds.
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, std::max<long>(1, static_cast<long>(left)));
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS,
                   std::max<long>(1, std::min<long>(static_cast<long>(left), 10'000)));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &DiscardBody);
  // The progress callback, and with it the cut-off through abortAt, only runs when NOPROGRESS is
  // turned off.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &AbortPast);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &abortAt);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, ("mirrorshot/" + cfg.appVersion).c_str());
  const CURLcode rc = curl_easy_perform(curl);
  curl_slist_free_all(headers);
  if (rc != CURLE_OK) {
    out.transport = curl_easy_strerror(rc);
    return out;
  }
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &out.status);
  curl_off_t retryAfter = 0;
  // The value is in seconds and is capped at one day before the multiplication, so a huge header
  // cannot overflow: at most 86,400 becomes 86,400,000 ms.
  if (curl_easy_getinfo(curl, CURLINFO_RETRY_AFTER, &retryAfter) == CURLE_OK && retryAfter > 0)
    out.retryAfterMs = static_cast<int64_t>(std::min<curl_off_t>(retryAfter, 86'400)) * 1000;
  return out;
}

// Used for retried requests, where the queue itself does not change. It takes the mutex, so the
// caller must not hold it. The in-memory outcome is set first and is therefore current even when
// the file cannot be written.
void AnalyticsUploader::Impl::recordOutcome(const std::string& outcome) {
  {
    std::lock_guard<std::mutex> lock(mutex);
    counts.lastOutcome = outcome;
  }
  if (!openDb())
    return;
  SqliteStatement st;
  if (sqlite3_prepare_v2(
          db,
          "INSERT INTO upload_stats (key, value) VALUES ('last_outcome', ?1), ('last_outcome_ms', ?2)"
          " ON CONFLICT(key) DO UPDATE SET value = excluded.value",
          -1, &st.st, nullptr) != SQLITE_OK)
    return;
  sqlite3_bind_text(st.st, 1, outcome.data(), static_cast<int>(outcome.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int64(st.st, 2, UnixMs());
  sqlite3_step(st.st);
}

// Removing the batch, counting it and noting the outcome are one transaction, so after a failure
// the queue is as it was and false tells run() to try later. The mutex is taken at the end, so it
// must not be held by the caller.
bool AnalyticsUploader::Impl::settle(int64_t lastSeq, int64_t events, int64_t bytes, bool sent, long status,
                                     const std::string& outcome) {
  auto exec = [&](const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; };
  // Takes the write lock at once, so a busy store shows up here, before anything has changed, and
  // not halfway through the statements.
  if (!exec("BEGIN IMMEDIATE"))
    return false;
  bool ok = true;
  if (!sent) {
    SqliteStatement aside;
    // Must run before the DELETE below, as it copies the sequences out of the queue. OR IGNORE
    // skips a row that clashes with one already set aside instead of failing the transaction.
    ok = sqlite3_prepare_v2(db,
                            "INSERT OR IGNORE INTO upload_aside (seq, status) SELECT seq, ?2 FROM "
                            "upload_queue WHERE seq <= ?1",
                            -1, &aside.st, nullptr) == SQLITE_OK;
    if (ok) {
      sqlite3_bind_int64(aside.st, 1, lastSeq);
      sqlite3_bind_int64(aside.st, 2, status);
      ok = sqlite3_step(aside.st) == SQLITE_DONE;
    }
  }
  SqliteStatement del, stat, last;
  if (ok)
    ok =
        sqlite3_prepare_v2(db, "DELETE FROM upload_queue WHERE seq <= ?1", -1, &del.st, nullptr) == SQLITE_OK;
  if (ok) {
    sqlite3_bind_int64(del.st, 1, lastSeq);
    ok = sqlite3_step(del.st) == SQLITE_DONE;
  }
  if (ok)
    ok = sqlite3_prepare_v2(db,
                            "INSERT INTO upload_stats (key, value) VALUES (?1, ?2)"
                            " ON CONFLICT(key) DO UPDATE SET value = coalesce(value, 0) + excluded.value",
                            -1, &stat.st, nullptr) == SQLITE_OK;
  if (ok) {
    sqlite3_bind_text(stat.st, 1, sent ? "sent" : "set_aside", -1, SQLITE_STATIC);
    sqlite3_bind_int64(stat.st, 2, events);
    ok = sqlite3_step(stat.st) == SQLITE_DONE;
  }
  if (ok)
    ok = sqlite3_prepare_v2(
             db,
             "INSERT INTO upload_stats (key, value) VALUES ('last_outcome', ?1), ('last_outcome_ms', ?2)"
             " ON CONFLICT(key) DO UPDATE SET value = excluded.value",
             -1, &last.st, nullptr) == SQLITE_OK;
  if (ok) {
    sqlite3_bind_text(last.st, 1, outcome.data(), static_cast<int>(outcome.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(last.st, 2, UnixMs());
    ok = sqlite3_step(last.st) == SQLITE_DONE;
  }
  if (!ok || !exec("COMMIT")) {
    exec("ROLLBACK");
    return false;
  }
  // Only after the commit, so a rolled-back batch still counts as queued in the store.
  store.unqueued(events, bytes);
  if (sent && lastSeq > 0) {
    // Written aside and renamed over, so a kill leaves the old number or the new one.
    const auto mark = AnalyticsStore::SentSequenceFile(file);
    auto tmp = mark;
    tmp += ".tmp";
    {
      std::ofstream out(tmp, std::ios::trunc);
      out << lastSeq << '\n';
    }
    std::error_code ec;
    std::filesystem::rename(tmp, mark, ec);
  }
  std::lock_guard<std::mutex> lock(mutex);
  (sent ? counts.sent : counts.setAside) += events;
  if (sent)
    ++counts.batches;
  counts.lastOutcome = outcome;
  return true;
}

// Each round decides under the mutex whether a batch is due, sends it with the mutex released,
// then takes the mutex back to look again. Exactly one batch is handled per round, so a stop or
// finish is noticed between batches.
void AnalyticsUploader::Impl::run() {
  auto& log = engine::Log::get();
  std::unique_lock<std::mutex> lock(mutex);
  bool toldFailing = false;
  for (;;) {
    const auto now = Clock::now();
    // A stop ends the loop at once. A finish ends it when its time is up or when there is nothing
    // that could be sent, so closing does not wait out the deadline without cause.
    if (stop || (finishing && (now >= finishBy || queueEmpty() || url.empty() || !sending)))
      break;
    const bool can = sending && !url.empty() && !queueEmpty();
    Clock::time_point due = Clock::time_point::max();
    if (can) {
      const bool full = store.queuedEvents() >= static_cast<int64_t>(cfg.maxEvents);
      // A full batch or a finish skips the interval but still respects a back-off. With the
      // default 10 s interval and the last send at second 100, 40 waiting events go at second 110,
      // while 1000 go right away.
      due = (full || finishing) ? retryAt : std::max(retryAt, lastSend + cfg.interval);
    }
    if (!can || now < due) {
      idleCv.notify_all();
      // Woken by a change, by the store queueing events, or at the due time (re-checked each
      // second, as the store's counts move without telling when the queue was refilled).
      const auto until =
          std::min({due, now + std::chrono::seconds(1), finishing ? finishBy : Clock::time_point::max()});
      // The one-second cap also covers a notification sent while the worker was not waiting, since
      // the store's listener signals without taking the mutex. It also keeps the maximum time
      // point, used when nothing can be sent, out of the wait.
      cv.wait_until(lock, until);
      continue;
    }
    const std::string target = url;
    // setChannel() may change cfg.channel at any time, so the batch works on a copy. The other cfg
    // fields stay as constructed and are read without the lock.
    const std::string channel = cfg.channel;
    // Read under the lock: finish() sets them from the main thread while the batch is sent.
    const bool finishingNow = finishing;
    const Clock::time_point finishByNow = finishBy;
    inFlight = true;
    lock.unlock();

    std::string body, outcome;
    int64_t lastSeq = 0, bytes = 0;
    size_t n = 0;
    bool settled = false;
    if (!openDb()) {
      outcome = "store: cannot open " + file.string();
    } else {
      n = readBatch(&body, &lastSeq, &bytes, channel);
    }
    lastSend = Clock::now();
    if (lastSeq == 0) {
      // Nothing readable although the counts say otherwise: read the queue's size again later.
      retryAt = Clock::now() + cfg.minBackoff;
    } else if (n == 0) {
      settled = settle(lastSeq, 0, bytes, true, 0, "skipped missing events");
    } else {
      const std::string gz = Gzip(body);
      // This limits a request that starts after finish() was called. One already under way keeps
      // its longer timeout and is cut off through abortAt instead.
      const Clock::time_point deadline = finishingNow
                                             ? std::min(finishByNow, Clock::now() + cfg.requestTimeout)
                                             : Clock::now() + cfg.requestTimeout;
      const Outcome o = gz.empty() ? Outcome{0, "gzip failed", 0} : post(target, gz, deadline);
      const bool ok = o.status >= 200 && o.status < 300;
      // Redirects are not followed, so a 3xx arrives here as a status and is retried. What is left
      // for setting aside is 4xx other than 408 and 429: a 400 would fail the same way each time
      // and hold up everything behind it.
      const bool retry = o.status == 0 || o.status == 408 || o.status == 429 || o.status >= 500 ||
                         o.status < 200 || (o.status >= 300 && o.status < 400);
      outcome = o.status ? std::to_string(o.status) : "transport: " + o.transport;
      if (ok) {
        settled = settle(lastSeq, static_cast<int64_t>(n), bytes, true, o.status, outcome);
        failuresInRow = 0;
        retryAt = {};
        if (toldFailing)
          log.info("analytics upload: the collector takes events again (" + outcome + ")");
        toldFailing = false;
      } else if (retry) {
        // Exponential back-off with jitter: a random wait in the upper half of min * 2^failures.
        const auto base =
            std::min<int64_t>(cfg.maxBackoff.count(), cfg.minBackoff.count() << std::min(failuresInRow, 20));
        std::uniform_int_distribution<int64_t> jitter(base / 2, std::max<int64_t>(base / 2, base));
        int64_t wait = jitter(random);
        // Retry-After can only lengthen the wait, and maxBackoff limits the result: a drawn 800 ms
        // with a Retry-After of 120 s becomes 120,000 ms.
        wait = std::min<int64_t>(std::max(wait, o.retryAfterMs), cfg.maxBackoff.count());
        retryAt = Clock::now() + std::chrono::milliseconds(wait);
        ++failuresInRow;
        outcome += " (retrying)";
        recordOutcome(outcome);
        {
          std::lock_guard<std::mutex> g(mutex);
          ++counts.failures;
        }
        // Warns once per outage; the flag is cleared by the next 2xx, which logs the recovery.
        if (!toldFailing)
          log.warning("analytics upload to " + target + " failed (" + outcome + "); " +
                      std::to_string(store.queuedEvents()) + " events stay queued and are sent later");
        toldFailing = true;
      } else {
        settled = settle(lastSeq, static_cast<int64_t>(n), bytes, false, o.status, outcome + " (set aside)");
        log.warning("analytics upload: the collector refused a batch of " + std::to_string(n) + " events (" +
                    outcome + "); it is set aside and the next batch goes");
      }
      // Replaces the zero retryAt set after a 2xx, so a store that stays locked does not make the
      // worker resend the same batch in a tight loop.
      if ((ok || !retry) && !settled)
        retryAt = Clock::now() + cfg.minBackoff;  // the store was busy: the batch goes again later
    }
    lock.lock();
    inFlight = false;
  }
  inFlight = false;
  idleCv.notify_all();
}

AnalyticsUploader::AnalyticsUploader(AnalyticsStore& store, UploaderConfig config)
    : impl_(std::make_unique<Impl>(store, std::move(config))) {
  store.setQueueListener([impl = impl_.get()] { impl->cv.notify_one(); });
  impl_->worker = std::thread([impl = impl_.get()] { impl->run(); });
}

AnalyticsUploader::~AnalyticsUploader() {
  // The listener holds a bare pointer to Impl, so it is taken out before Impl goes away.
  impl_->store.setQueueListener({});
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->stop = true;
  }
  // Moves the limit to the present, so the next progress call aborts a running request and the
  // join below stays short.
  impl_->abortAt = Clock::now().time_since_epoch().count();
  impl_->cv.notify_all();
  if (impl_->worker.joinable())
    impl_->worker.join();
  // The handle and the connection belong to the worker, so they are released only after it has
  // been joined. After finish() the thread is already joined and the check above skips it.
  if (impl_->curl)
    curl_easy_cleanup(impl_->curl);
  sqlite3_close(impl_->db);
}

void AnalyticsUploader::setUrl(const std::optional<std::string>& url) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->url = url.value_or("");
  impl_->cv.notify_one();
}

void AnalyticsUploader::setChannel(const std::string& channel) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->cfg.channel = channel;
}

void AnalyticsUploader::setSending(bool on) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->sending = on;
  impl_->cv.notify_one();
}

// The worker does not start again afterwards, so events queued later wait for the next start of
// the program.
void AnalyticsUploader::finish(std::chrono::milliseconds deadline) {
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // Only the first call sets the deadline; a second one cannot extend it.
    if (!impl_->finishing) {
      impl_->finishing = true;
      impl_->finishBy = Clock::now() + deadline;
      impl_->abortAt = impl_->finishBy.time_since_epoch().count();
    }
  }
  impl_->cv.notify_all();
  if (impl_->worker.joinable())
    impl_->worker.join();
}

AnalyticsUploader::Counts AnalyticsUploader::counts() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->counts;
}

bool AnalyticsUploader::waitIdle(std::chrono::milliseconds timeout) {
  impl_->store.ok();  // the queue's size is known once the store has opened its file
  impl_->cv.notify_one();
  std::unique_lock<std::mutex> lock(impl_->mutex);
  // Needs both conditions, since the queue size drops before the worker has updated counts.
  return impl_->idleCv.wait_for(lock, timeout, [&] { return impl_->queueEmpty() && !impl_->inFlight; });
}

std::string AnalyticsUploader::Gzip(const std::string& data) {
  z_stream z{};
  // 15 is the largest window and the added 16 asks zlib for a gzip wrapper in place of its own,
  // matching the Content-Encoding header.
  if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    return {};
  std::string out;
  out.resize(deflateBound(&z, static_cast<uLong>(data.size())) + 32);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  // The buffer is sized by deflateBound, so one call with Z_FINISH can take in the whole input.
  // Any result but Z_STREAM_END means the stream is incomplete, and the empty string returned then
  // makes run() retry the batch.
  const int rc = deflate(&z, Z_FINISH);
  const size_t written = out.size() - z.avail_out;
  deflateEnd(&z);
  if (rc != Z_STREAM_END)
    return {};
  out.resize(written);
  return out;
}

}  // namespace app
