#pragma once

// A small HTTP/1.1 server on 127.0.0.1 and a port the system picks, for tests that talk to a real
// server. One thread per connection, every connection closed after one answer; it stops (and joins
// every thread) when it goes out of scope.
//
// Built-in paths:
//   GET  /text      200 "hello, world"
//   *    /echo      200 method, the X-Test header and the body, one a line
//   GET  /file      200 256 binary bytes
//   GET  /missing   404 "not here" (as is any path nothing answers)
//   GET  /redirect  302 to /text
//   GET  /slow      never answers (the connection is held until the client or the server gives up)
// A test adds its own with `route`: a fixed answer or a function of the request, matched on the whole
// target ("/a?b=1") first and then on the path without its query. Routes may change while requests run.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace qk::test {

struct TestRequest {
    std::string method;
    std::string target;                          // the path with its query, as sent
    std::string path;                            // without the query
    std::string query;                           // after "?", empty when there is none
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
};

struct TestAnswer {
    int status = 200;
    std::string body;
    std::string contentType = "text/plain";
    std::vector<std::pair<std::string, std::string>> headers;
    // When set, the connection is held without an answer until the client or the server gives up.
    bool hold = false;
};

class TestServer {
public:
    using Handler = std::function<TestAnswer(const TestRequest&)>;

    TestServer() {
        listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd_, 16) != 0) {
            throw std::runtime_error("test server cannot listen");
        }
        socklen_t len = sizeof addr;
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        acceptor_ = std::thread([this] { acceptLoop(); });
    }
    ~TestServer() {
        stop_ = true;
        if (acceptor_.joinable()) acceptor_.join();
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& t : workers_) t.join();
        ::close(listenFd_);
    }
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    int port() const { return port_; }
    int requestsSeen() const { return seen_; }

    void route(const std::string& pathOrTarget, TestAnswer answer) {
        route(pathOrTarget, [answer = std::move(answer)](const TestRequest&) { return answer; });
    }
    void route(const std::string& pathOrTarget, Handler handler) {
        std::lock_guard<std::mutex> lock(mutex_);
        routes_[pathOrTarget] = std::move(handler);
    }
    void unroute(const std::string& pathOrTarget) {
        std::lock_guard<std::mutex> lock(mutex_);
        routes_.erase(pathOrTarget);
    }

    // Every request answered so far, in the order they were read.
    std::vector<TestRequest> requests() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }

private:
    void acceptLoop() {
        while (!stop_) {
            pollfd p{listenFd_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            int fd = ::accept(listenFd_, nullptr, nullptr);
            if (fd < 0) continue;
            std::lock_guard<std::mutex> lock(mutex_);
            workers_.emplace_back([this, fd] { serve(fd); });
        }
    }

    // Reads with a short poll so that a stop is noticed; false when the peer left or the server stops.
    bool readSome(int fd, std::string& into) {
        while (!stop_) {
            pollfd p{fd, POLLIN, 0};
            int r = ::poll(&p, 1, 20);
            if (r == 0) continue;
            if (r < 0) return false;
            char buf[4096];
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) return false;
            into.append(buf, static_cast<size_t>(n));
            return true;
        }
        return false;
    }

    static TestAnswer builtIn(const TestRequest& req) {
        TestAnswer a;
        if (req.path == "/text") {
            a.body = "hello, world";
        } else if (req.path == "/echo") {
            auto it = req.headers.find("x-test");
            a.body = req.method + "\n" + (it == req.headers.end() ? std::string() : it->second) + "\n" + req.body;
        } else if (req.path == "/file") {
            for (int i = 0; i < 256; ++i) a.body.push_back(static_cast<char>(i));
        } else if (req.path == "/redirect") {
            a.status = 302;
            a.headers.emplace_back("Location", "/text");
        } else if (req.path == "/slow") {
            a.hold = true;
        } else {
            a.status = 404;
            a.body = "not here";
        }
        return a;
    }

    static const char* reason(int status) {
        switch (status) {
            case 200: return "OK";
            case 201: return "Created";
            case 204: return "No Content";
            case 302: return "Found";
            case 304: return "Not Modified";
            case 400: return "Bad Request";
            case 403: return "Forbidden";
            case 404: return "Not Found";
            case 500: return "Internal Server Error";
            case 503: return "Service Unavailable";
            default: return "Status";
        }
    }

    void serve(int fd) {
        std::string data;
        std::size_t headerEnd;
        while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
            if (!readSome(fd, data)) {
                ::close(fd);
                return;
            }
        }
        TestRequest req;
        const std::string head = data.substr(0, headerEnd);
        req.body = data.substr(headerEnd + 4);
        std::istringstream lines(head);
        std::string version;
        lines >> req.method >> req.target >> version;
        const auto q = req.target.find('?');
        req.path = req.target.substr(0, q);
        if (q != std::string::npos) req.query = req.target.substr(q + 1);
        std::size_t contentLength = 0;
        std::string line;
        std::getline(lines, line);
        while (std::getline(lines, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            auto colon = line.find(':');
            if (colon == std::string::npos) continue;
            std::string name = line.substr(0, colon);
            std::string value = line.substr(colon + 1);
            value.erase(0, value.find_first_not_of(' '));
            for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (name == "content-length") contentLength = std::stoul(value);
            req.headers[name] = value;
        }
        while (req.body.size() < contentLength) {
            if (!readSome(fd, req.body)) {
                ::close(fd);
                return;
            }
        }
        ++seen_;

        Handler handler;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            requests_.push_back(req);
            auto it = routes_.find(req.target);
            if (it == routes_.end()) it = routes_.find(req.path);
            if (it != routes_.end()) handler = it->second;
        }
        const TestAnswer a = handler ? handler(req) : builtIn(req);
        if (a.hold) {
            std::string ignored;
            while (readSome(fd, ignored)) {
            }
            ::close(fd);
            return;
        }
        std::string out = "HTTP/1.1 " + std::to_string(a.status) + " " + reason(a.status) + "\r\n" +
                          "Content-Type: " + a.contentType + "\r\nX-Served-By: test\r\nConnection: close\r\n";
        for (const auto& [name, value] : a.headers) out += name + ": " + value + "\r\n";
        out += "Content-Length: " + std::to_string(a.body.size()) + "\r\n\r\n" + a.body;
        std::size_t sent = 0;
        while (sent < out.size()) {
            ssize_t n = ::send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += static_cast<size_t>(n);
        }
        ::close(fd);
    }

    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> seen_{0};
    std::thread acceptor_;
    mutable std::mutex mutex_;
    std::vector<std::thread> workers_;
    std::map<std::string, Handler> routes_;
    std::vector<TestRequest> requests_;
};

}  // namespace qk::test
