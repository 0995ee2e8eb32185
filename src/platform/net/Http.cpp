/*
 * Runs HTTP transfers on one worker thread through libcurl and hands the answers to listeners on
 * the loop's thread. `request` checks its input, sets up a `Transfer` and queues it in `incoming`;
 * `run` drives it, `finish` turns the outcome into an `HttpResponse`, and `post` queues that in
 * `done` until `deliver` calls the listener. Refused requests skip the worker but take the same
 * way through `done`. The mutex guards the queues and `stopping`; listeners and ids belong to the
 * loop's thread. An id without a listener counts as cancelled, and its answer is dropped.
 */
#include "platform/net/Http.hpp"

#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <fstream>
#include <mutex>
#include <system_error>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>

#include "platform/Error.hpp"
#include "platform/OptionReader.hpp"
#include "platform/Log.hpp"
#include "platform/UnhandledError.hpp"
#include "platform/system/Files.hpp"
#include "platform/system/Loop.hpp"

namespace qk {

namespace {

Http* gCurrent = nullptr;

// The transfer library is opened at the first request, not at start-up: most runs make none,
// and it brings its TLS and protocol libraries with it.
struct CurlApi {
    // The types are taken from libcurl's header with decltype, which needs no linking; `curlApi`
    // fills the pointers by name.
    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&::curl_easy_strerror) easy_strerror = nullptr;
    decltype(&::curl_slist_append) slist_append = nullptr;
    decltype(&::curl_slist_free_all) slist_free_all = nullptr;
    decltype(&::curl_multi_init) multi_init = nullptr;
    decltype(&::curl_multi_cleanup) multi_cleanup = nullptr;
    decltype(&::curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&::curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&::curl_multi_perform) multi_perform = nullptr;
    decltype(&::curl_multi_info_read) multi_info_read = nullptr;
    decltype(&::curl_multi_poll) multi_poll = nullptr;
    decltype(&::curl_multi_wakeup) multi_wakeup = nullptr;
};

// The static initialiser runs once, even with several threads calling. A failure is remembered as
// null, so later requests are refused without another try. The library is never closed, since the
// pointers stay in use.
const CurlApi* curlApi() {
    static const CurlApi* api = []() -> const CurlApi* {
        void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            logWarning(std::string("HTTP: cannot open the transfer library: ") + dlerror());
            return nullptr;
        }
        static CurlApi loaded;
        bool complete = true;
        const auto bind = [&](auto& slot, const char* name) {
            slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(dlsym(library, name));
            complete = complete && slot;
        };
        bind(loaded.global_init, "curl_global_init");
        bind(loaded.easy_init, "curl_easy_init");
        bind(loaded.easy_cleanup, "curl_easy_cleanup");
        bind(loaded.easy_setopt, "curl_easy_setopt");
        bind(loaded.easy_getinfo, "curl_easy_getinfo");
        bind(loaded.easy_strerror, "curl_easy_strerror");
        bind(loaded.slist_append, "curl_slist_append");
        bind(loaded.slist_free_all, "curl_slist_free_all");
        bind(loaded.multi_init, "curl_multi_init");
        bind(loaded.multi_cleanup, "curl_multi_cleanup");
        bind(loaded.multi_add_handle, "curl_multi_add_handle");
        bind(loaded.multi_remove_handle, "curl_multi_remove_handle");
        bind(loaded.multi_perform, "curl_multi_perform");
        bind(loaded.multi_info_read, "curl_multi_info_read");
        bind(loaded.multi_poll, "curl_multi_poll");
        bind(loaded.multi_wakeup, "curl_multi_wakeup");
        if (!complete || loaded.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            logWarning("HTTP: the transfer library is incomplete or would not start");
            return nullptr;
        }
        return &loaded;
    }();
    return api;
}

std::string upper(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool knownMethod(const std::string& m) {
    return m == "GET" || m == "POST" || m == "PUT" || m == "DELETE" || m == "HEAD" || m == "PATCH";
}

bool hasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

// The transfer library reads addresses and headers as C strings: a NUL byte would cut them short.
bool hasNul(const std::string& s) { return s.find('\0') != std::string::npos; }

// The longest time-out handed to the transfer library, 2^31 - 1 ms (about 24 days): it counts its
// waits in milliseconds, and no request is meant to outlive that.
constexpr double kMaxTimeoutMs = 2147483647.0;

// A time-out in whole milliseconds: rounded up, so that one under a millisecond still ends the
// request (0 would switch the time-out off), and capped. The caller has checked it is finite.
long timeoutMilliseconds(double seconds) {
    // 0.0004 s gives 0.4 and becomes 1 ms; 1.5 s gives 1500.
    return static_cast<long>(std::min(std::ceil(seconds * 1000), kMaxTimeoutMs));
}

bool isHttpAddress(const std::string& url) {
    std::string head = url.substr(0, 8);
    for (auto& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return head.rfind("http://", 0) == 0 || head.rfind("https://", 0) == 0;
}

std::optional<BaseDirectory> baseDirectoryFromValue(const Value& v) {
    if (v.isNil()) return BaseDirectory::Documents;
    if (!v.isString()) return std::nullopt;
    for (BaseDirectory b :
         {BaseDirectory::Resource, BaseDirectory::Documents, BaseDirectory::Temporary, BaseDirectory::Caches}) {
        if (v.asString() == baseDirectoryName(b)) return b;
    }
    return std::nullopt;
}

}  // namespace

// One transfer, owned by the worker thread from the moment it is handed over.
struct Transfer {
    std::uint64_t id = 0;
    HttpRequest request;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    std::string body;
    HttpHeaders headers;
    // Where the body is written until it is complete. While this is set, the destructor deletes
    // that file, so `finish` clears it after the rename.
    std::filesystem::path tempFile;
    std::ofstream file;
    bool fileFailed = false;
    // Set when the body passed the request's bound; the transfer was aborted there.
    bool tooLarge = false;
    std::size_t received = 0;
    // libcurl writes its message here, so the buffer has to live as long as the easy handle.
    char errorBuffer[CURL_ERROR_SIZE] = {};

    // The easy handle must have left the multi handle before this runs. A transfer dropped halfway
    // has its partial file deleted here, and a failure to delete it is ignored.
    ~Transfer() {
        if (headerList) curlApi()->slist_free_all(headerList);
        if (easy) curlApi()->easy_cleanup(easy);
        if (file.is_open()) file.close();
        if (!tempFile.empty()) {
            std::error_code ec;
            std::filesystem::remove(tempFile, ec);
        }
    }
};

// Shared between the loop's thread and the worker. The queues are swapped out under the mutex, so
// neither transfers nor listeners run while it is held.
struct Http::State {
    mutable std::mutex mutex;
    mutable std::condition_variable answered;
    std::deque<std::unique_ptr<Transfer>> incoming;
    std::vector<std::uint64_t> cancels;
    std::deque<HttpResponse> done;
    bool stopping = false;

    // Loop thread only.
    std::unordered_map<std::uint64_t, Listener> listeners;
    std::uint64_t nextId = 1;

    CURLM* multi = nullptr;
    std::thread worker;

    void post(HttpResponse response) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            done.push_back(std::move(response));
        }
        answered.notify_all();
    }

    void wake() {
        if (multi) curlApi()->multi_wakeup(multi);
    }

    // The transfer library and the worker, from the first request on; false when they cannot start.
    bool start() {
        if (multi) return true;
        const CurlApi* api = curlApi();
        if (!api) return false;
        multi = api->multi_init();
        if (!multi) return false;
        // `multi` is set before the thread begins, so the worker sees it. The thread uses a plain
        // `this`, so it must be joined before the state goes.
        worker = std::thread([this] { run(); });
        return true;
    }

    void run();
    std::size_t deliver();
    static HttpResponse finish(Transfer& t, CURLcode code);
};

namespace {

size_t writeBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    // Written as a subtraction so that no sum can overflow; `received` never passes the bound, so
    // the difference does not wrap. With a bound of 10 and 8 received, a block of 3 exceeds the 2
    // left and is refused whole.
    if (n > t->request.maxResponseBytes - t->received) {
        t->tooLarge = true;
        return 0;  // aborts the transfer
    }
    t->received += n;
    if (t->request.responseFile) {
        long status = 0;
        curlApi()->easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
        // A 2xx answer goes to the file; the body of a 404, say, is collected in memory, so the
        // target file is left alone and the listener can read the error text.
        if (status >= 200 && status < 300) {
            if (!t->file.is_open() && !t->fileFailed) {
                std::error_code ec;
                std::filesystem::create_directories(t->request.responseFile->parent_path(), ec);
                // The name sits beside the target, so the later rename stays within one directory,
                // and the id keeps two requests for the same file apart.
                t->tempFile = t->request.responseFile->string() + ".download-" + std::to_string(t->id);
                t->file.open(t->tempFile, std::ios::binary | std::ios::trunc);
                if (!t->file) t->fileFailed = true;
            }
            if (t->fileFailed) return 0;  // aborts the transfer
            t->file.write(data, static_cast<std::streamsize>(n));
            if (!t->file) {
                t->fileFailed = true;
                return 0;
            }
            return n;
        }
    }
    t->body.append(data, n);
    return n;
}

size_t readHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    // The data has no terminating NUL, so the length is needed. Lines without a colon, such as the
    // blank one that ends the headers, are ignored.
    std::string line(data, size * count);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (line.rfind("HTTP/", 0) == 0) {
        // A new status line (after a redirect or a 100 Continue): the headers start again.
        t->headers.clear();
    } else if (auto colon = line.find(':'); colon != std::string::npos) {
        // "Content-Type: text/html" is kept as "Content-Type" and "text/html". A value of nothing
        // but blanks becomes empty, since npos then erases it all.
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(" \t"));
        t->headers.emplace_back(line.substr(0, colon), value);
    }
    // Any other count would make libcurl abort the transfer.
    return size * count;
}

}  // namespace

HttpResponse Http::State::finish(Transfer& t, CURLcode code) {
    HttpResponse r;
    r.requestId = t.id;
    r.url = t.request.url;
    long status = 0;
    curlApi()->easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    curl_off_t bytes = 0;
    curlApi()->easy_getinfo(t.easy, CURLINFO_SIZE_DOWNLOAD_T, &bytes);
    r.bytesTransferred = static_cast<std::uint64_t>(bytes);
    r.responseHeaders = std::move(t.headers);

    // An HTTP error status is no failure here: a 404 that arrived whole passes on to the end with
    // its status and body.
    if (code != CURLE_OK || t.fileFailed || t.tooLarge) {
        r.isError = true;
        r.timedOut = code == CURLE_OPERATION_TIMEDOUT;
        // A status may have arrived before the transfer broke off, such as 200 followed by a
        // time-out; -1 stands for none.
        r.status = status > 0 ? static_cast<int>(status) : -1;
        // Checked ahead of the general message, because stopping in `writeBody` shows up in
        // libcurl merely as a write error.
        if (t.tooLarge) {
            r.errorMessage = "the answer is larger than " + std::to_string(t.request.maxResponseBytes) + " bytes";
            t.body.clear();
        } else if (t.fileFailed) {
            r.errorMessage = "could not write the answer to '" + t.request.responseFile->string() + "'";
        } else {
            r.errorMessage = t.errorBuffer[0] ? std::string(t.errorBuffer) : curlApi()->easy_strerror(code);
        }
        r.response = std::move(t.body);
        return r;
    }
    r.status = static_cast<int>(status);
    if (t.request.responseFile && status >= 200 && status < 300) {
        if (!t.file.is_open()) {
            // An empty body: the file is made empty all the same.
            t.tempFile = t.request.responseFile->string() + ".download-" + std::to_string(t.id);
            std::error_code dirError;
            std::filesystem::create_directories(t.request.responseFile->parent_path(), dirError);
            t.file.open(t.tempFile, std::ios::binary | std::ios::trunc);
        }
        // Closing flushes what is still buffered, so the write can fail here too and is tested
        // afterwards. The rename puts the complete file in place in one step; if it fails,
        // `tempFile` stays set and the destructor removes the file.
        t.file.close();
        std::error_code ec;
        if (!t.file.fail()) std::filesystem::rename(t.tempFile, *t.request.responseFile, ec);
        if (t.file.fail() || ec) {
            r.isError = true;
            r.errorMessage = "could not write the answer to '" + t.request.responseFile->string() + "'";
            return r;
        }
        t.tempFile.clear();
        r.savedToFile = true;
        r.response = t.request.responseFile->string();
        return r;
    }
    r.response = std::move(t.body);
    return r;
}

void Http::State::run() {
    std::unordered_map<std::uint64_t, std::unique_ptr<Transfer>> active;
    for (;;) {
        std::deque<std::unique_ptr<Transfer>> fresh;
        std::vector<std::uint64_t> cancelled;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (stopping) break;
            fresh.swap(incoming);
            cancelled.swap(cancels);
        }
        // Cancels come before the new transfers are added, so a request cancelled in the same turn
        // is dropped from `fresh` without being started. An id already answered or refused matches
        // nothing.
        for (auto id : cancelled) {
            auto it = active.find(id);
            if (it != active.end()) {
                curlApi()->multi_remove_handle(multi, it->second->easy);
                active.erase(it);
            }
            auto f = std::find_if(fresh.begin(), fresh.end(), [id](const auto& t) { return t->id == id; });
            if (f != fresh.end()) fresh.erase(f);
        }
        for (auto& t : fresh) {
            curlApi()->multi_add_handle(multi, t->easy);
            active.emplace(t->id, std::move(t));
        }

        int running = 0;
        curlApi()->multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* msg = curlApi()->multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            // Copied out first, since `msg` is no longer valid once the handle is removed.
            CURL* easy = msg->easy_handle;
            const CURLcode code = msg->data.result;
            auto it =
                std::find_if(active.begin(), active.end(), [easy](const auto& e) { return e.second->easy == easy; });
            curlApi()->multi_remove_handle(multi, easy);
            if (it == active.end()) continue;
            post(finish(*it->second, code));
            active.erase(it);
        }
        // Sleeps until there is network activity, a wakeup comes or 1000 ms have passed. A wakeup
        // sent before the call is not lost: the poll then returns at once, so work queued after
        // the swap is picked up.
        curlApi()->multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    // The handles must leave `multi` before `active` is destroyed and its transfers clean them up.
    // Nothing is posted for these requests.
    for (auto& [id, t] : active) curlApi()->multi_remove_handle(multi, t->easy);
}

Http::Http(Loop& loop, Files* files) : state_(std::make_shared<State>()), loop_(loop), files_(files) {
    // Held weakly so that the hooks do not keep the state alive; once it is gone, one does nothing
    // and the other reports nothing to wait for.
    std::weak_ptr<State> weak = state_;
    // Answers come from the worker thread, which cannot wake the loop: it looks for them in every
    // frame while a request waits for one.
    hookId_ = loop_.addFrameHook(
        [weak] {
            if (auto state = weak.lock()) state->deliver();
        },
        [weak] {
            auto state = weak.lock();
            return state && !state->listeners.empty();
        });
}

Http::~Http() {
    // The order matters: `stopping` is set under the lock, the wakeup cuts short a poll, and the
    // multi handle is freed after the join because the worker uses it to the end. Listeners still
    // waiting are dropped without a call.
    loop_.removeFrameHook(hookId_);
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->stopping = true;
    }
    state_->wake();
    if (state_->worker.joinable()) state_->worker.join();
    if (state_->multi) curlApi()->multi_cleanup(state_->multi);
    state_->multi = nullptr;
    if (gCurrent == this) gCurrent = nullptr;
}

Http* Http::current() { return gCurrent; }
void Http::setCurrent(Http* http) { gCurrent = http; }

std::uint64_t Http::request(HttpRequest request, Listener listener) {
    const std::uint64_t id = state_->nextId++;
    // Registered ahead of the checks, because `deliver` drops answers without an entry. An empty
    // listener is replaced by one that does nothing, so the request still counts as pending and
    // can be cancelled.
    state_->listeners[id] = listener ? std::move(listener) : Listener([](const HttpResponse&) {});

    auto refuse = [&](std::string why) { return this->refuse(id, request.url, std::move(why)); };

    request.method = upper(request.method.empty() ? std::string("GET") : request.method);
    if (request.url.empty()) return refuse("empty address");
    if (!isHttpAddress(request.url)) return refuse("not an http or https address: '" + request.url + "'");
    if (hasLineBreak(request.url)) return refuse("line break in the address");
    if (hasNul(request.url)) return refuse("NUL byte in the address");
    if (!knownMethod(request.method)) return refuse("unknown method '" + request.method + "'");
    for (const auto& [name, value] : request.headers) {
        if (name.empty() || hasLineBreak(name) || hasLineBreak(value) || hasNul(name) || hasNul(value) ||
            name.find(':') != std::string::npos) {
            return refuse("malformed header '" + std::string(name.c_str()) + "'");
        }
    }
    if (!std::isfinite(request.timeoutSeconds)) {
        return refuse("the time-out is not a finite number of seconds: " + Value(request.timeoutSeconds).toString());
    }
    if (!(request.timeoutSeconds > 0)) request.timeoutSeconds = 30;
    if (request.maxResponseBytes == 0) request.maxResponseBytes = HttpRequest::kDefaultMaxResponseBytes;

    auto t = std::make_unique<Transfer>();
    t->id = id;
    t->request = std::move(request);
    // Has to come before the calls below: `curlApi()` may be null until `start` succeeds.
    if (!state_->start()) return refuse("could not start the HTTP service");
    t->easy = curlApi()->easy_init();
    if (!t->easy) return refuse("could not make the request");
    CURL* e = t->easy;
    const HttpRequest& r = t->request;
    curlApi()->easy_setopt(e, CURLOPT_URL, r.url.c_str());
    curlApi()->easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curlApi()->easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // The options pass through a variadic function, so numbers need the exact type libcurl reads:
    // a long here, a `curl_off_t` for the sizes below.
    curlApi()->easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curlApi()->easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
    curlApi()->easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curlApi()->easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
    const long timeoutMs = timeoutMilliseconds(r.timeoutSeconds);
    curlApi()->easy_setopt(e, CURLOPT_TIMEOUT_MS, timeoutMs);
    curlApi()->easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    curlApi()->easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorBuffer);
    curlApi()->easy_setopt(e, CURLOPT_WRITEFUNCTION, writeBody);
    // The callbacks get the plain pointer. It stays valid because moving the unique_ptr through
    // the queue does not move the transfer.
    curlApi()->easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curlApi()->easy_setopt(e, CURLOPT_HEADERFUNCTION, readHeader);
    curlApi()->easy_setopt(e, CURLOPT_HEADERDATA, t.get());
    if (r.method == "HEAD") {
        curlApi()->easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else if (r.method == "POST") {
        curlApi()->easy_setopt(e, CURLOPT_POST, 1L);
        // The size must be set before COPYPOSTFIELDS, which otherwise takes the length up to the
        // first NUL. The copy makes libcurl independent of `r.body`.
        curlApi()->easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
        curlApi()->easy_setopt(e, CURLOPT_COPYPOSTFIELDS, r.body.c_str());
    } else if (r.method != "GET") {
        // Setting post fields turns the request into a POST; the custom name keeps PUT, DELETE or
        // PATCH on the request line.
        curlApi()->easy_setopt(e, CURLOPT_CUSTOMREQUEST, r.method.c_str());
        if (!r.body.empty()) {
            curlApi()->easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
            curlApi()->easy_setopt(e, CURLOPT_COPYPOSTFIELDS, r.body.c_str());
        }
    }
    // The pair "X-A" and "1" becomes "X-A: 1". The list copies each line, so the local string may
    // go.
    for (const auto& [name, value] : r.headers) {
        // "Name;" sends a header with an empty value; "Name:" would remove curl's own.
        std::string line = value.empty() ? name + ";" : name + ": " + value;
        t->headerList = curlApi()->slist_append(t->headerList, line.c_str());
    }
    // No "Expect: 100-continue" round trip for bodies.
    t->headerList = curlApi()->slist_append(t->headerList, "Expect:");
    // libcurl does not copy this list, so the transfer keeps it until its destructor.
    curlApi()->easy_setopt(e, CURLOPT_HTTPHEADER, t->headerList);

    {
        // The worker may finish and free the transfer as soon as the lock is released, so `e` and
        // `r` must not be used after this block.
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->incoming.push_back(std::move(t));
    }
    state_->wake();
    return id;
}

bool Http::cancel(std::uint64_t requestId) {
    // False for an id that is unknown, answered or cancelled before. With the listener gone, an
    // answer already in `done` is dropped by `deliver`.
    if (state_->listeners.erase(requestId) == 0) return false;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->cancels.push_back(requestId);
    }
    state_->wake();
    return true;
}

// Refused requests count too until their answer is delivered.
std::size_t Http::pendingCount() const { return state_->listeners.size(); }

std::uint64_t Http::refuse(std::uint64_t id, const std::string& url, std::string why) {
    HttpResponse r;
    r.requestId = id;
    r.url = url;
    r.isError = true;
    r.errorMessage = std::move(why);
    logWarning("HTTP request refused: " + r.errorMessage);
    // Queued rather than delivered at once, so the caller has the id before the listener runs.
    state_->post(std::move(r));
    return id;
}

std::size_t Http::deliverAnswers() { return state_->deliver(); }

std::size_t Http::State::deliver() {
    std::deque<HttpResponse> ready;
    {
        // The lock is let go before the listeners run, because they may call `request` or
        // `cancel`, which take the same mutex and would deadlock.
        std::lock_guard<std::mutex> lock(mutex);
        ready.swap(done);
    }
    std::size_t delivered = 0;
    for (auto& response : ready) {
        // Looked up one by one, so a listener can still cancel a request whose answer is in the
        // same batch.
        auto it = listeners.find(response.requestId);
        if (it == listeners.end()) continue;  // cancelled
        // Taken out before the call: the listener may add requests, which can rehash the map and
        // invalidate `it`, and its own id is no longer pending.
        Listener listener = std::move(it->second);
        listeners.erase(it);
        ++delivered;
        runGuarded([&] { listener(response); });
    }
    return delivered;
}

// True means an answer is queued, not delivered: `deliverAnswers` or the frame hook still has to
// run. It may belong to a cancelled request.
bool Http::waitForAnswer(std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(state_->mutex);
    return state_->answered.wait_for(lock, timeout, [this] { return !state_->done.empty(); });
}

Value Http::request(const Value& url, const Value& method, const Value& listener, const Value& params) {
    if (!url.isString()) throw badArgumentType(1, "request", "string", url);
    if (!listener.isNil() && !listener.isFunction()) throw badArgumentType(3, "request", "function", listener);
    HttpRequest req;
    req.url = url.asString();
    req.method = method.isString() ? method.asString() : "GET";

    Value responseTarget;
    // A file problem is kept instead of raised, so the script hears of it through its listener;
    // wrong argument types above raise at once.
    std::optional<std::string> fileProblem;
    if (params.isTable()) {
        const TablePtr& p = params.asTable();
        if (Value h = p->get("headers"); h.isTable()) {
            h.asTable()->forEach([&](const Value& k, const Value& v) {
                if (k.isString() && (v.isString() || v.isNumber() || v.isBool())) {
                    req.headers.emplace_back(k.asString(), v.isString() ? v.asString() : v.toString());
                }
                return true;
            });
        }
        if (Value b = p->get("body"); b.isString()) req.body = b.asString();
        if (Value tmo = p->get("timeout"); tmo.isNumber()) req.timeoutSeconds = tmo.asNumber();
        if (Value resp = p->get("response"); resp.isTable()) {
            responseTarget = resp;
            Value name = resp["filename"];
            auto base = baseDirectoryFromValue(resp["baseDirectory"]);
            if (!name.isString() || name.asString().empty()) {
                fileProblem = "response file name expected";
            } else if (!base) {
                fileProblem = "unknown base directory for '" + name.asString() + "'";
            } else if (*base == BaseDirectory::Resource) {
                fileProblem = "cannot write '" + name.asString() + "' into the resource directory";
            } else if (!files_) {
                fileProblem = "no file service to save '" + name.asString() + "'";
            } else {
                auto path = files_->path(name.asString(), *base);
                if (!path) fileProblem = path.message;
                else req.responseFile = path.value;
            }
        }
    }

    Function fn = listener.isFunction() ? listener.asFunction() : Function();
    auto toEvent = [fn, responseTarget](const HttpResponse& r) {
        if (!fn) return;
        auto event = Table::make();
        event->set("name", "networkRequest");
        event->set("phase", "ended");
        event->set("requestId", Value(static_cast<double>(r.requestId)));
        event->set("url", r.url);
        event->set("isError", r.isError);
        event->set("status", r.status);
        // `response` is a table naming the file after a save, and the body text otherwise, as for
        // a 404 answer.
        if (r.savedToFile && responseTarget.isTable()) {
            auto file = Table::make();
            file->set("filename", responseTarget["filename"]);
            file->set("baseDirectory", responseTarget["baseDirectory"]);
            event->set("response", file);
        } else {
            event->set("response", r.response);
        }
        auto headers = Table::make();
        for (const auto& [k, v] : r.responseHeaders) headers->set(k, v);
        event->set("responseHeaders", headers);
        event->set("bytesTransferred", Value(static_cast<double>(r.bytesTransferred)));
        if (r.isError) event->set("errorMessage", r.errorMessage);
        if (r.timedOut) event->set("timedOut", true);
        fn.call(event);
    };

    if (fileProblem) {
        // Refused like any request that cannot be sent: answered on a later frame.
        const std::uint64_t id = state_->nextId++;
        state_->listeners[id] = toEvent;
        return Value(static_cast<double>(refuse(id, req.url, *fileProblem)));
    }
    return Value(static_cast<double>(request(std::move(req), toEvent)));
}

bool Http::cancel(const Value& requestId) {
    if (!requestId.isNumber()) return false;
    const double id = requestId.asNumber();
    if (!std::isfinite(id)) {
        throw Error(badArgument(1, "cancel", "request id expected, got " + requestId.toString()));
    }
    // Ids are whole numbers from 1 up, far below 2^53: any other number names no request.
    if (id < 1 || id > 9007199254740992.0 || std::trunc(id) != id) return false;
    // The checks above make this cast defined: 2.5 was turned away because trunc gives 2, and a
    // negative number because it is below 1.
    return cancel(static_cast<std::uint64_t>(id));
}

}  // namespace qk
