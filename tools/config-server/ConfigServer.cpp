// cpp-httplib implementation of the local configuration server.
#include "tools/config-server/ConfigServer.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "engine/TextEscape.h"

namespace tools {

namespace {

// The fields of a URL-encoded body in the order they were sent, split and decoded by the HTTP
// library's own form parser (its request parameters are the same fields, sorted by name).
std::vector<std::pair<std::string, std::string>> ParseForm(const std::string& body) {
  std::vector<std::pair<std::string, std::string>> fields;
  httplib::detail::split(body.data(), body.data() + body.size(), '&', [&](const char* b, const char* e) {
    std::string key, value;
    httplib::detail::split(b, e, '=', [&](const char* b2, const char* e2) {
      if (key.empty())
        key.assign(b2, e2);
      else
        value.assign(b2, e2);
    });
    if (!key.empty())
      fields.emplace_back(httplib::detail::decode_url(key, true), httplib::detail::decode_url(value, true));
  });
  return fields;
}

// Quoted for the log so empty values and spaces stay visible; controls escaped.
std::string Quote(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\')
      out += '\\';
    out += c;
  }
  return engine::EscapeControls(out + "\"");
}

bool IsLoopback(const std::string& host) {
  return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

std::optional<std::string> ReadWhole(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in)
    return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad())
    return std::nullopt;
  return ss.str();
}

// The channel's folder: only an existing sub-folder whose name is exactly the channel, so a field
// value can never reach outside the root ("..", "/", absolute paths never match a folder name).
std::optional<std::filesystem::path> ChannelFolder(const std::filesystem::path& root,
                                                   const std::string& channel) {
  if (channel.empty())
    return std::nullopt;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(root, ec)) {
    std::error_code ec2;
    if (entry.path().filename().string() == channel && entry.is_directory(ec2))
      return entry.path();
  }
  return std::nullopt;
}

}  // namespace

struct ConfigServer::Impl {
  ConfigServerOptions options;
  std::unique_ptr<httplib::Server> server;
  std::thread thread;
  int port = 0;
  bool tls = false;

  void logLine(const std::string& line) {
    if (options.log) {
      options.log(line);
    } else {
      std::printf("%s\n", line.c_str());
      std::fflush(stdout);
    }
  }

  void serve(const httplib::Request& req, httplib::Response& res, const char* fileName) {
    auto fields = ParseForm(req.body);
    std::string channel;
    bool haveChannel = false;
    std::string line = engine::EscapeControls(req.method + " " + req.path);
    for (const auto& [name, value] : fields) {
      line.push_back(' ');
      line.append(engine::EscapeControls(name));
      line.push_back('=');
      line.append(Quote(value));
      if (name == "channel" && !haveChannel) {
        channel = value;
        haveChannel = true;
      }
    }
    std::optional<std::string> doc;
    std::string note;
    if (auto folder = ChannelFolder(options.root, channel)) {
      auto file = *folder / fileName;
      doc = ReadWhole(file);
      note = doc ? file.string() : "missing " + file.string();
    } else {
      note = "no folder for channel " + Quote(channel);
    }
    if (doc) {
      res.status = 200;
      res.set_content(*doc, "application/json; charset=utf-8");
    } else {
      res.status = 404;
      res.set_content("not found\n", "text/plain");
    }
    logLine(line + " -> " + std::to_string(res.status) + " " + note);
    if (options.onRequest)
      options.onRequest(ConfigRequest{req.path, std::move(fields), res.status});
  }
};

ConfigServer::ConfigServer(ConfigServerOptions options) : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
}

ConfigServer::~ConfigServer() {
  stop();
}

bool ConfigServer::start(std::string* error) {
  auto fail = [&](std::string what) {
    if (error)
      *error = std::move(what);
    impl_->server.reset();
    return false;
  };
  Impl& im = *impl_;
  if (im.server)
    return fail("the server is already running");
  std::error_code ec;
  if (!std::filesystem::is_directory(im.options.root, ec))
    return fail("document folder " + im.options.root.string() + " does not exist");
  im.tls = im.options.certFile.has_value() || im.options.keyFile.has_value();
  if (im.tls) {
    if (!im.options.certFile || !im.options.keyFile)
      return fail("HTTPS needs both a certificate and its key");
    auto ssl =
        std::make_unique<httplib::SSLServer>(im.options.certFile->c_str(), im.options.keyFile->c_str());
    if (!ssl->is_valid())
      return fail("cannot load certificate " + im.options.certFile->string() + " with key " +
                  im.options.keyFile->string());
    im.server = std::move(ssl);
  } else {
    if (!IsLoopback(im.options.host))
      return fail("plain HTTP listens on a loopback address only (" + im.options.host +
                  " given); use --cert and --key for HTTPS");
    im.server = std::make_unique<httplib::Server>();
  }
  im.server->Post(kGameBoxPath, [&im](const httplib::Request& req, httplib::Response& res) {
    im.serve(req, res, "gbcfg.json");
  });
  im.server->Post(kAdPath, [&im](const httplib::Request& req, httplib::Response& res) {
    im.serve(req, res, "adcfg.json");
  });
  im.server->set_error_handler([&im](const httplib::Request& req, httplib::Response& res) {
    if (req.path != kGameBoxPath && req.path != kAdPath)
      im.logLine(engine::EscapeControls(req.method + " " + req.path) + " -> " + std::to_string(res.status));
  });
  // A request body is taken only with a length, and at most kMaxBodyBytes of it: a larger one is
  // answered 413 before any of it is read (the connection is then closed, its body unread).
  im.server->set_pre_routing_handler([&im](const httplib::Request& req, httplib::Response& res) {
    if (req.method != "POST")
      return httplib::Server::HandlerResponse::Unhandled;
    const std::string length = req.get_header_value("Content-Length");
    if (!req.has_header("Content-Length") || req.get_header_value("Transfer-Encoding") != "") {
      res.status = 411;
    } else if (length.empty() || length.size() > 12 ||
               length.find_first_not_of("0123456789") != std::string::npos ||
               std::stoull(length) > kMaxBodyBytes) {
      res.status = 413;
    } else {
      return httplib::Server::HandlerResponse::Unhandled;
    }
    res.set_header("Connection", "close");
    res.set_content(res.status == 411 ? "a body needs a Content-Length\n" : "body too large\n", "text/plain");
    im.logLine(engine::EscapeControls(req.method + " " + req.path) + " Content-Length " + Quote(length) +
               " -> " + std::to_string(res.status));
    return httplib::Server::HandlerResponse::Handled;
  });
  im.server->set_payload_max_length(kMaxBodyBytes);
  // An idle or slow connection is dropped after a few seconds, and enough workers serve that
  // dozens of idle sockets leave room for real requests.
  im.server->set_read_timeout(kIdleSeconds, 0);
  im.server->set_write_timeout(kIdleSeconds, 0);
  im.server->set_keep_alive_timeout(kIdleSeconds);
  im.server->new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
  // The HTTP library's default sets SO_REUSEPORT, which lets a second server bind the same port
  // and take half of the requests. SO_REUSEADDR only: a port in use is refused, a port in
  // TIME_WAIT after a restart is not.
  im.server->set_socket_options([](int sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  if (im.options.port == 0) {
    im.port = im.server->bind_to_any_port(im.options.host);
    if (im.port <= 0)
      return fail("cannot listen on " + im.options.host);
  } else {
    if (!im.server->bind_to_port(im.options.host, im.options.port))
      return fail("cannot listen on " + im.options.host + ":" + std::to_string(im.options.port) + ": " +
                  std::strerror(errno) + " (is another server on that port?)");
    im.port = im.options.port;
  }
  httplib::Server* srv = im.server.get();
  im.thread = std::thread([srv] { srv->listen_after_bind(); });
  // stop() only takes effect once the loop runs, so wait for it (bounded).
  for (int i = 0; i < 5000 && !srv->is_running(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return true;
}

void ConfigServer::stop() {
  Impl& im = *impl_;
  if (im.server)
    im.server->stop();
  if (im.thread.joinable())
    im.thread.join();
  im.server.reset();
}

void ConfigServer::wait() {
  if (impl_->thread.joinable())
    impl_->thread.join();
}

int ConfigServer::port() const {
  return impl_->port;
}

std::string ConfigServer::baseUrl() const {
  std::string host = impl_->options.host;
  if (host.find(':') != std::string::npos)
    host = "[" + host + "]";
  return std::string(impl_->tls ? "https://" : "http://") + host + ":" + std::to_string(impl_->port);
}

}  // namespace tools
