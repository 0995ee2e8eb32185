#pragma once

// A fresh run for the older social clients' tests: the social run of SocialTestSupport.hpp (engine,
// root configuration, QKFBConfig double, fake "plugin.facebook.v4") plus a fake of the older facebook
// library ("facebook") that records each call in the same trace and answers only when the test says
// so, to the listener of the last login (as the library does).

#include <string>
#include <vector>

#include "../SocialTestSupport.hpp"
#include "platform/Log.hpp"
#include "qklibrary/old/QKFBLegacy.hpp"

namespace qk::testing_support {

struct FakeOldLibrary {
    std::vector<std::string>* trace = nullptr;
    std::vector<Function> listeners;

    void answer(const TablePtr& event, std::size_t listener = SIZE_MAX) {
        ASSERT_FALSE(listeners.empty()) << "no login installed a listener";
        Function l = listener == SIZE_MAX ? listeners.back() : listeners.at(listener);
        l({Value(event)});
    }
    void session(const std::string& phase, const std::string& token = "") {
        TablePtr e = Table::make({{"type", "session"}, {"phase", phase}});
        if (!token.empty()) e->set("token", token);
        answer(e);
    }
    void request(const std::string& response) { answer(Table::make({{"type", "request"}, {"response", response}})); }
    void dialog(const std::string& response) { answer(Table::make({{"type", "dialog"}, {"response", response}})); }
    void error(const std::string& kind, const std::string& response) {
        answer(Table::make({{"type", kind}, {"isError", true}, {"response", response}}));
    }

    Value table() {
        auto rec = [this](std::string text) {
            if (trace) trace->push_back(std::move(text));
        };
        return Value(Table::make({
            {"login", Value(Function::fromVoid([this, rec](const Values& a) {
                 if (arg(a, 1).isFunction()) listeners.push_back(arg(a, 1).asFunction());
                 rec("library login " + arg(a, 0).toString() + " " + describe(arg(a, 2)));
             }))},
            {"logout", Value(Function::fromVoid([rec](const Values&) { rec("library logout"); }))},
            {"request", Value(Function::fromVoid([rec](const Values& a) {
                 std::string text = "library request " + arg(a, 0).toString();
                 if (!arg(a, 1).isNil()) text += " " + arg(a, 1).toString();
                 if (arg(a, 2).isTable()) text += " " + describe(arg(a, 2));
                 rec(text);
             }))},
            {"showDialog",
             Value(Function::fromVoid([rec](const Values& a) { rec("library dialog " + arg(a, 0).toString()); }))},
        }));
    }
};

class LegacySocialTest : public SocialTest {
public:
    explicit LegacySocialTest(SocialRunOptions options = {}) : SocialTest(options) {
        config->set("appId", "app");
        install();
    }
    // A new run over an empty data folder, with a new fake library.
    void freshRun() {
        fresh();
        install();
    }
    void restartRun() {
        restart();
        install();
    }

    // The first generation prints every request, event and result: the run keeps them to itself.
    ScopedLogCapture console;
    FakeOldLibrary library;
    // False leaves the desktop's own stand-in of the library.
    bool fakeLibrary = true;

private:
    void install() {
        library.trace = &trace;
        library.listeners.clear();
        if (fakeLibrary) engine().plugins().add(QKFBLegacy::kLibraryName, library.table());
    }
};

}  // namespace qk::testing_support
