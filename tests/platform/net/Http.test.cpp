/*
 * Runs the HTTP client against a local test server and checks what its listeners receive: answers,
 * failed transfers, time-outs, size bounds and cancellation. A request is handed to `Http`, a
 * worker carries it out, and the finished answer waits in a queue until a step of the `Loop` calls
 * the listener on the stepping thread. Tests therefore alternate `waitForAnswer` with
 * `loop.step()` until a flag set by the listener turns true; without the step the answer would
 * stay queued. The fixture tests use typed requests, while the last test goes through the
 * table-and-value form of the same calls and brings its own `Files`.
 */
#include "platform/net/Http.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>
#include <sstream>
#include <thread>

#include "platform/Log.hpp"
#include "platform/UnhandledError.hpp"
#include "platform/system/Files.hpp"
#include "platform/system/Loop.hpp"
#include "support/TestServer.hpp"

namespace qk {
namespace {

using test::TestAnswer;
using test::TestServer;

// A port nothing listens on: bound, then closed again.
int refusedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zero-initialised, so `sin_port` is 0 and `bind` lets the kernel pick a free port.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    // `getsockname` reads the buffer size from `len` before writing to it, so it must be set
    // first. The call fills in the port that `bind` chose.
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    // The port is stored in network byte order: without the conversion, 8080 would read as 36895
    // on a little-endian machine.
    return ntohs(addr.sin_port);
}

// googletest builds a new fixture for each test, so routes, pending requests and the server's
// request count never carry over from one test to the next.
class HttpTest : public ::testing::Test {
protected:
    // Steps frames until the listener of `done` has run; the worker's progress is awaited, never slept.
    void await(const bool& done) {
        // One round may deliver nothing or another request's answer, hence the repetition. `done`
        // is a reference to the caller's flag, so the loop ends right after the step in which the
        // listener sets it.
        for (int i = 0; i < 200 && !done; ++i) {
            http.waitForAnswer(std::chrono::seconds(5));
            loop.step();
        }
        // A fatal assertion leaves only this function. The calling test goes on, so code after
        // `await` must cope with an answer that never came.
        ASSERT_TRUE(done) << "no answer came";
    }

    // Waits, without stepping the loop, until an answer is queued. The worker's progress is awaited:
    // the two minutes are there only so that a request that never ends fails the test before ctest's
    // time-out does, and are far more than any loaded machine needs for a request on this host.
    bool awaitQueued() {
        // 24 waits of 5 seconds make the two minutes. A true result means an answer is queued, not
        // that its listener has run; the caller still has to step the loop.
        for (int i = 0; i < 24; ++i) {
            if (http.waitForAnswer(std::chrono::seconds(5))) return true;
        }
        return false;
    }

    // Turns the asynchronous call into a blocking one for a single request. If no answer comes,
    // `await` has already recorded the failure and the caller gets a default-constructed
    // `HttpResponse`.
    HttpResponse fetch(HttpRequest request) {
        HttpResponse got;
        bool done = false;
        http.request(std::move(request), [&](const HttpResponse& r) {
            got = r;
            done = true;
        });
        await(done);
        return got;
    }

    // Compares names exactly, case included, and takes the first match. A missing header and one
    // with an empty value both give an empty string.
    static std::string header(const HttpResponse& r, const std::string& name) {
        for (const auto& [k, v] : r.responseHeaders) {
            if (k == name) return v;
        }
        return {};
    }

    // The order matters: `http` holds on to `loop`, so it is declared after it. Members are
    // destroyed in reverse, which ends the client before the loop and the server go.
    TestServer server;
    Loop loop;
    Http http{loop};
};

TEST_F(HttpTest, GetAnswersTextStatusAndHeaders) {
    HttpResponse r = fetch(HttpRequest(server.url("/text")));
    EXPECT_FALSE(r.isError) << r.errorMessage;
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.response, "hello, world");
    EXPECT_EQ(header(r, "X-Served-By"), "test");
    // "hello, world" is 12 characters long, and the headers are not counted.
    EXPECT_EQ(r.bytesTransferred, 12u);
    EXPECT_EQ(r.url, server.url("/text"));
    // The request stops counting as pending once its listener has run; while the answer is only
    // queued the count is still 1, as AnswersArriveOnTheLoopThreadAfterAFrame checks.
    EXPECT_EQ(http.pendingCount(), 0u);
}

TEST_F(HttpTest, SendsMethodHeadersAndBody) {
    struct Case {
        const char* method;
        const char* body;
    };
    // The last case gives the method in lower case and an empty body: the server must still see
    // `POST`, so the expected echo is "POST\nyes\n" with nothing after it.
    for (const Case& c : {Case{"POST", "a=1&b=2"}, Case{"PUT", "{\"token\":\"x\"}"}, Case{"post", ""}}) {
        SCOPED_TRACE(c.method);
        HttpRequest req(server.url("/echo"), c.method);
        req.headers = {{"X-Test", "yes"}};
        req.body = c.body;
        HttpResponse r = fetch(req);
        ASSERT_FALSE(r.isError) << r.errorMessage;
        std::string upper = c.method;
        // `toupper` is undefined for negative values, which a plain `char` can hold, hence the
        // cast to `unsigned char` first.
        for (auto& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        EXPECT_EQ(r.response, upper + "\nyes\n" + c.body);
    }
}

// The listener hears one answer, that of the final address; the status is its 200 and not the
// redirect's own code.
TEST_F(HttpTest, FollowsRedirects) {
    HttpResponse r = fetch(HttpRequest(server.url("/redirect")));
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.response, "hello, world");
}

TEST_F(HttpTest, ANotFoundIsAnAnswerNotAnError) {
    HttpResponse r = fetch(HttpRequest(server.url("/missing")));
    // `isError` tells whether the transfer failed, not what the server thought of the request.
    // Callers have to look at `status` to notice a 404.
    EXPECT_FALSE(r.isError);
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.response, "not here");
}

TEST_F(HttpTest, DownloadsToAFileAndKeepsTheOldFileOnFailure) {
    // The process id keeps test processes that run at the same time out of each other's folders.
    auto dir = std::filesystem::temp_directory_path() / ("qk-http-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    // Neither `dir` nor `sub` exists at this point, so the download passes only if the client
    // creates the missing parent folders itself.
    const auto target = dir / "sub" / "icon.bin";

    HttpRequest req(server.url("/file"));
    req.responseFile = target;
    HttpResponse r = fetch(req);
    ASSERT_FALSE(r.isError) << r.errorMessage;
    EXPECT_TRUE(r.savedToFile);
    // For a saved download `response` carries the path of the file instead of the body.
    EXPECT_EQ(r.response, target.string());
    std::ifstream in(target, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Fatal, because the next check indexes the last of the 256 bytes.
    ASSERT_EQ(bytes.size(), 256u);
    // Where `char` is signed this byte would compare as -1, so it is converted before the
    // comparison.
    EXPECT_EQ(static_cast<unsigned char>(bytes[255]), 255);

    // A 404 is not written over the file; its body comes back as text.
    HttpRequest missing(server.url("/missing"));
    missing.responseFile = target;
    HttpResponse m = fetch(missing);
    EXPECT_EQ(m.status, 404);
    EXPECT_FALSE(m.savedToFile);
    EXPECT_EQ(m.response, "not here");
    EXPECT_EQ(std::filesystem::file_size(target), 256u);
    // No temporary file is left beside it.
    int entries = 0;
    // `is_regular_file()` adds 1 or 0, so a leftover temporary file would bring the sum to 2.
    for (auto& e : std::filesystem::directory_iterator(target.parent_path())) entries += e.is_regular_file();
    EXPECT_EQ(entries, 1);
    std::filesystem::remove_all(dir);
}

// The bound counts the body as it arrives, after any content encoding is undone: a small gzip body
// that inflates past it fails like a body that is large on the wire, and a file being written is
// dropped, the previous one kept.
TEST_F(HttpTest, AnAnswerPastTheSizeBoundEndsAsAnError) {
    std::ifstream gz(std::string(QK_FIXTURE_DIR) + "/net/zeros-20MiB.gz", std::ios::binary);
    const std::string packed((std::istreambuf_iterator<char>(gz)), std::istreambuf_iterator<char>());
    // Shows that the packed body is small on the wire: under 102400 bytes. Only counting the
    // inflated bytes can make the first case below fail.
    ASSERT_LT(packed.size(), 100u * 1024u);
    TestAnswer inflating;
    inflating.body = packed;
    inflating.headers = {{"Content-Encoding", "gzip"}};
    server.route("/inflating", inflating);
    TestAnswer kilobyte;
    kilobyte.body = std::string(1024, 'k');
    server.route("/kilobyte", kilobyte);

    struct Case {
        const char* label;
        const char* path;
        std::size_t bound;
        bool fails;
    };
    // The 1024-byte body marks the edge: a bound of 1023 is passed by one byte and fails, a bound
    // of 1024 is met exactly and succeeds. A `bound` of 0 means here that the request keeps its
    // default.
    for (const Case& c : {Case{"gzip past the default bound", "/inflating", 0, true},
                          Case{"plain body one byte past", "/kilobyte", 1023, true},
                          Case{"plain body exactly at the bound", "/kilobyte", 1024, false}}) {
        SCOPED_TRACE(c.label);
        HttpRequest req(server.url(c.path));
        if (c.bound) req.maxResponseBytes = c.bound;
        HttpResponse r = fetch(req);
        EXPECT_EQ(r.isError, c.fails);
        if (c.fails) {
            const std::size_t bound = c.bound ? c.bound : HttpRequest::kDefaultMaxResponseBytes;
            EXPECT_EQ(r.errorMessage, "the answer is larger than " + std::to_string(bound) + " bytes");
            // The part that arrived before the bound was passed is not handed on, so a listener
            // cannot mistake a cut body for a whole one.
            EXPECT_TRUE(r.response.empty());
        } else {
            EXPECT_EQ(r.response.size(), 1024u);
        }
    }

    auto dir = std::filesystem::temp_directory_path() / ("qk-http-bound-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const auto target = dir / "kept.bin";
    // The temporary stream closes at the end of the statement, so the three bytes are on file
    // before the request starts.
    std::ofstream(target) << "old";
    HttpRequest toFile(server.url("/kilobyte"));
    toFile.responseFile = target;
    // The 1024-byte body passes this bound while it is being written, which tests the dropped
    // download rather than a refused request.
    toFile.maxResponseBytes = 100;
    HttpResponse f = fetch(toFile);
    EXPECT_TRUE(f.isError);
    EXPECT_FALSE(f.savedToFile);
    // Still the three bytes of "old": a failed download neither replaces nor shortens the earlier
    // file.
    EXPECT_EQ(std::filesystem::file_size(target), 3u);
    int entries = 0;
    for (auto& e : std::filesystem::directory_iterator(dir)) entries += e.is_regular_file();
    EXPECT_EQ(entries, 1);
    std::filesystem::remove_all(dir);
}

TEST_F(HttpTest, ARefusedConnectionIsAnError) {
    HttpResponse r = fetch(HttpRequest("http://127.0.0.1:" + std::to_string(refusedPort()) + "/text"));
    EXPECT_TRUE(r.isError);
    EXPECT_FALSE(r.timedOut);
    // No HTTP answer came, so there is no status to report and -1 stands in for it. Time-outs give
    // the same -1; `timedOut` tells the two apart.
    EXPECT_EQ(r.status, -1);
    EXPECT_FALSE(r.errorMessage.empty());
}

TEST_F(HttpTest, ARequestThatTakesTooLongTimesOut) {
    HttpRequest req(server.url("/slow"));
    req.timeoutSeconds = 0.3;
    HttpResponse r = fetch(req);
    EXPECT_TRUE(r.isError);
    EXPECT_TRUE(r.timedOut);
    EXPECT_EQ(r.status, -1);
}

// A time-out under a millisecond once came to 0 ms, which switches the time-out off: the request
// to a server that never answers then hung until the server went away.
TEST_F(HttpTest, ATimeOutUnderAMillisecondStillEndsTheRequest) {
    // 0.0004 s is 0.4 ms and 1e-9 s is a millionth of a millisecond; both become 0 when cut to
    // whole milliseconds, so the client has to raise them to a value that still counts as a
    // time-out.
    for (double seconds : {0.0004, 1e-9}) {
        SCOPED_TRACE(seconds);
        bool done = false;
        HttpResponse got;
        HttpRequest req(server.url("/slow"));
        req.timeoutSeconds = seconds;
        http.request(req, [&](const HttpResponse& r) {
            got = r;
            done = true;
        });
        // `awaitQueued` gives up after two minutes, while `fetch` could wait 200 times 5 seconds,
        // over a quarter of an hour, before failing.
        ASSERT_TRUE(awaitQueued()) << "the request did not time out";
        loop.step();
        ASSERT_TRUE(done);
        EXPECT_TRUE(got.isError);
        EXPECT_TRUE(got.timedOut) << got.errorMessage;
    }
}

TEST_F(HttpTest, AHugeTimeOutIsCappedAndTheRequestRuns) {
    HttpRequest req(server.url("/text"));
    // In milliseconds this is 1e303, beyond every integer type, and converting such a `double` is
    // undefined. The value has to be limited before the conversion.
    req.timeoutSeconds = 1e300;
    HttpResponse r = fetch(req);
    EXPECT_FALSE(r.isError) << r.errorMessage;
    EXPECT_EQ(r.response, "hello, world");
}

TEST_F(HttpTest, AnswersArriveOnTheLoopThreadAfterAFrame) {
    const auto testThread = std::this_thread::get_id();
    // A default-constructed id names no thread, so the last comparison cannot pass unless the
    // listener has stored a real one.
    std::thread::id listenerThread;
    bool done = false;
    http.request(HttpRequest(server.url("/text")), [&](const HttpResponse&) {
        listenerThread = std::this_thread::get_id();
        done = true;
    });
    ASSERT_TRUE(awaitQueued());
    EXPECT_FALSE(done);  // queued, not delivered: nothing runs outside the loop's turn
    EXPECT_EQ(http.pendingCount(), 1u);
    loop.step();
    EXPECT_TRUE(done);
    EXPECT_EQ(listenerThread, testThread);
}

TEST_F(HttpTest, ACancelledRequestIsNeverAnswered) {
    bool called = false;
    auto id = http.request(HttpRequest(server.url("/slow")), [&](const HttpResponse&) { called = true; });
    EXPECT_TRUE(http.cancel(id));
    // The first cancel already removed the request, so a second one with the same id finds nothing
    // and answers false. The pending count drops at once, without a step of the loop.
    EXPECT_FALSE(http.cancel(id));
    EXPECT_EQ(http.pendingCount(), 0u);
    // A later request still works and the cancelled one stays silent.
    HttpResponse r = fetch(HttpRequest(server.url("/text")));
    EXPECT_EQ(r.status, 200);
    // Checked only after `fetch` has stepped the loop, which gave a wrongly kept answer the chance
    // to be delivered.
    EXPECT_FALSE(called);
}

TEST_F(HttpTest, RequestsThatCannotBeSentFailThroughTheListener) {
    ScopedLogCapture log;
    struct Case {
        HttpRequest request;
        const char* fragment;
    };
    // Each entry pairs a request with a part of the message it must produce. Requests that need
    // fields set after construction are built by a lambda called on the spot.
    const std::vector<Case> cases = {
        {HttpRequest(""), "empty address"},
        {HttpRequest("file:///etc/passwd"), "not an http or https address"},
        {HttpRequest("ftp://127.0.0.1/x"), "not an http or https address"},
        {HttpRequest(server.url("/text"), "BREW"), "unknown method"},
        {[&] {
             HttpRequest r(server.url("/text"));
             // A line break inside a value would end the header and start a second one on the
             // wire.
             r.headers = {{"X-Bad", "a\r\nInjected: 1"}};
             return r;
         }(),
         "malformed header"},
        // NUL bytes would cut the address or a header short where the transfer library reads them.
        {HttpRequest(server.url("/text") + std::string("\0.evil", 6)), "NUL byte in the address"},
        {[&] {
             HttpRequest r(server.url("/text"));
             // The explicit length keeps the NUL: 6 + 1 + 4 = 11 bytes. Built from the literal
             // alone, the string would stop after "secret".
             r.headers = {{"X-Token", std::string("secret\0rest", 11)}};
             return r;
         }(),
         "malformed header"},
        {[&] {
             HttpRequest r(server.url("/text"));
             r.headers = {{std::string("X-A\0b", 5), "1"}};
             return r;
         }(),
         "malformed header"},
        {[&] {
             HttpRequest r(server.url("/text"));
             r.timeoutSeconds = std::numeric_limits<double>::infinity();
             return r;
         }(),
         "not a finite number"},
        {[&] {
             HttpRequest r(server.url("/text"));
             r.timeoutSeconds = std::numeric_limits<double>::quiet_NaN();
             return r;
         }(),
         "not a finite number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fragment);
        HttpResponse r = fetch(c.request);
        EXPECT_TRUE(r.isError);
        EXPECT_NE(r.errorMessage.find(c.fragment), std::string::npos) << r.errorMessage;
    }
    EXPECT_TRUE(log.contains("HTTP request refused"));
    // The refusal happens before anything is sent, although most of these addresses point at the
    // running server.
    EXPECT_EQ(server.requestsSeen(), 0);
}

TEST_F(HttpTest, AListenerThatThrowsIsReportedAndTheOthersStillRun) {
    std::vector<std::string> reported;
    // The handler is shared by the whole process, so the previous one is kept and put back before
    // `reported`, which the lambda refers to, goes out of scope.
    auto previous = setUnhandledErrorHandler([&](const std::string& m, const std::string&) { reported.push_back(m); });
    bool second = false;
    http.request(HttpRequest(server.url("/text")), [](const HttpResponse&) { throw Error("listener failed"); });
    http.request(HttpRequest(server.url("/missing")), [&](const HttpResponse&) { second = true; });
    // The two answers may come in either order and in different steps, so the loop waits for both
    // effects.
    for (int i = 0; i < 200 && !(second && reported.size() == 1); ++i) {
        http.waitForAnswer(std::chrono::seconds(5));
        loop.step();
    }
    setUnhandledErrorHandler(previous);
    EXPECT_TRUE(second);
    EXPECT_EQ(reported, std::vector<std::string>{"listener failed"});
}

TEST(HttpDynamic, EventTableAndFileResponse) {
    TestServer server;
    Loop loop;
    auto dataDir = std::filesystem::temp_directory_path() / ("qk-http-files-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dataDir);
    // `http` receives a pointer to `files`, so `files` is declared first and outlives it.
    Files files(FilesOptions{"", dataDir.string()});
    Http http(loop, &files);

    std::vector<TablePtr> events;
    Function listener = Function::fromVoid([&](const Values& args) { events.push_back(arg(args, 0).asTable()); });
    // `want` is the total number of events since the test began, not the number of new ones; later
    // calls pass the earlier count plus one.
    auto pump = [&](std::size_t want) {
        for (int i = 0; i < 200 && events.size() < want; ++i) {
            http.waitForAnswer(std::chrono::seconds(5));
            loop.step();
        }
        ASSERT_EQ(events.size(), want);
    };

    // The header value is the number 7; the echo further down shows that it is sent as the text
    // "7".
    auto params = Table::make({{"headers", Table::make({{"X-Test", 7}})}, {"body", "payload"}});
    Value id = http.request(server.url("/echo"), "POST", listener, params);
    EXPECT_TRUE(id.isNumber());
    pump(1);
    TablePtr e = events[0];
    EXPECT_EQ(e->get("name"), Value("networkRequest"));
    EXPECT_EQ(e->get("phase"), Value("ended"));
    EXPECT_EQ(e->get("isError"), Value(false));
    EXPECT_EQ(e->get("status"), Value(200));
    EXPECT_EQ(e->get("response"), Value("POST\n7\npayload"));
    EXPECT_EQ(e->get("requestId"), id);
    EXPECT_EQ(e->get("responseHeaders")["X-Served-By"], Value("test"));

    auto fileParams =
        Table::make({{"response", Table::make({{"filename", "dl/file.bin"}, {"baseDirectory", "CachesDirectory"}})}});
    http.request(server.url("/file"), "GET", listener, fileParams);
    pump(2);
    Value response = events[1]->get("response");
    ASSERT_TRUE(response.isTable());
    EXPECT_EQ(response["filename"], Value("dl/file.bin"));
    EXPECT_EQ(response["baseDirectory"], Value("CachesDirectory"));
    EXPECT_EQ(files.read("dl/file.bin", BaseDirectory::Caches)->size(), 256u);

    // A file name that would leave its folder, or the read-only resources, is refused.
    for (auto spec : {Table::make({{"filename", "../../escape.bin"}, {"baseDirectory", "CachesDirectory"}}),
                      Table::make({{"filename", "x.bin"}, {"baseDirectory", "ResourceDirectory"}})}) {
        ScopedLogCapture log;
        const std::size_t before = events.size();
        http.request(server.url("/file"), "GET", listener, Table::make({{"response", spec}}));
        pump(before + 1);
        EXPECT_EQ(events.back()->get("isError"), Value(true));
        EXPECT_TRUE(events.back()->get("errorMessage").isString());
    }

    // A time-out from the params that is not finite refuses the request like any that cannot be sent.
    {
        ScopedLogCapture log;
        const std::size_t before = events.size();
        http.request(server.url("/text"), "GET", listener,
                     Table::make({{"timeout", std::numeric_limits<double>::infinity()}}));
        pump(before + 1);
        EXPECT_EQ(events.back()->get("isError"), Value(true));
        EXPECT_NE(events.back()->get("errorMessage").stringOr("").find("not a finite number"), std::string::npos);
    }

    // Request ids handed to cancel: numbers that name no request answer false, without
    // converting them out of range; a number that is not finite is refused.
    for (double id : {-1.0, 0.0, 0.5, 1e300, 1.8446744073709552e19, -1e300}) {
        // Fractions and negatives can never be ids, and 1.8446744073709552e19 is 2^64, one past
        // the largest unsigned 64-bit value. The range check must come before the conversion,
        // which would be undefined for it.
        SCOPED_TRACE(id);
        EXPECT_FALSE(http.cancel(Value(id)));
    }
    for (double id : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                      std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(id);
        EXPECT_THROW(http.cancel(Value(id)), Error);
    }
    // A string is not read as a number, so "1" names no request even though its text looks like an
    // id.
    EXPECT_FALSE(http.cancel(Value("1")));

    // A missing address or a listener that is not a function throws at the call itself, unlike an
    // unsendable address, which is reported through the listener.
    EXPECT_THROW(http.request(Value(), "GET", listener, Value()), Error);
    EXPECT_THROW(http.request("http://x", "GET", Value(3), Value()), Error);
    std::filesystem::remove_all(dataDir);
}

}  // namespace
}  // namespace qk
