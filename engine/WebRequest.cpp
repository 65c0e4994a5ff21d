// libcurl backend of WebRequest. An asynchronous transfer owns a curl multi handle driven by its
// worker thread; the worker writes the outcome and then raises `finished` (release), and the main
// thread reads the outcome only after seeing it raised (acquire). Aborting wakes the worker's poll
// so a request destroyed mid-transfer stops at once.
#include "engine/WebRequest.h"

#include <curl/curl.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "engine/Platform.h"

namespace engine {

namespace detail {

struct WebTransfer {
  // Set before the transfer starts, read-only afterwards.
  std::string url;
  WebRequest::Method method = WebRequest::Method::Get;
  std::string body;
  std::optional<std::string> caBundle;
  double timeoutSeconds = 0;
  std::size_t maxBodyBytes = WebRequest::kDefaultMaxBodyBytes;

  // Main thread only.
  bool started = false;
  std::thread worker;
  CURLM* multi = nullptr;

  std::atomic<bool> finished{false};
  std::atomic<bool> abort{false};

  // Written by whoever performs the transfer before `finished` is raised.
  bool networkError = false;
  long status = 0;
  std::string statusLine;
  std::string errorText;
  std::vector<uint8_t> data;
  bool bodyTooLarge = false;  // the write callback refused the body past maxBodyBytes
  std::size_t headerBytes = 0;
  bool headersTooLarge = false;   // the header callback refused headers past kMaxHeaderBytes
  CURL* easy = nullptr;           // the handle in use, for the header callback
  std::vector<std::string> hops;  // every address answered, in order (redirects included)
  std::string location;           // the last Location header seen
};

}  // namespace detail

namespace {

using detail::WebTransfer;

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

size_t OnBody(char* ptr, size_t size, size_t n, void* user) {
  auto* t = static_cast<WebTransfer*>(user);
  if (t->abort.load(std::memory_order_relaxed))
    return 0;
  if (size * n > t->maxBodyBytes - t->data.size()) {  // returning less than given stops the transfer
    t->bodyTooLarge = true;
    return 0;
  }
  t->data.insert(t->data.end(), reinterpret_cast<uint8_t*>(ptr), reinterpret_cast<uint8_t*>(ptr) + size * n);
  return size * n;
}

// Headers of all hops together are taken up to this size; more ends the transfer saying so.
constexpr std::size_t kMaxHeaderBytes = 64 * 1024;

bool StartsWithNoCase(const std::string& s, const char* prefix) {
  std::size_t n = std::strlen(prefix);
  if (s.size() < n)
    return false;
  for (std::size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i])
      return false;
  return true;
}

std::string Trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ' || s.back() == '\t'))
    s.pop_back();
  std::size_t start = 0;
  while (start < s.size() && (s[start] == ' ' || s[start] == '\t'))
    ++start;
  return s.substr(start);
}

size_t OnHeader(char* ptr, size_t size, size_t n, void* user) {
  auto* t = static_cast<WebTransfer*>(user);
  t->headerBytes += size * n;
  if (t->headerBytes > kMaxHeaderBytes) {
    t->headersTooLarge = true;
    return 0;
  }
  std::string line(ptr, size * n);
  if (line.rfind("HTTP/", 0) == 0) {  // a new status line (after a redirect or a 100 Continue)
    t->statusLine = Trimmed(line);
    char* current = nullptr;
    if (t->easy && curl_easy_getinfo(t->easy, CURLINFO_EFFECTIVE_URL, &current) == CURLE_OK && current &&
        (t->hops.empty() || t->hops.back() != current))
      t->hops.emplace_back(current);
  } else if (StartsWithNoCase(line, "location:")) {
    t->location = Trimmed(line.substr(9));
  }
  return size * n;
}

bool IsHttps(const std::string& url) {
  return StartsWithNoCase(url, "https://");
}

// An easy handle set up for the transfer; `errbuf` must outlive it.
CURL* MakeHandle(WebTransfer& t, char* errbuf) {
  CURL* c = curl_easy_init();
  if (!c)
    return nullptr;
  curl_easy_setopt(c, CURLOPT_URL, t.url.c_str());
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(c, CURLOPT_USERAGENT, "mirrorshot");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 16L);
  // A form posted to an address that answers 301 or 302 is posted again, with its body, to the new
  // address (left alone, libcurl would turn it into a bare GET and the form would be lost).
  curl_easy_setopt(c, CURLOPT_POSTREDIR, static_cast<long>(CURL_REDIR_POST_301 | CURL_REDIR_POST_302));
  // An announced length over the limit is refused before any of the body arrives.
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t.maxBodyBytes));
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https,file");
  // A request made over HTTPS is never followed onto plain HTTP (its form would go out in clear),
  // and no redirect leaves HTTP(S) for another scheme.
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, IsHttps(t.url) ? "https" : "http,https");
  t.easy = c;
  // Never relaxed: a certificate that is not trusted or names another host fails the request.
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (t.caBundle && !t.caBundle->empty())
    curl_easy_setopt(c, CURLOPT_CAINFO, t.caBundle->c_str());  // the system's CA folder stays in use
  if (t.timeoutSeconds > 0)
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(t.timeoutSeconds * 1000));
  if (t.method == WebRequest::Method::Post) {
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, t.body.c_str());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.body.size()));
  }
  return c;
}

void Conclude(WebTransfer& t, CURL* c, CURLcode code, const char* errbuf) {
  if (code == CURLE_OK) {
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &t.status);
    if (t.status >= 400)
      t.errorText = t.statusLine.empty() ? "HTTP " + std::to_string(t.status) : t.statusLine;
  } else {
    t.networkError = true;
    t.status = 0;
    if (t.abort.load())
      t.errorText = "Request aborted";
    else if (t.bodyTooLarge || code == CURLE_FILESIZE_EXCEEDED)
      t.errorText = "The answer is larger than the limit of " + std::to_string(t.maxBodyBytes) + " bytes";
    // libcurl refuses one header line over its own 100 KB as "out of memory" before the header
    // callback sees it: with no body yet, that is what it means.
    else if (t.headersTooLarge || (code == CURLE_OUT_OF_MEMORY && t.data.empty()))
      t.errorText =
          "The answer's headers are larger than the limit of " + std::to_string(kMaxHeaderBytes) + " bytes";
    else if (code == CURLE_UNSUPPORTED_PROTOCOL && t.hops.size() >= 1 && !t.location.empty())
      t.errorText = "Redirect to " + t.location + " refused: " +
                    (IsHttps(t.url) ? "a request made over HTTPS stays on HTTPS"
                                    : "redirects go to http or https addresses only");
    else
      t.errorText = std::string(curl_easy_strerror(code)) + (errbuf[0] ? std::string(": ") + errbuf : "");
  }
  if (t.networkError)
    t.data.clear();
  t.easy = nullptr;
}

std::mutex& ObserverMutex() {
  static std::mutex m;
  return m;
}
std::shared_ptr<std::function<void(const WebRequest::Record&)>>& ObserverSlot() {
  static std::shared_ptr<std::function<void(const WebRequest::Record&)>> slot;
  return slot;
}

// Tells the observer (if any) about an ended transfer; `onWorker`: posted to the main thread.
void Notify(const WebTransfer& t, bool onWorker) {
  std::shared_ptr<std::function<void(const WebRequest::Record&)>> observer;
  {
    std::lock_guard<std::mutex> lock(ObserverMutex());
    observer = ObserverSlot();
  }
  if (!observer || t.abort.load())
    return;
  WebRequest::Record r{t.url,         t.method,       t.body,
                       t.status,      t.networkError, t.errorText,
                       t.data.size(), t.hops,         WebRequest::DescribeNonText(t.data, t.status)};
  if (t.networkError)
    r.notText.clear();
  if (onWorker && Platform::installed())
    Platform::get().dispatcher().post([observer, r = std::move(r)] { (*observer)(r); });
  else
    (*observer)(r);
}

void FailEarly(WebTransfer& t, const char* what) {
  t.networkError = true;
  t.errorText = what;
}

void RunBlocking(WebTransfer& t) {
  char errbuf[CURL_ERROR_SIZE] = {};
  CURL* c = MakeHandle(t, errbuf);
  if (!c) {
    FailEarly(t, "Cannot create a web request");
  } else {
    CURLcode code = curl_easy_perform(c);
    Conclude(t, c, code, errbuf);
    curl_easy_cleanup(c);
  }
  Notify(t, false);
  t.finished.store(true, std::memory_order_release);
}

void RunMulti(WebTransfer& t) {
  char errbuf[CURL_ERROR_SIZE] = {};
  CURL* c = MakeHandle(t, errbuf);
  if (!c || curl_multi_add_handle(t.multi, c) != CURLM_OK) {
    FailEarly(t, "Cannot create a web request");
    if (c)
      curl_easy_cleanup(c);
    t.finished.store(true, std::memory_order_release);
    return;
  }
  CURLcode code = CURLE_ABORTED_BY_CALLBACK;
  for (;;) {
    int running = 0;
    CURLMcode mc = curl_multi_perform(t.multi, &running);
    if (mc != CURLM_OK) {
      code = CURLE_FAILED_INIT;
      std::snprintf(errbuf, CURL_ERROR_SIZE, "%s", curl_multi_strerror(mc));
      break;
    }
    if (running == 0) {
      int left = 0;
      while (CURLMsg* msg = curl_multi_info_read(t.multi, &left))
        if (msg->msg == CURLMSG_DONE && msg->easy_handle == c)
          code = msg->data.result;
      break;
    }
    if (t.abort.load())
      break;
    curl_multi_poll(t.multi, nullptr, 0, 1000, nullptr);
    if (t.abort.load())
      break;
  }
  Conclude(t, c, code, errbuf);
  curl_multi_remove_handle(t.multi, c);
  curl_easy_cleanup(c);
  Notify(t, true);
  t.finished.store(true, std::memory_order_release);
}

// Offset of the first byte that does not start a valid UTF-8 sequence (size() when all are valid).
size_t FirstBadUtf8(const std::vector<uint8_t>& b) {
  size_t i = 0, n = b.size();
  while (i < n) {
    uint8_t c = b[i];
    size_t len;
    uint32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      len = 2;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4;
      cp = c & 0x07;
    } else {
      return i;
    }
    if (i + len > n)
      return i;
    for (size_t k = 1; k < len; ++k) {
      if ((b[i + k] & 0xC0) != 0x80)
        return i;
      cp = (cp << 6) | (b[i + k] & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return i;
    i += len;
  }
  return n;
}

bool IsUtf8(const std::vector<uint8_t>& b) {
  return FirstBadUtf8(b) == b.size();
}

const std::string& EmptyText() {
  static const std::string empty;
  return empty;
}

const std::vector<uint8_t>& EmptyData() {
  static const std::vector<uint8_t> empty;
  return empty;
}

}  // namespace

std::string WebForm::Encode() const {
  GlobalInit();
  std::string out;
  auto escape = [&](const std::string& s) {
    char* e = curl_easy_escape(nullptr, s.data(), static_cast<int>(s.size()));
    if (e) {
      out += e;
      curl_free(e);
    }
  };
  for (const auto& [name, value] : fields_) {
    if (!out.empty())
      out += '&';
    escape(name);
    out += '=';
    escape(value);
  }
  return out;
}

WebRequest::WebRequest(std::shared_ptr<detail::WebTransfer> t) : transfer_(std::move(t)) {}

WebRequest WebRequest::Get(std::string url) {
  auto t = std::make_shared<WebTransfer>();
  t->url = std::move(url);
  return WebRequest(std::move(t));
}

WebRequest WebRequest::Post(std::string url, const WebForm& form) {
  auto t = std::make_shared<WebTransfer>();
  t->url = std::move(url);
  t->method = Method::Post;
  t->body = form.Encode();
  return WebRequest(std::move(t));
}

WebRequest::WebRequest(WebRequest&& o) noexcept = default;

WebRequest& WebRequest::operator=(WebRequest&& o) noexcept {
  if (this != &o) {
    abortAndJoin();
    transfer_ = std::move(o.transfer_);
  }
  return *this;
}

WebRequest::~WebRequest() {
  abortAndJoin();
}

void WebRequest::abortAndJoin() {
  if (!transfer_)
    return;
  WebTransfer& t = *transfer_;
  if (t.worker.joinable()) {
    t.abort.store(true);
    curl_multi_wakeup(t.multi);
    t.worker.join();
  }
  if (t.multi) {
    curl_multi_cleanup(t.multi);
    t.multi = nullptr;
  }
}

void WebRequest::setCaBundle(std::string path) {
  if (transfer_ && !transfer_->started)
    transfer_->caBundle = std::move(path);
}

void WebRequest::setTimeoutSeconds(double seconds) {
  if (transfer_ && !transfer_->started)
    transfer_->timeoutSeconds = seconds;
}

void WebRequest::setMaxBodyBytes(std::size_t bytes) {
  if (transfer_ && !transfer_->started)
    transfer_->maxBodyBytes = bytes;
}

namespace {
void Prepare(WebTransfer& t) {
  GlobalInit();
  t.started = true;
  if (!t.caBundle && Platform::installed())
    t.caBundle = Platform::get().settings().find("ca_bundle");
}
}  // namespace

WebRequest::SendOperation WebRequest::Send() {
  if (transfer_ && !transfer_->started) {
    WebTransfer& t = *transfer_;
    Prepare(t);
    t.multi = curl_multi_init();
    if (!t.multi) {
      FailEarly(t, "Cannot create a web request");
      t.finished.store(true, std::memory_order_release);
    } else {
      t.worker = std::thread(RunMulti, std::ref(t));
    }
  }
  return SendOperation(transfer_);
}

void WebRequest::SendBlocking() {
  if (!transfer_ || transfer_->started)
    return;
  Prepare(*transfer_);
  RunBlocking(*transfer_);
}

void WebRequest::SetObserver(std::function<void(const Record&)> observer) {
  std::lock_guard<std::mutex> lock(ObserverMutex());
  ObserverSlot() =
      observer ? std::make_shared<std::function<void(const Record&)>>(std::move(observer)) : nullptr;
}

bool WebRequest::SendOperation::await_ready() const noexcept {
  return !transfer_ || transfer_->finished.load(std::memory_order_acquire);
}

void WebRequest::SendOperation::await_suspend(Routine::Handle h) const {
  h.promise().wait = WaitKind::Until;
  h.promise().until = [t = transfer_] { return t->finished.load(std::memory_order_acquire); };
}

bool WebRequest::isDone() const {
  return transfer_ && transfer_->finished.load(std::memory_order_acquire);
}

bool WebRequest::isNetworkError() const {
  return isDone() && transfer_->networkError;
}

bool WebRequest::isHttpError() const {
  return isDone() && !transfer_->networkError && transfer_->status >= 400;
}

long WebRequest::responseCode() const {
  return isDone() ? transfer_->status : 0;
}

std::string WebRequest::error() const {
  return isDone() ? transfer_->errorText : std::string();
}

std::optional<std::string> WebRequest::text() const {
  const std::vector<uint8_t>& d = data();
  if (!IsUtf8(d))
    return std::nullopt;
  return std::string(d.begin(), d.end());
}

const std::vector<uint8_t>& WebRequest::data() const {
  return isDone() ? transfer_->data : EmptyData();
}

std::vector<std::string> WebRequest::hops() const {
  return isDone() ? transfer_->hops : std::vector<std::string>{};
}

std::string WebRequest::notText() const {
  if (!isDone() || transfer_->networkError)
    return {};
  return DescribeNonText(transfer_->data, transfer_->status);
}

std::string WebRequest::DescribeNonText(const std::vector<uint8_t>& d, long status) {
  if (d.empty())
    return status == 204 ? "the answer is empty (HTTP 204 No Content)" : "the answer is empty";
  if (d.size() >= 2 && d[0] == 0x1f && d[1] == 0x8b)
    return "the answer is gzip-compressed data, not JSON text";
  if (d.size() >= 2 && ((d[0] == 0xff && d[1] == 0xfe) || (d[0] == 0xfe && d[1] == 0xff)))
    return "the answer is UTF-16 text, not UTF-8";
  if (d.size() >= 2 && ((d[0] == 0 && d[1] != 0) || (d[0] != 0 && d[1] == 0)))
    return "the answer looks like UTF-16 text (zero bytes between characters), not UTF-8";
  std::size_t bad = FirstBadUtf8(d);
  if (bad < d.size()) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "the answer is not valid UTF-8 text (byte 0x%02x at offset %zu)", d[bad],
                  bad);
    return buf;
  }
  return {};
}

const std::string& WebRequest::url() const {
  return transfer_ ? transfer_->url : EmptyText();
}

WebRequest::Method WebRequest::method() const {
  return transfer_ ? transfer_->method : Method::Get;
}

}  // namespace engine
