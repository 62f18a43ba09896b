// Web GET and form POST against a local server on 127.0.0.1 started by each test.
#include "platform/WebRequest.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "tests/FrameWait.h"

using platform::WebError;
using platform::WebOptions;
using platform::WebRequest;
using platform::WebResult;

namespace {

// A cut-off is passed per request: 200 makes a transfer against /slow end long before its handler
// would answer, and 10000 leaves the test time to abort first.
WebOptions WithTimeout(long ms) {
    WebOptions o;
    o.timeoutMs = ms;
    return o;
}
WebOptions WithMaxBytes(std::size_t bytes) {
    WebOptions o;
    o.maxBytes = bytes;
    return o;
}
// With zero redirects allowed a 3xx reply comes back as the result itself, which lets a test read
// a status such as 301.
WebOptions WithoutRedirects() {
    WebOptions o;
    o.maxRedirects = 0;
    return o;
}

// Each test gets its own server, listening on its own thread. Handlers run off the test's thread,
// so the release flag they wait on is guarded by the mutex.
class LocalServer : public ::testing::Test {
protected:
    void SetUp() override {
        server.Get("/text", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("안녕 hello", "text/plain; charset=utf-8");
        });
        server.Get("/status/(\\d+)", [](const httplib::Request& req, httplib::Response& res) {
            res.status = std::stoi(req.matches[1]);
            res.set_content("status page", "text/html");
        });
        server.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(4000, 'x'), "text/plain");
        });
        // The same 4000 bytes as /big, but sent as four pieces of 1000 without a declared length,
        // so the client can learn the size only by counting what arrives.
        server.Get("/big-chunked", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("text/plain", [](size_t, httplib::DataSink& sink) {
                const std::string piece(1000, 'y');
                for (int i = 0; i < 4; ++i) sink.write(piece.data(), piece.size());
                sink.done();
                return true;
            });
        });
        server.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(mutex);
            // The predicate is tested before waiting and after each wake-up, so a release set
            // earlier or a spurious wake-up is handled. Ten seconds is the upper bound if nobody
            // releases it.
            released.wait_for(lock, std::chrono::seconds(10), [this] { return release; });
            res.set_content("late", "text/plain");
        });
        server.Get("/redirect-ok", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/text"); });
        server.Get("/redirect-file",
                   [](const httplib::Request&, httplib::Response& res) { res.set_redirect("file:///etc/passwd"); });
        server.Get("/headers", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.get_header_value("Content-Type") + "|" + req.get_header_value("X-Test"), "text/plain");
        });
        server.Post("/form", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.get_header_value("Content-Type") + "\n" + req.body, "text/plain");
        });
        // Binding happens before the thread starts, so the free port chosen by the system is
        // already stored when Url() is used. A failed bind gives no positive port and ends the
        // set-up here, with no thread started.
        port = server.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port, 0);
        thread = std::thread([this] { server.listen_after_bind(); });
        // Listening begins on the other thread at an unknown moment. The test body waits for it,
        // or a first request or an early stop could come before the server runs.
        ASSERT_TRUE(frames::PollUntil([this] { return server.is_running(); }));
    }

    // A test may have stopped the server itself, so this can be the second call. The release flag
    // is then already set and the thread already joined.
    void TearDown() override { StopServer(); }

    // Lets blocked handlers finish, then stops listening: later connections are refused.
    void StopServer() {
        {
            // The flag changes under the mutex: otherwise a handler that has just tested it and is
            // about to sleep could miss the notification and sit out its ten seconds, holding up
            // the join below.
            std::lock_guard lock(mutex);
            release = true;
        }
        released.notify_all();
        server.stop();
        if (thread.joinable()) thread.join();
    }

    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

    // The returned reference points into the request, so the caller must keep its shared_ptr while
    // using it. A request that does not finish in time fails the expectation, but the result is
    // still returned.
    static const WebResult& WaitFor(const std::shared_ptr<WebRequest>& request) {
        EXPECT_TRUE(frames::PollUntil([&] { return request->isDone(); }, 20));
        return request->result();
    }

    httplib::Server server;
    std::thread thread;
    int port = 0;
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
};

TEST_F(LocalServer, GetReturnsBodyStatusAndContentType) {
    const WebResult r = WebRequest::Get(Url("/text"));
    EXPECT_EQ(r.kind, WebError::None);
    EXPECT_TRUE(r.error.empty());
    EXPECT_EQ(r.status, 200);
    EXPECT_TRUE(r.succeeded());
    EXPECT_FALSE(r.isHttpError());
    EXPECT_EQ(r.text, "안녕 hello");
    EXPECT_EQ(r.contentType, "text/plain; charset=utf-8");
}

TEST_F(LocalServer, ErrorStatusIsReportedWithItsBody) {
    // An HTTP error is not a transfer error: kind stays None for each status. The border is 300,
    // so 204 counts as succeeded while 301, 404, 500 and 503 count as HTTP errors.
    for (int status : {204, 301, 404, 500, 503}) {
        SCOPED_TRACE(status);
        const WebResult r = WebRequest::Get(Url("/status/" + std::to_string(status)), WithoutRedirects());
        EXPECT_EQ(r.kind, WebError::None);
        EXPECT_EQ(r.status, status);
        EXPECT_EQ(r.succeeded(), status < 300);
        EXPECT_EQ(r.isHttpError(), status >= 300);
        EXPECT_FALSE(r.isNetworkError());
    }
    EXPECT_EQ(WebRequest::Get(Url("/status/404")).text, "status page");
}

TEST_F(LocalServer, TimeOutEndsTheTransfer) {
    const WebResult r = WebRequest::Get(Url("/slow"), WithTimeout(200));
    EXPECT_EQ(r.kind, WebError::Timeout);
    EXPECT_TRUE(r.isNetworkError());
    // The handler is still waiting when the 200 ms run out, so no status line has arrived and
    // status keeps its 0.
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(r.error.empty());
}

TEST_F(LocalServer, RefusedConnectionIsANetworkErrorWithoutTheAddress) {
    // The port number stays in the fixture after the stop, so Url() now names a port where nobody
    // listens. The query carries a token to prove that the error text does not repeat the address.
    StopServer();
    const WebResult r = WebRequest::Get(Url("/text?token=SECRET-TOKEN"));
    EXPECT_EQ(r.kind, WebError::Network);
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(r.error.empty());
    EXPECT_EQ(r.error.find("SECRET-TOKEN"), std::string::npos) << r.error;
}

TEST_F(LocalServer, RepliesOverTheSizeCapAreRefused) {
    for (const char* path : {"/big", "/big-chunked"}) {
        SCOPED_TRACE(path);
        // A reply over the cap leaves no partial text behind. The cap is inclusive: 4000 bytes
        // pass a limit of 4000.
        const WebResult capped = WebRequest::Get(Url(path), WithMaxBytes(1000));
        EXPECT_EQ(capped.kind, WebError::TooLarge);
        EXPECT_TRUE(capped.text.empty());
        const WebResult fits = WebRequest::Get(Url(path), WithMaxBytes(4000));
        EXPECT_EQ(fits.kind, WebError::None);
        EXPECT_EQ(fits.text.size(), 4000u);
    }
}

TEST_F(LocalServer, OnlyHttpAndHttpsAddressesAreAllowed) {
    // Wrong schemes, a missing scheme, a missing host, a space and a line break are refused alike.
    // The ftp entry uses the live port, so its refusal cannot come from an absent server.
    for (const std::string& url :
         {std::string(""), std::string("file:///etc/passwd"),
          std::string("ftp://127.0.0.1:") + std::to_string(port) + "/text", std::string("gopher://127.0.0.1/"),
          std::string("127.0.0.1/text"), std::string("http://"), std::string("http:///path"), Url("/te xt"),
          Url("/text\r\nX-Evil: 1")}) {
        SCOPED_TRACE(url);
        EXPECT_FALSE(WebRequest::IsAllowedAddress(url));
        const WebResult r = WebRequest::Get(url);
        EXPECT_EQ(r.kind, WebError::BadAddress);
        const auto polled = WebRequest::SendGet(url);
        EXPECT_TRUE(polled->isDone()); // refused at once, no worker
        EXPECT_EQ(polled->result().kind, WebError::BadAddress);
    }
    // The scheme is compared without regard to case. Only the check is called here, so nothing is
    // fetched.
    EXPECT_TRUE(WebRequest::IsAllowedAddress("HTTPS://example.org/x?y=1"));
}

TEST_F(LocalServer, RedirectsAreFollowedOnlyToHttp) {
    const WebResult ok = WebRequest::Get(Url("/redirect-ok"));
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.text, "안녕 hello");
    // The first hop is a valid http address, so the refusal has to happen when the redirect is
    // followed. The text is searched for "root" to show that no local file was read in its place.
    const WebResult file = WebRequest::Get(Url("/redirect-file"));
    EXPECT_TRUE(file.isNetworkError());
    EXPECT_EQ(file.text.find("root"), std::string::npos);
}

TEST_F(LocalServer, HeadersAreSentAndLineBreaksInThemRefused) {
    WebOptions options;
    options.contentType = "application/json";
    options.headers = {{"X-Test", "yes"}};
    // The handler joins the two headers with a bar, so one comparison proves both the content type
    // option and the extra header, even on a GET.
    EXPECT_EQ(WebRequest::Get(Url("/headers"), options).text, "application/json|yes");

    WebOptions injected;
    // A line break inside a value would begin a header line of its own. The custom header and the
    // content type are tried separately, and both report BadAddress although the address is fine.
    injected.headers = {{"X-Test", "yes\r\nX-Evil: 1"}};
    EXPECT_EQ(WebRequest::Get(Url("/headers"), injected).kind, WebError::BadAddress);
    WebOptions badType;
    badType.contentType = "text/plain\r\nX-Evil: 1";
    EXPECT_EQ(WebRequest::Get(Url("/headers"), badType).kind, WebError::BadAddress);
}

TEST_F(LocalServer, FormPostSendsEncodedFieldsInOrder) {
    // The fields cover UTF-8 text, form separators and an empty value. A space becomes %20, not a
    // plus, a real plus becomes %2B, and the empty field still sends its name with the equals
    // sign.
    const WebRequest::Fields fields = {{"entry.1", "플레이어 1"}, {"entry.2", "a&b=c+d"}, {"empty", ""}};
    EXPECT_EQ(WebRequest::EncodeForm(fields),
              "entry.1=%ED%94%8C%EB%A0%88%EC%9D%B4%EC%96%B4%201&entry.2=a%26b%3Dc%2Bd&empty=");
    const WebResult r = WebRequest::PostForm(Url("/form"), fields);
    EXPECT_EQ(r.status, 200);
    // The handler echoes the content type and the raw body, so this compares what went over the
    // wire with EncodeForm.
    EXPECT_EQ(r.text, "application/x-www-form-urlencoded\n" + WebRequest::EncodeForm(fields));

    const auto polled = WebRequest::SendPostForm(Url("/form"), fields);
    EXPECT_EQ(WaitFor(polled).text, r.text);
}

TEST_F(LocalServer, PolledGetFillsTheResultOnceDone) {
    const auto request = WebRequest::SendGet(Url("/text"));
    const WebResult& r = WaitFor(request);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.text, "안녕 hello");
    EXPECT_FLOAT_EQ(request->downloadProgress(), 1.f);

    const auto missing = WebRequest::SendGet(Url("/status/404"));
    EXPECT_EQ(WaitFor(missing).status, 404);
    EXPECT_TRUE(missing->result().isHttpError());
}

TEST_F(LocalServer, PolledGetReportsTimeOutAndRefusal) {
    const auto slow = WebRequest::SendGet(Url("/slow"), WithTimeout(200));
    EXPECT_EQ(WaitFor(slow).kind, WebError::Timeout);

    // The timed-out request is finished before the stop, so the second one meets a closed port and
    // shows the other failure kind.
    StopServer();
    const auto refused = WebRequest::SendGet(Url("/text"));
    EXPECT_EQ(WaitFor(refused).kind, WebError::Network);
}

TEST_F(LocalServer, AbortEndsARunningRequest) {
    // The time-out is as long as the handler's own wait, so an early end can come only from Abort,
    // and the kind tells it apart from Timeout.
    const auto request = WebRequest::SendGet(Url("/slow"), WithTimeout(10000));
    EXPECT_FALSE(request->isDone());
    EXPECT_EQ(request->result().status, 0); // empty until done
    request->Abort();
    EXPECT_EQ(WaitFor(request).kind, WebError::Aborted);

    // Dropping a running request is safe: the worker ends on its own.
    auto dropped = WebRequest::SendGet(Url("/slow"), WithTimeout(10000));
    // The test gives up its only reference while the handler still waits. TearDown then sets the
    // release flag, so the server side does not hold up the join.
    dropped.reset();
}

} // namespace
