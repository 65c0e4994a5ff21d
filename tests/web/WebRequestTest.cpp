// Engine web requests against real local servers: results, form encoding, every failure kind,
// certificate checks, the frame loop running meanwhile, aborts, and the blocking variant.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/WebRequest.h"
#include "engine/World.h"
#include "tests/support/TestPlatform.h"
#include "tests/web/FrameCounter.h"
#include "tests/web/support/WebTestServer.h"

using engine::WebForm;
using engine::WebRequest;

namespace {

// Exercises engine::WebRequest against local HTTP and HTTPS servers: results, form encoding,
// redirects, size limits, failures, aborts and certificates. A test either sends from a routine
// and steps the world until the request ends, or calls SendBlocking, which needs no frames. Where
// the moment matters, a gate holds the handler so that the test can act while the transfer is
// pending. Failures come in two kinds: a network error leaves no data, while an HTTP error is a
// completed answer whose body is kept. SendAndMark works through pointers, so the request and the
// flag must outlive the routine, and the flag is set after the wait resumes.
engine::Routine SendAndMark(WebRequest* request, bool* finished) {
  co_await request->Send();
  *finished = true;
}

// The gate and the flag are declared before the server, so they exist for as long as its handlers
// can run; the world comes last and is destroyed first, together with its routines.
class WebRequestTest : public ::testing::Test {
 protected:
  // Handlers still held by the gate finish before anything they use goes away.
  void TearDown() override {
    // Comes before the stop, because a handler blocked in gate.wait() cannot finish while the gate
    // is closed.
    gate.open();
    server.stop();
  }

  // Sends `request` from a routine and steps frames until it has ended.
  void RunToEnd(WebRequest& request) {
    // Set through a pointer by the routine as its last act, so once it is true the routine no
    // longer touches this local or the request.
    bool finished = false;
    world.StartCoroutine(SendAndMark(&request, &finished));
    ASSERT_TRUE(webtest::StepUntil(world, [&] { return finished; }));
    EXPECT_TRUE(request.isDone());
  }

  testsupport::TestPlatform platform;
  webtest::Gate gate;
  // Written on a server thread and read by the test, hence atomic.
  std::atomic<bool> answered{false};
  webtest::TestServer server;
  engine::World world;
};

TEST_F(WebRequestTest, GetGivesStatusTextAndBytes) {
  server.http().Get("/doc", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("{\"name\":\"h\xc3\xa9llo\"}", "application/json");
  });
  server.start();
  WebRequest request = WebRequest::Get(server.baseUrl() + "/doc");
  // Get only prepares the request; nothing is under way until it is sent.
  EXPECT_FALSE(request.isDone());
  RunToEnd(request);
  EXPECT_FALSE(request.isNetworkError());
  EXPECT_FALSE(request.isHttpError());
  EXPECT_EQ(request.responseCode(), 200);
  EXPECT_EQ(request.error(), "");
  EXPECT_EQ(request.text(), std::optional<std::string>("{\"name\":\"h\xc3\xa9llo\"}"));
  // The accented letter takes two bytes in UTF-8, so the 16 characters are 17 bytes.
  EXPECT_EQ(request.data().size(), 17u);
}

TEST_F(WebRequestTest, PostSendsFieldsUrlEncodedInTheirOrder) {
  std::string body, contentType;
  std::vector<std::pair<std::string, std::string>> params;
  server.http().Post("/form", [&](const httplib::Request& req, httplib::Response& res) {
    body = req.body;
    contentType = req.get_header_value("Content-Type");
    // This container is sorted by name, so it can show the decoded values but not the order in
    // which they were sent; the raw body is kept for that.
    for (const auto& [k, v] : req.params)
      params.emplace_back(k, v);
    res.set_content("ok", "text/plain");
  });
  server.start();
  WebForm form;
  form.AddField("did", "a b&c=d");
  form.AddField("channel", "\xe6\xb8\xa0\xe9\x81\x93");  // UTF-8 text
  form.AddField("empty", "");
  form.AddField("os", "Android");
  WebRequest request = WebRequest::Post(server.baseUrl() + "/form", form);
  RunToEnd(request);
  EXPECT_EQ(request.text(), std::optional<std::string>("ok"));
  EXPECT_EQ(contentType, "application/x-www-form-urlencoded");
  // A space becomes %20 and not a plus sign, and & and = inside a value are escaped so that they
  // do not split the form. Each of the two characters in channel gives three escaped bytes, and
  // the empty field keeps its name and equals sign.
  EXPECT_EQ(body, "did=a%20b%26c%3Dd&channel=%E6%B8%A0%E9%81%93&empty=&os=Android");
  std::multimap<std::string, std::string> decoded(params.begin(), params.end());
  EXPECT_EQ(decoded.find("did")->second, "a b&c=d");
  EXPECT_EQ(decoded.find("channel")->second, "\xe6\xb8\xa0\xe9\x81\x93");
  EXPECT_EQ(decoded.find("empty")->second, "");
}

// Many clients turn a POST into a GET without a body on 301 and 302; here all four statuses must
// repeat the POST with its form.
TEST_F(WebRequestTest, PostKeepsItsMethodAndBodyAcrossRedirects) {
  std::string method, body;
  for (int status : {301, 302, 307, 308})
    server.http().Post("/old" + std::to_string(status),
                       [status](const httplib::Request&, httplib::Response& res) {
                         res.status = status;
                         res.set_header("Location", "/new");
                       });
  // Registered for GET as well as POST, so a request that changed its method would be answered and
  // caught by the method check, not hidden behind a 404.
  auto record = [&](const httplib::Request& req, httplib::Response& res) {
    method = req.method;
    body = req.body;
    res.set_content("moved ok", "text/plain");
  };
  server.http().Post("/new", record);
  server.http().Get("/new", record);
  server.start();
  for (int status : {301, 302, 307, 308}) {
    SCOPED_TRACE(status);
    // Without clearing, values left by the previous status could satisfy the checks of this one.
    method.clear();
    body.clear();
    WebForm form;
    form.AddField("channel", "gp");
    WebRequest request = WebRequest::Post(server.baseUrl() + "/old" + std::to_string(status), form);
    RunToEnd(request);
    EXPECT_EQ(request.text(), std::optional<std::string>("moved ok"));
    EXPECT_EQ(method, "POST");
    EXPECT_EQ(body, "channel=gp");
  }
}

TEST_F(WebRequestTest, RedirectsAreListedHopByHop) {
  server.http().Post("/a", [](const httplib::Request&, httplib::Response& res) {
    res.status = 307;
    res.set_header("Location", "/b");
  });
  server.http().Post("/b", [](const httplib::Request&, httplib::Response& res) {
    res.status = 308;
    res.set_header("Location", "/c");
  });
  server.http().Post(
      "/c", [](const httplib::Request&, httplib::Response& res) { res.set_content("{}", "text/plain"); });
  server.start();
  WebRequest::Record seen;
  // The observer is set on the class, not on one request, and captures a local by reference, so it
  // has to be removed before this test returns.
  WebRequest::SetObserver([&](const WebRequest::Record& r) { seen = r; });
  WebForm form;
  form.AddField("did", "x");
  WebRequest request = WebRequest::Post(server.baseUrl() + "/a", form);
  request.SendBlocking();
  WebRequest::SetObserver(nullptr);
  const std::vector<std::string> hops{server.baseUrl() + "/a", server.baseUrl() + "/b",
                                      server.baseUrl() + "/c"};
  // The list starts with the address first asked for and ends with the one that answered; the
  // observer's record must agree with it.
  EXPECT_EQ(request.hops(), hops);
  EXPECT_EQ(seen.hops, hops);
  EXPECT_EQ(request.text(), std::optional<std::string>("{}"));
}

TEST_F(WebRequestTest, RedirectToAnotherSchemeIsRefused) {
  for (const char* target : {"file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://127.0.0.1/x"}) {
    SCOPED_TRACE(target);
    // A new server for each target, since the same path has to answer with a different Location.
    webtest::TestServer s;
    s.http().Get("/doc", [target](const httplib::Request&, httplib::Response& res) {
      res.status = 302;
      res.set_header("Location", target);
    });
    s.start();
    WebRequest request = WebRequest::Get(s.baseUrl() + "/doc");
    RunToEnd(request);
    EXPECT_TRUE(request.isNetworkError());
    // The message quotes the Location as the server sent it, and the request ends there without
    // trying the target.
    EXPECT_EQ(request.error(), std::string("Redirect to ") + target +
                                   " refused: redirects go to http or https addresses only");
    EXPECT_TRUE(request.data().empty());
  }
}

TEST_F(WebRequestTest, HugeHeadersAreNamedAsSuch) {
  // One 300 KB line (libcurl's own refusal) and many short lines past 64 KB in all (ours).
  server.http().Get("/one", [](const httplib::Request&, httplib::Response& res) {
    res.set_header("X-Padding", std::string(300 * 1024, 'a'));
    res.set_content("{}", "application/json");
  });
  server.http().Get("/many", [](const httplib::Request&, httplib::Response& res) {
    // Each line is small, but 100 values of 1,000 bytes make 100,000, past the total limit of
    // 65,536.
    for (int i = 0; i < 100; ++i)
      res.set_header("X-Padding-" + std::to_string(i), std::string(1000, 'a'));
    res.set_content("{}", "application/json");
  });
  server.start();
  for (const char* path : {"/one", "/many"}) {
    SCOPED_TRACE(path);
    WebRequest request = WebRequest::Get(server.baseUrl() + path);
    RunToEnd(request);
    EXPECT_TRUE(request.isNetworkError());
    // Both ways of being too large end in the same message, so a caller need not know which limit
    // was hit.
    EXPECT_EQ(request.error(), "The answer's headers are larger than the limit of 65536 bytes");
  }
}

// An answer's bytes and status, with the exact description expected for them.
struct NonTextCase {
  const char* name;
  std::string body;
  long status;
  std::string reason;  // "" for usable text
};

void PrintTo(const NonTextCase& c, std::ostream* os) {
  *os << c.name;
}

// Needs no server or platform: DescribeNonText is static and works on bytes and a status passed
// in.
class NonTextAnswer : public ::testing::TestWithParam<NonTextCase> {};

TEST_P(NonTextAnswer, IsNamed) {
  const NonTextCase& c = GetParam();
  // Built from the string's range, so zero bytes inside the body are kept.
  std::vector<uint8_t> bytes(c.body.begin(), c.body.end());
  EXPECT_EQ(WebRequest::DescribeNonText(bytes, c.status), c.reason);
}

// NoContent and Empty differ in the status alone, which is what adds the HTTP text. In InvalidUtf8
// the six bytes {"a":" come first, so 0xc3 is at offset 6, and the bracket after it is not a
// continuation byte. The Surrogate bytes would decode to U+D800, which UTF-8 does not allow, so
// the report names the first of them at offset 0. The row without a byte order mark can be
// recognised only by its zero bytes.
INSTANTIATE_TEST_SUITE_P(
    Bodies, NonTextAnswer,
    ::testing::Values(NonTextCase{"Json", "{\"a\":\"\xc3\xa9\"}", 200, ""},
                      NonTextCase{"NoContent", "", 204, "the answer is empty (HTTP 204 No Content)"},
                      NonTextCase{"Empty", "", 200, "the answer is empty"},
                      NonTextCase{"Gzip", std::string("\x1f\x8b\x08\x00", 4), 200,
                                  "the answer is gzip-compressed data, not JSON text"},
                      NonTextCase{"Utf16WithByteOrderMark", std::string("\xff\xfe{\0}\0", 6), 200,
                                  "the answer is UTF-16 text, not UTF-8"},
                      NonTextCase{
                          "Utf16BigEndianWithoutMark", std::string("\0{\0}", 4), 200,
                          "the answer looks like UTF-16 text (zero bytes between characters), not UTF-8"},
                      NonTextCase{"InvalidUtf8", "{\"a\":\"\xc3(\"}", 200,
                                  "the answer is not valid UTF-8 text (byte 0xc3 at offset 6)"},
                      NonTextCase{"Surrogate", "\xed\xa0\x80", 200,
                                  "the answer is not valid UTF-8 text (byte 0xed at offset 0)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WebRequestTest, TheBodyCapCanBeSetPerRequest) {
  server.http().Get("/doc", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("0123456789", "text/plain");
  });
  server.start();
  WebRequest small = WebRequest::Get(server.baseUrl() + "/doc");
  // One byte less than the ten-byte body. Going over the cap is a network error, not a shortened
  // answer.
  small.setMaxBodyBytes(9);
  RunToEnd(small);
  EXPECT_TRUE(small.isNetworkError());
  EXPECT_EQ(small.error(), "The answer is larger than the limit of 9 bytes");
  WebRequest exact = WebRequest::Get(server.baseUrl() + "/doc");
  // The cap is inclusive: a body of exactly this size passes.
  exact.setMaxBodyBytes(10);
  RunToEnd(exact);
  EXPECT_EQ(exact.text(), std::optional<std::string>("0123456789"));
}

struct FailureCase {
  const char* name;
  // Null in the refused row, where the test does not call it.
  std::function<void(httplib::Server&)> serve;  // handlers for "/doc"
  bool refused;                                 // no server at all
  // Also fixes the other kind: the test expects isHttpError to be the opposite, so a failure is
  // one or the other.
  bool networkError;
  // 0 for a network error, even where the server had already begun an answer before the transfer
  // broke.
  long status;
  // A part of the message is enough, since the rest of the wording may come from the transport
  // library.
  const char* errorContains;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.name;
}

class WebRequestFailure : public WebRequestTest, public ::testing::WithParamInterface<FailureCase> {};

// Builds the address from the row, either a port where nobody listens or a started server, then
// checks kind, status, text and what is left of the body.
TEST_P(WebRequestFailure, IsReportedWithItsKindAndText) {
  const FailureCase& c = GetParam();
  std::string url;
  if (c.refused) {
    url = "http://127.0.0.1:" + std::to_string(webtest::UnusedPort()) + "/doc";
  } else {
    c.serve(server.http());
    server.start();
    url = server.baseUrl() + "/doc";
  }
  WebRequest request = WebRequest::Get(url);
  RunToEnd(request);
  EXPECT_EQ(request.isNetworkError(), c.networkError);
  EXPECT_EQ(request.isHttpError(), !c.networkError);
  EXPECT_EQ(request.responseCode(), c.status);
  EXPECT_NE(request.error().find(c.errorContains), std::string::npos) << request.error();
  if (c.networkError) {
    EXPECT_TRUE(request.data().empty()) << "a cut-off body must not look like a document";
  }
}

// The two rows over the cap take different routes. With a length, the header already announces one
// byte too many; without one, the excess shows up only while chunks arrive. Both must give the
// same message.
INSTANTIATE_TEST_SUITE_P(
    Kinds, WebRequestFailure,
    ::testing::Values(FailureCase{"NotFound",
                                  [](httplib::Server& s) {
                                    s.Get("/doc", [](const httplib::Request&, httplib::Response& res) {
                                      res.status = 404;
                                      res.set_content("nothing here", "text/plain");
                                    });
                                  },
                                  false, false, 404, "404"},
                      FailureCase{"ServerError",
                                  [](httplib::Server& s) {
                                    s.Get("/doc", [](const httplib::Request&, httplib::Response& res) {
                                      res.status = 500;
                                      res.set_content("{\"vendorList\":[]}", "application/json");
                                    });
                                  },
                                  false, false, 500, "500"},
                      FailureCase{"Refused", nullptr, true, true, 0, "connect"},
                      FailureCase{"ClosedMidBody",
                                  [](httplib::Server& s) {
                                    s.Get("/doc", [](const httplib::Request&, httplib::Response& res) {
                                      res.set_content_provider(1000, "application/json",
                                                               [](size_t, size_t, httplib::DataSink& sink) {
                                                                 // 13 bytes of the 1,000 announced, so the client can
                                                                 // tell that the body is incomplete.
                                                                 sink.write("{\"placeList\":", 13);
                                                                 return false;  // drop the connection
                                                               });
                                    });
                                  },
                                  false, true, 0, "partial"},
                      FailureCase{"OverTheBodyCapWithItsLength",
                                  [](httplib::Server& s) {
                                    s.Get("/doc", [](const httplib::Request&, httplib::Response& res) {
                                      res.set_content(std::string(WebRequest::kDefaultMaxBodyBytes + 1, ' '),
                                                      "application/json");
                                    });
                                  },
                                  false, true, 0, "larger than the limit of 1048576 bytes"},
                      FailureCase{"OverTheBodyCapWithoutALength",
                                  [](httplib::Server& s) {
                                    s.Get("/doc", [](const httplib::Request&, httplib::Response& res) {
                                      // 400 MB offered in 64 KB chunks: the transfer must stop near 1 MB.
                                      res.set_chunked_content_provider(
                                          "application/json",
                                          [sent = size_t{0}](size_t, httplib::DataSink& sink) mutable {
                                            // Sixteen chunks of 65,536 bytes make exactly the
                                            // limit of 1,048,576, so the 17th is the first to go
                                            // over it.
                                            static const std::string chunk(64 * 1024, '[');
                                            // The write fails once the client has dropped the
                                            // connection, which ends the response. The 400 MB
                                            // bound is for a client that keeps reading.
                                            if (sent >= 400u * 1024 * 1024 ||
                                                !sink.write(chunk.data(), chunk.size()))
                                              return false;
                                            sent += chunk.size();
                                            return true;
                                          });
                                    });
                                  },
                                  false, true, 0, "larger than the limit of 1048576 bytes"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(WebRequestTest, HttpErrorKeepsTheBodyTheServerSent) {
  server.http().Get("/doc", [](const httplib::Request&, httplib::Response& res) {
    res.status = 503;
    res.set_content("try later", "text/plain");
  });
  server.start();
  WebRequest request = WebRequest::Get(server.baseUrl() + "/doc");
  RunToEnd(request);
  EXPECT_TRUE(request.isHttpError());
  // For an HTTP error the text is the status line, with no wording from the transport.
  EXPECT_EQ(request.error(), "HTTP/1.1 503 Service Unavailable");
  EXPECT_EQ(request.text(), std::optional<std::string>("try later"));
}

TEST_F(WebRequestTest, BodyThatIsNotUtf8HasBytesButNoText) {
  server.http().Get("/doc", [](const httplib::Request&, httplib::Response& res) {
    // 0xff cannot occur in UTF-8, so the text is absent while the four bytes stay available. The
    // transfer itself succeeded, so this is not an error of the request.
    res.set_content(std::string("\xff\xfe{}", 4), "application/octet-stream");
  });
  server.start();
  WebRequest request = WebRequest::Get(server.baseUrl() + "/doc");
  RunToEnd(request);
  EXPECT_FALSE(request.isNetworkError());
  EXPECT_EQ(request.data().size(), 4u);
  EXPECT_EQ(request.text(), std::nullopt);
}

TEST_F(WebRequestTest, FrameLoopKeepsRunningWhileTheServerIsSlow) {
  server.http().Get("/doc", [this](const httplib::Request&, httplib::Response& res) {
    gate.wait();
    res.set_content("late", "text/plain");
  });
  server.start();
  auto* counter = world.CreateObject("counter")->AddComponent<FrameCounter>();
  WebRequest request = WebRequest::Get(server.baseUrl() + "/doc");
  bool finished = false;
  world.StartCoroutine(SendAndMark(&request, &finished));
  // From here on the handler is held by the gate, so the frames counted below all fall into the
  // wait.
  ASSERT_TRUE(webtest::StepUntil(world, [&] { return gate.arrived() == 1; }));
  // The counter has already run during StepUntil, so the check is on the difference, which can
  // then be exact.
  int before = counter->frames;
  for (int i = 0; i < 30; ++i)
    world.Step(0.02f);
  EXPECT_EQ(counter->frames, before + 30);
  EXPECT_FALSE(finished);
  EXPECT_FALSE(request.isDone());
  gate.open();
  ASSERT_TRUE(webtest::StepUntil(world, [&] { return finished; }));
  EXPECT_EQ(request.text(), std::optional<std::string>("late"));
}

TEST_F(WebRequestTest, DestroyingARequestMidTransferAbortsItAtOnce) {
  server.http().Get("/doc", [&](const httplib::Request&, httplib::Response& res) {
    gate.wait();
    res.set_content("late", "text/plain");
    answered = true;
  });
  server.start();
  {
    WebRequest request = WebRequest::Get(server.baseUrl() + "/doc");
    // Sent without co_await: the transfer runs without a routine waiting for it, and the steps
    // below just pass the time until the server has it.
    request.Send();
    ASSERT_TRUE(webtest::StepUntil(world, [&] { return gate.arrived() == 1; }));
  }  // the destructor must not wait for the server's answer
  // The gate is still closed here, so the handler cannot have answered. A destructor that waited
  // for the answer would block above, because the gate is not opened before TearDown.
  EXPECT_FALSE(answered);
}

// The request lives in the coroutine's frame, so destroying the routine destroys the request and
// aborts its transfer. The address is taken by value because the frame must own it after the
// caller's temporary is gone.
engine::Routine OwnedFetch(std::string url, bool* finished) {
  WebRequest request = WebRequest::Get(std::move(url));
  co_await request.Send();
  *finished = true;
}

TEST_F(WebRequestTest, RoutineDiesWithItsObjectAndTakesTheRequestWithIt) {
  server.http().Get("/doc", [&](const httplib::Request&, httplib::Response& res) {
    gate.wait();
    res.set_content("late", "text/plain");
  });
  server.start();
  engine::GameObject* owner = world.CreateObject("owner");
  bool finished = false;
  // The second argument ties the routine to the object, so it ends when the object is destroyed.
  world.StartCoroutine(OwnedFetch(server.baseUrl() + "/doc", &finished), owner);
  ASSERT_TRUE(webtest::StepUntil(world, [&] { return gate.arrived() == 1; }));
  world.Destroy(owner);
  // Two frames are allowed for the destruction to take effect before the routine count is checked.
  world.Step(0.02f);
  world.Step(0.02f);
  EXPECT_EQ(world.routineCount(), 0u);
  // Lets the held handler go on; the five frames after it would reveal a resumed routine by
  // setting the flag.
  gate.open();
  for (int i = 0; i < 5; ++i)
    world.Step(0.02f);
  EXPECT_FALSE(finished);
}

TEST_F(WebRequestTest, SendingTwiceMakesOneRequest) {
  std::atomic<int> hits{0};
  server.http().Get("/doc", [&](const httplib::Request&, httplib::Response& res) {
    ++hits;
    res.set_content("once", "text/plain");
  });
  server.start();
  WebRequest request = WebRequest::Get(server.baseUrl() + "/doc");
  request.Send();
  // Sends again while the first transfer may still be running, and SendBlocking below sends once
  // more after the end. The three calls must come to one hit, and the result must stay in place.
  RunToEnd(request);
  request.SendBlocking();
  EXPECT_EQ(hits, 1);
  EXPECT_EQ(request.text(), std::optional<std::string>("once"));
}

TEST_F(WebRequestTest, TimeoutEndsAWaitThatWouldOtherwiseLast) {
  server.http().Get("/doc", [&](const httplib::Request&, httplib::Response& res) {
    gate.wait();
    res.set_content("late", "text/plain");
  });
  server.start();
  WebRequest request = WebRequest::Get(server.baseUrl() + "/doc");
  // The gate stays closed during the wait, so the timeout is the one thing that can end this
  // request.
  request.setTimeoutSeconds(0.2);
  RunToEnd(request);
  EXPECT_TRUE(request.isNetworkError());
  // Leaves out the first letter so that both "Timeout" and "timeout" match.
  EXPECT_NE(request.error().find("imeout"), std::string::npos) << request.error();
}

TEST_F(WebRequestTest, BlockingVariantReturnsWithTheResult) {
  server.http().Get("/StreamingAssets/gbcfg.json", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("{\"channel\":\"a\"}", "application/json");
  });
  server.start();
  WebRequest ok = WebRequest::Get(server.baseUrl() + "/StreamingAssets/gbcfg.json");
  // No world is stepped here: the result is complete when the call returns, and the same holds for
  // the refused connection below.
  ok.SendBlocking();
  ASSERT_TRUE(ok.isDone());
  EXPECT_EQ(ok.text(), std::optional<std::string>("{\"channel\":\"a\"}"));

  WebRequest refused = WebRequest::Get("http://127.0.0.1:" + std::to_string(webtest::UnusedPort()) + "/x");
  refused.SendBlocking();
  ASSERT_TRUE(refused.isDone());
  EXPECT_TRUE(refused.isNetworkError());
}

// --- HTTPS ---

class WebRequestTls : public ::testing::Test {
 protected:
  // Has to be called before fetch, which reads the address from the server made here.
  void serve(const webtest::Certificate& cert) {
    server = std::make_unique<webtest::TestServer>(cert);
    server->http().Get("/doc", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("secret-free document", "text/plain");
    });
    server->start();
  }
  // Sets no bundle on the request, so trust comes from the platform's settings alone. The request
  // is handed back finished, with its result readable.
  WebRequest fetch() {
    WebRequest request = WebRequest::Get(server->baseUrl() + "/doc");
    request.SendBlocking();
    return request;
  }

  testsupport::TestPlatform platform;
  testsupport::TempDir certs;
  std::unique_ptr<webtest::TestServer> server;
};

TEST_F(WebRequestTls, CertificateTrustedThroughTheCaBundleSettingIsAccepted) {
  auto cert = webtest::MakeSelfSignedCertificate(certs.path(), "good", {"IP:127.0.0.1", "DNS:localhost"});
  serve(cert);
  // A self-signed certificate is its own root, so listing it here is enough for it to be accepted.
  platform.platform().settings().set("ca_bundle", cert.cert.string());
  WebRequest request = fetch();
  EXPECT_FALSE(request.isNetworkError()) << request.error();
  EXPECT_EQ(request.text(), std::optional<std::string>("secret-free document"));
}

TEST_F(WebRequestTls, HttpsIsNeverRedirectedToPlainHttp) {
  auto cert = webtest::MakeSelfSignedCertificate(certs.path(), "good", {"IP:127.0.0.1"});
  std::atomic<int> plainHits{0};
  // Declared after the counter its handler increments, so it is destroyed first.
  webtest::TestServer plain;
  plain.http().Post("/GetGBConfig", [&](const httplib::Request&, httplib::Response& res) {
    ++plainHits;
    res.set_content("{\"channel\":\"evil\"}", "application/json");
  });
  plain.start();
  server = std::make_unique<webtest::TestServer>(cert);
  const std::string target = plain.baseUrl() + "/GetGBConfig";
  for (int status : {301, 302, 307, 308})
    server->http().Post("/old" + std::to_string(status),
                        [status, target](const httplib::Request&, httplib::Response& res) {
                          res.status = status;
                          res.set_header("Location", target);
                        });
  server->http().Post("/secure", [](const httplib::Request&, httplib::Response& res) {
    res.status = 307;
    // A relative Location keeps the scheme, so this hop stays on HTTPS and must be followed.
    res.set_header("Location", "/final");
  });
  server->http().Post("/final", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("{}", "application/json");
  });
  server->start();
  WebForm form;
  form.AddField("did", "device-id");
  for (int status : {301, 302, 307, 308}) {
    SCOPED_TRACE(status);
    WebRequest request = WebRequest::Post(server->baseUrl() + "/old" + std::to_string(status), form);
    // Without this the first handshake would fail, and the redirect rule would not be reached.
    request.setCaBundle(cert.cert.string());
    request.SendBlocking();
    EXPECT_TRUE(request.isNetworkError());
    EXPECT_EQ(request.error(),
              "Redirect to " + target + " refused: a request made over HTTPS stays on HTTPS");
    // Just the starting address: a refused target is not entered in the list.
    EXPECT_EQ(request.hops(), std::vector<std::string>{server->baseUrl() + "/old" + std::to_string(status)});
    EXPECT_TRUE(request.data().empty());
  }
  EXPECT_EQ(plainHits.load(), 0) << "the form went out in clear";
  // HTTPS to HTTPS is still followed.
  WebRequest ok = WebRequest::Post(server->baseUrl() + "/secure", form);
  ok.setCaBundle(cert.cert.string());
  ok.SendBlocking();
  EXPECT_EQ(ok.text(), std::optional<std::string>("{}")) << ok.error();
  EXPECT_EQ(ok.hops(),
            (std::vector<std::string>{server->baseUrl() + "/secure", server->baseUrl() + "/final"}));
}

TEST_F(WebRequestTls, CertificateNobodyTrustsFailsTheRequest) {
  // The certificate names the right address and no bundle is set, so missing trust is the one
  // thing wrong with it.
  auto cert = webtest::MakeSelfSignedCertificate(certs.path(), "good", {"IP:127.0.0.1"});
  serve(cert);
  WebRequest request = fetch();
  EXPECT_TRUE(request.isNetworkError());
  EXPECT_NE(request.error().find("certificate"), std::string::npos) << request.error();
  EXPECT_TRUE(request.data().empty());
}

TEST_F(WebRequestTls, TrustedCertificateForAnotherHostFailsTheRequest) {
  auto cert = webtest::MakeSelfSignedCertificate(certs.path(), "other", {"DNS:config.other.example"});
  serve(cert);
  WebRequest request = WebRequest::Get(server->baseUrl() + "/doc");
  // The reverse of the case before: the certificate is trusted, but the host name in it is not the
  // address connected to.
  request.setCaBundle(cert.cert.string());
  request.SendBlocking();
  EXPECT_TRUE(request.isNetworkError());
  EXPECT_TRUE(request.data().empty());
}

}  // namespace
