#pragma once

// Helpers shared by the kernel's tests: a call recorder and a catcher of unhandled errors.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/Engine.hpp"
#include "platform/UnhandledError.hpp"
#include "platform/Value.hpp"
#include "platform/system/Loop.hpp"
#include "platform/system/Runtime.hpp"
#include "support/TempDir.hpp"

namespace qk::testing_support {

// Records the names of the functions it makes, in call order, with the arguments of each call.
struct Recorder {
    std::vector<std::string> calls;
    std::vector<Values> args;

    Function make(const std::string& name, Values answer = {}) {
        return Function([this, name, answer](const Values& a) {
            calls.push_back(name);
            args.push_back(a);
            return answer;
        });
    }
    // A function that records and then runs `body`.
    Function make(const std::string& name, std::function<void(const Values&)> body) {
        return Function([this, name, body](const Values& a) {
            calls.push_back(name);
            args.push_back(a);
            body(a);
            return Values{};
        });
    }
    void clear() {
        calls.clear();
        args.clear();
    }
};

// Collects "unhandledError" reports: from the engine's global dispatcher when an engine runs,
// otherwise from the unhandled-error handler.
class ErrorCatcher {
public:
    ErrorCatcher() {
        if (Engine::exists()) {
            listener_ = Function([this](const Values& a) {
                const Value& event = arg(a, 0);
                messages.push_back(event["errorMessage"].stringOr(""));
                safeCallFlags.push_back(event["safeCall"].truthy());
                return Values{true};
            });
            Engine::current().runtime().addEventListener("unhandledError", listener_);
        } else {
            previous_ = setUnhandledErrorHandler([this](const std::string& message, const std::string&) {
                messages.push_back(message);
                safeCallFlags.push_back(false);
            });
            replaced_ = true;
        }
    }
    ~ErrorCatcher() {
        if (replaced_) setUnhandledErrorHandler(previous_);
        if (listener_ && Engine::exists()) Engine::current().runtime().removeEventListener("unhandledError", listener_);
    }
    ErrorCatcher(const ErrorCatcher&) = delete;
    ErrorCatcher& operator=(const ErrorCatcher&) = delete;

    std::vector<std::string> messages;
    std::vector<bool> safeCallFlags;

private:
    Function listener_;
    UnhandledErrorHandler previous_;
    bool replaced_ = false;
};

inline EngineOptions kernelEngineOptions() {
    EngineOptions options;
    options.dataDir = qk::test::processTempDir("qk-kernel-tests").string();
    return options;
}

// A headless engine per test, its clock stepped by hand.
class EngineTest : public ::testing::Test {
protected:
    Engine engine{kernelEngineOptions()};
    Loop& loop = engine.loop();
    Runtime& runtime = engine.runtime();

    double now() const { return loop.now(); }
    // Steps 60 fps frames until `ms` more have passed.
    void run(double ms) { loop.runFor(ms); }
};

}  // namespace qk::testing_support
