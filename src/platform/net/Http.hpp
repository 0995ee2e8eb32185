#pragma once

// HTTP requests of the platform (the system's network requests). A request runs on a worker thread
// (libcurl); its answer is queued and handed to its listener on the loop's thread, after a frame
// (the service drains the queue from a frame hook of the loop), so listeners run between other
// events like every other callback and never in parallel with them.
//
// Only http and https addresses are fetched, redirects included. An answer with any HTTP status is
// not an error: `isError` means that no answer came (refused, unreachable, timed out, a transfer
// failure, a file that could not be written, a request refused before it was sent).

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Value.hpp"

namespace qk {

class Loop;
class Files;

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    HttpRequest() = default;
    explicit HttpRequest(std::string address, std::string verb = "GET")
        : url(std::move(address)), method(std::move(verb)) {}

    std::string url;
    // GET, POST, PUT, DELETE, HEAD or PATCH (upper case; lower case is accepted).
    std::string method = "GET";
    HttpHeaders headers;
    std::string body;
    // Seconds without completion after which the request ends as an error, counted in whole
    // milliseconds rounded up (so a time-out under a millisecond still ends it) and capped at
    // 2^31 - 1 ms; 0 or less means 30 s, and a number that is not finite refuses the request.
    double timeoutSeconds = 30;
    // When set, a 2xx answer's body is written to this file (atomically: the previous file stays
    // when the transfer fails) and `response` carries the path instead of the body.
    std::optional<std::filesystem::path> responseFile;
    // The most bytes of body the answer may bring, counted after any content encoding is undone (a
    // small gzip body can inflate a thousandfold). A larger answer ends the request as an error, and
    // nothing of it is kept. 0 means the default, 16 MiB.
    std::size_t maxResponseBytes = kDefaultMaxResponseBytes;

    static constexpr std::size_t kDefaultMaxResponseBytes = 16u * 1024u * 1024u;
};

struct HttpResponse {
    std::uint64_t requestId = 0;
    std::string url;
    bool isError = false;
    bool timedOut = false;
    // The HTTP status, or -1 when no answer came.
    int status = -1;
    // The body; or, for an answer saved to a file, the file's path.
    std::string response;
    bool savedToFile = false;
    // What went wrong, when `isError`.
    std::string errorMessage;
    HttpHeaders responseHeaders;
    std::uint64_t bytesTransferred = 0;
};

class Http {
public:
    using Listener = std::function<void(const HttpResponse&)>;

    // The loop must outlive the service. `files` (optional) resolves the dynamic requests' response
    // file names in their base directories.
    explicit Http(Loop& loop, Files* files = nullptr);
    // Cancels what is still running (no listener is called) and stops the worker.
    ~Http();
    Http(const Http&) = delete;
    Http& operator=(const Http&) = delete;

    // The service the program's code reaches (set by whoever makes the engine).
    static Http* current();
    static void setCurrent(Http* http);

    // Starts a request; answers its id. A request that cannot be sent (an empty or non-http address,
    // an unknown method, a line break or a NUL byte in the address or a header, a time-out that is
    // not a finite number) still answers through the listener, with `isError`, on a later frame.
    std::uint64_t request(HttpRequest request, Listener listener);
    // Answers whether the request was still pending; its listener will not be called.
    bool cancel(std::uint64_t requestId);

    // The dynamic form, `request` (url, method, listener, params) of the system's network library:
    // params {headers = {name = value}, body, timeout (seconds), response = {filename,
    // baseDirectory}}. The listener gets {name = "networkRequest", phase = "ended", requestId, url,
    // isError, status, response, responseHeaders, bytesTransferred, errorMessage}; `response` is the
    // body text, or {filename, baseDirectory} for an answer saved to a file. Answers the request id,
    // which `cancel` takes. Raises qk::Error for a url that is not a text or a listener that is not a
    // function.
    Value request(const Value& url, const Value& method, const Value& listener, const Value& params);
    // False for anything that names no pending request; raises qk::Error for a number that is not
    // finite.
    bool cancel(const Value& requestId);

    // Requests started and not yet answered (cancelled ones excluded).
    std::size_t pendingCount() const;
    // Hands every finished answer to its listener now; answers how many. The frame hook does this.
    std::size_t deliverAnswers();
    // For tests and shutdown: waits (without stepping the loop) until an answer is queued for
    // delivery or `timeout` has passed; answers whether one is queued.
    bool waitForAnswer(std::chrono::milliseconds timeout) const;

private:
    struct State;
    std::uint64_t refuse(std::uint64_t id, const std::string& url, std::string why);

    std::shared_ptr<State> state_;
    Loop& loop_;
    Files* files_;
    std::uint64_t hookId_ = 0;
};

}  // namespace qk
