// Test servers on the loopback interface and certificates made with OpenSSL.
#include "tests/web/support/WebTestServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <stdexcept>

namespace webtest {

namespace {

// Gives web tests a local HTTP or HTTPS server, throwaway certificates, a gate and a frame loop. A
// certificate is built in memory, signed with its own key and written as two PEM files, whose
// paths the TLS server constructor takes. Each server listens on its own thread from start() until
// stop() joins it. Gate shares a flag and a counter between threads under one mutex.
void AddExtension(X509* x, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // Issuer and subject are both x because the certificate signs itself. The "hash" key identifier
  // is computed from x's public key, so the key must be set first.
  X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  if (!ext)
    throw std::runtime_error("cannot make certificate extension " + value);
  X509_add_ext(x, ext, -1);
  X509_EXTENSION_free(ext);
}

}  // namespace

Certificate MakeSelfSignedCertificate(const std::filesystem::path& dir, const std::string& stem,
                                      const std::vector<std::string>& altNames) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* x = X509_new();
  if (!key || !x)
    throw std::runtime_error("cannot make a key");
  // The field counts from zero, so 2 means X.509 v3, the version that allows extensions.
  X509_set_version(x, 2);
  std::random_device rd;
  ASN1_INTEGER_set(X509_get_serialNumber(x), static_cast<long>(rd() & 0x7fffffff));
  // Starting an hour in the past tolerates small clock differences.
  X509_gmtime_adj(X509_getm_notBefore(x), -3600);
  X509_gmtime_adj(X509_getm_notAfter(x), 24 * 3600);
  X509_set_pubkey(x, key);
  X509_NAME* name = X509_get_subject_name(x);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("mirrorshot test"), -1, -1, 0);
  X509_set_issuer_name(x, name);
  std::string san;
  for (const auto& n : altNames)
    san += (san.empty() ? "" : ",") + n;
  AddExtension(x, NID_subject_alt_name, san);
  AddExtension(x, NID_basic_constraints, "critical,CA:TRUE");
  AddExtension(x, NID_key_usage, "critical,digitalSignature,keyCertSign");
  AddExtension(x, NID_subject_key_identifier, "hash");
  if (!X509_sign(x, key, EVP_sha256()))
    throw std::runtime_error("cannot sign the certificate");

  Certificate out{dir / (stem + "-cert.pem"), dir / (stem + "-key.pem")};
  BIO* cb = BIO_new_file(out.cert.c_str(), "w");
  BIO* kb = BIO_new_file(out.key.c_str(), "w");
  bool ok = cb && kb && PEM_write_bio_X509(cb, x) &&
            PEM_write_bio_PrivateKey(kb, key, nullptr, nullptr, 0, nullptr, nullptr);
  BIO_free(cb);
  BIO_free(kb);
  X509_free(x);
  EVP_PKEY_free(key);
  if (!ok)
    throw std::runtime_error("cannot write the certificate files");
  return out;
}

TestServer::TestServer() : server_(std::make_unique<httplib::Server>()) {}

TestServer::TestServer(const Certificate& cert)
    : server_(std::make_unique<httplib::SSLServer>(cert.cert.c_str(), cert.key.c_str())), tls_(true) {}

TestServer::~TestServer() {
  // Destroying a std::thread that is still joinable ends the process, so the thread is joined
  // first.
  stop();
}

void TestServer::start() {
  if (thread_.joinable())
    return;
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0)
    throw std::runtime_error("cannot listen on 127.0.0.1");
  httplib::Server* srv = server_.get();
  thread_ = std::thread([srv] { srv->listen_after_bind(); });
  // Polls up to 5000 times, a millisecond or more apart, so callers normally get a server already
  // running.
  for (int i = 0; i < 5000 && !srv->is_running(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void TestServer::stop() {
  server_->stop();
  if (thread_.joinable())
    thread_.join();
}

std::string TestServer::baseUrl() const {
  return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

void Gate::open() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
  }
  cv_.notify_all();
}

bool Gate::wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  ++arrived_;
  cv_.notify_all();
  // The wait releases the mutex, so open() and arrived() can lock it meanwhile. open_ is never
  // reset, so later callers pass at once.
  return cv_.wait_for(lock, std::chrono::seconds(20), [this] { return open_; });
}

int Gate::arrived() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return arrived_;
}

int UnusedPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose; getsockname reads the choice back. Any failure leaves the
  // result 0.
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  int port = 0;
  if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
    port = ntohs(addr.sin_port);
  if (fd >= 0)
    ::close(fd);
  return port;
}

bool StepUntil(engine::World& world, const std::function<bool()>& done, int maxFrames) {
  for (int i = 0; i < maxFrames && !done(); ++i) {
    world.Step(0.02f);
    // Skips the sleep once finished. done() runs again in the loop test and the return, so it must
    // tolerate repeated calls.
    if (!done())
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done();
}

}  // namespace webtest
