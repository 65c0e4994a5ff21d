// Web requests: GET and URL-encoded form POST over libcurl. Send() runs the transfer on a worker
// thread so the frame loop keeps going; a routine waits for it with `co_await request.Send();`
// and then reads the outcome on the main thread. SendBlocking() runs it on the calling thread.
// HTTPS certificates and host names are always verified; the setting "ca_bundle" (or
// setCaBundle) adds a bundle of trusted certificates to the system's own. Response bodies are
// capped (1 MB unless set otherwise), headers at 64 KB; a POST stays a POST, with its body, across
// 301/302 redirects. A request made over HTTPS is followed only to HTTPS addresses, any other to
// HTTP(S) only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/Routine.h"

namespace engine {

namespace detail {
struct WebTransfer;
}

// Ordered form fields, sent as application/x-www-form-urlencoded (UTF-8).
class WebForm {
 public:
  // Appends one field; fields keep the order they were added in.
  void AddField(std::string name, std::string value) {
    fields_.emplace_back(std::move(name), std::move(value));
  }
  const std::vector<std::pair<std::string, std::string>>& fields() const { return fields_; }
  // The URL-encoded body: name=value pairs joined by "&", each side percent-encoded.
  std::string Encode() const;

 private:
  std::vector<std::pair<std::string, std::string>> fields_;
};

class WebRequest {
 public:
  enum class Method { Get, Post };

  // Largest response body taken by default; a larger one ends the transfer as a network error.
  static constexpr std::size_t kDefaultMaxBodyBytes = 1024 * 1024;

  // A GET request for `url`.
  static WebRequest Get(std::string url);
  // A POST of `form` to `url`.
  static WebRequest Post(std::string url, const WebForm& form);

  WebRequest(WebRequest&&) noexcept;
  WebRequest& operator=(WebRequest&&) noexcept;
  WebRequest(const WebRequest&) = delete;
  WebRequest& operator=(const WebRequest&) = delete;
  // Aborts a transfer still running and waits for its worker to stop.
  ~WebRequest();

  // Trusts the certificates of this PEM file in addition to the system's (default: the setting
  // "ca_bundle" of the installed platform, if any). Call before sending.
  void setCaBundle(std::string path);
  // Gives up after this many seconds (0, the default: no limit). Call before sending.
  void setTimeoutSeconds(double seconds);
  // Takes a response body of at most this many bytes (default kDefaultMaxBodyBytes); a larger
  // one stops the transfer and is reported as a network error saying so. Call before sending.
  void setMaxBodyBytes(std::size_t bytes);

  // The awaitable of Send(): the awaiting routine resumes in the first routine step after the
  // transfer has ended.
  class SendOperation {
   public:
    bool await_ready() const noexcept;
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}

   private:
    friend class WebRequest;
    explicit SendOperation(std::shared_ptr<detail::WebTransfer> t) : transfer_(std::move(t)) {}
    std::shared_ptr<detail::WebTransfer> transfer_;
  };

  // Starts the transfer on a worker thread (once; later calls only wait for the same transfer).
  SendOperation Send();
  // Runs the transfer on the calling thread and returns when it has ended (once).
  void SendBlocking();

  // True once the transfer has ended, successfully or not. Read the results only then.
  bool isDone() const;
  // The request never got a complete response: no connection, TLS failure, cut-off body, ...
  bool isNetworkError() const;
  // The server answered with a status of 400 or above.
  bool isHttpError() const;
  // The HTTP status of the response (0 when there was none).
  long responseCode() const;
  // What went wrong ("" when nothing did): the network fault, or the status line of an error.
  std::string error() const;
  // The response body decoded as UTF-8; none when it is not valid UTF-8.
  std::optional<std::string> text() const;
  // Why the body of an answer is not usable JSON text ("" when it may be): empty (a 204),
  // gzip-compressed, UTF-16, or not valid UTF-8 (with the offset of the first bad byte).
  std::string notText() const;
  // Every address that answered, in order: the request's own, then each redirect followed.
  std::vector<std::string> hops() const;
  // The reason notText() gives for these bytes answered with `status`.
  static std::string DescribeNonText(const std::vector<uint8_t>& body, long status);
  // The response body as received.
  const std::vector<uint8_t>& data() const;

  const std::string& url() const;
  Method method() const;

  // What one ended transfer was: for tools that report on the requests others make (the
  // configuration refresh names each request and its answer).
  struct Record {
    std::string url;
    Method method = Method::Get;
    std::string body;  // the encoded form of a POST
    long status = 0;   // 0 without a response
    bool networkError = false;
    std::string error;
    std::size_t bytes = 0;
    std::vector<std::string> hops;  // every address that answered, the request's own first
    std::string notText;            // why the body is not JSON text ("" when it may be)
  };
  // While set, `observer` hears every transfer that ends (aborted ones excepted), on the main
  // thread: posted into the installed platform's dispatcher (called at once without a platform
  // or for SendBlocking). nullptr removes it.
  static void SetObserver(std::function<void(const Record&)> observer);

 private:
  explicit WebRequest(std::shared_ptr<detail::WebTransfer> t);
  void abortAndJoin();
  std::shared_ptr<detail::WebTransfer> transfer_;
};

}  // namespace engine
