#pragma once

// A fresh run for the social client's tests: a headless engine over its own data folder, the root
// configuration, a QKFBConfig double, and a fake Facebook plug-in that records each call in a trace
// and answers only when the test says so. `listenToQueue` adds the queue's signals to the trace.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/Engine.hpp"
#include "platform/Json.hpp"
#include "platform/net/Http.hpp"
#include "platform/plugins/Plugins.hpp"
#include "platform/system/Loop.hpp"
#include "qklibrary/QKFB.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKNotification.hpp"
#include "qklibrary/QKRequire.hpp"
#include "support/TempDir.hpp"

namespace qk::testing_support {

inline std::string describe(const Value& v) {
    if (v.isTable()) {
        std::string out;
        if (!json::tryEncode(v, out)) return "<table>";
        return out;
    }
    return v.toString();
}

// The fake plug-in "plugin.facebook.v4".
struct FakeSocialPlugin {
    std::vector<std::string>* trace = nullptr;
    Function listener;
    // nil: no access token.
    Value token;

    void grant(std::initializer_list<Value> permissions) {
        token = Value(Table::make({{"token", "t"}, {"grantedPermissions", Value(Table::list(permissions))}}));
    }

    void answer(const TablePtr& event) {
        Function l = listener;
        ASSERT_TRUE(static_cast<bool>(l)) << "no listener installed";
        l({Value(event)});
    }
    void session(const std::string& phase) { answer(Table::make({{"type", "session"}, {"phase", phase}})); }
    void request(const std::string& response) { answer(Table::make({{"type", "request"}, {"response", response}})); }
    void dialog(const std::string& response) { answer(Table::make({{"type", "dialog"}, {"response", response}})); }

    Value table() {
        auto rec = [this](std::string text) {
            if (trace) trace->push_back(std::move(text));
        };
        return Value(Table::make({
            {"setFBConnectListener", Value(Function::fromVoid([this](const Values& a) {
                 listener = arg(a, 0).isFunction() ? arg(a, 0).asFunction() : Function();
             }))},
            {"login",
             Value(Function::fromVoid([rec](const Values& a) { rec("plugin login " + describe(arg(a, 0))); }))},
            {"logout", Value(Function::fromVoid([rec](const Values&) { rec("plugin logout"); }))},
            {"request", Value(Function::fromVoid([rec](const Values& a) {
                 std::string text = "plugin request " + arg(a, 0).toString();
                 if (!arg(a, 1).isNil()) text += " " + arg(a, 1).toString();
                 if (arg(a, 2).isTable()) text += " " + describe(arg(a, 2));
                 rec(text);
             }))},
            {"showDialog",
             Value(Function::fromVoid([rec](const Values& a) { rec("plugin dialog " + arg(a, 0).toString()); }))},
            {"getCurrentAccessToken", Value(Function([this](const Values&) { return Values{token}; }))},
        }));
    }
};

// The graph API's base address the tests configure; nothing is ever sent to it.
inline constexpr const char* kGraphBase = "https://graph.example.test/";

struct SocialRunOptions {
    bool debug = true;
    bool simulator = false;
    // Registers the fake plug-in; false leaves the desktop's own stand-in.
    bool fakePlugin = true;
};

class SocialTest : public ::testing::Test {
public:  // the case tables' scenarios reach the run through a reference
    explicit SocialTest(SocialRunOptions options = {}) : options_(options) {
        config = Table::make({{"graphBaseAddress", kGraphBase}});
        fresh();
    }
    ~SocialTest() override {
        stopListening();
        engine_.reset();
    }

    static std::filesystem::path dataFolder() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        return qk::test::processTempDir("qk-social-tests") /
               (std::string(info->test_suite_name()) + "." + info->name());
    }

    // A new run over an empty data folder.
    void fresh() {
        stopListening();
        engine_.reset();
        std::filesystem::remove_all(dataFolder());
        fake.token = Value();
        start();
    }
    // Ends the run and starts the next over the same data folder (a restart of the app).
    void restart() {
        stopListening();
        engine_.reset();
        start();
    }

    Engine& engine() { return *engine_; }
    Loop& loop() { return engine_->loop(); }
    void run(double ms) { loop().runFor(ms); }

    // Steps frames until `done` holds, waiting for the HTTP answers it needs (bounded).
    template <class Done>
    bool pump(Done done) {
        for (int i = 0; i < 200 && !done(); ++i) {
            if (engine_->http().pendingCount() > 0)
                static_cast<void>(engine_->http().waitForAnswer(std::chrono::seconds(5)));
            run(17);
        }
        return done();
    }

    void listenToQueue() {
        auto hub = QKNotification::shared();
        for (const char* phase : {"requestBegan", "requestFinished"}) {
            const std::string word = phase == std::string("requestBegan") ? "began " : "finished ";
            for (int type = QKFB::FB_LOGIN; type <= QKFB::FB_SHOW_DIALOG; ++type)
                subscriptions_.push_back(hub->subscribe(
                    path({"QKFB", phase, type}, Value(Function::fromVoid([this, word, type](const Values& a) {
                             EXPECT_EQ(arg(a, 1)["type"], Value(type));
                             trace.push_back(word + std::to_string(type));
                         })))));
        }
    }
    void stopListening() { subscriptions_.clear(); }

    // The listener definition table that puts `listener` at the end of a path of signals.
    static Value path(std::initializer_list<Value> signals, Value listener) {
        std::vector<Value> words(signals);
        for (auto it = words.rbegin(); it != words.rend(); ++it) listener = Value(Table::make({{*it, listener}}));
        return listener;
    }

    // A callback that traces "cb <name> ok|error [response]".
    Value traced(const std::string& name, bool withResponse = false) {
        return Value(Function::fromVoid([this, name, withResponse](const Values& a) {
            const Value& e = arg(a, 0);
            std::string text = "cb " + name + (e.isTable() && e["isError"].truthy() ? " error" : " ok");
            if (withResponse && e.isTable() && !e["response"].isNil()) text += " " + describe(e["response"]);
            trace.push_back(text);
        }));
    }

    std::vector<std::string> trace;
    FakeSocialPlugin fake;
    // The QKFBConfig double, read when the client loads.
    TablePtr config;
    SocialRunOptions options_;

private:
    void start() {
        EngineOptions engineOptions;
        engineOptions.dataDir = dataFolder().string();
        engineOptions.simulator = options_.simulator;
        engine_ = std::make_unique<Engine>(engineOptions);
        QKGlobals::setConfigQK(
            Table::make({{"debug", options_.debug}, {"libPath", "qklibrary."}, {"libConfigPath", "QKConfig."}}));
        QKGlobals::setQKStore(Table::make({{"apple", true}, {"google", false}, {"amazon", false}}));
        configModule_.reset();
        configModule_ = std::make_unique<QKRequire::ScopedModule>("QKConfig.QKFBConfig",
                                                                  [this](const std::string&) { return Value(config); });
        fake.trace = &trace;
        fake.listener = Function();
        if (options_.fakePlugin) engine_->plugins().add(QKFB::kPluginName, fake.table());
    }

    std::unique_ptr<QKRequire::ScopedModule> configModule_;
    std::vector<Subscription> subscriptions_;
    std::unique_ptr<Engine> engine_;
};

}  // namespace qk::testing_support
