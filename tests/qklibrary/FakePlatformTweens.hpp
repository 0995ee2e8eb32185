#pragma once

// A stand-in for the platform's property tweens: it records what it is asked, holds the tweens it
// runs until they complete or are cancelled, and lets a test complete them.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Value.hpp"
#include "qklibrary/QKTransition.hpp"

namespace qk::testing_support {

class FakePlatformTweens : public PlatformTweens {
public:
    struct Tween : Object {
        Value target;
        TablePtr params;
        bool from = false;
        Value dissolveIn;  // the object faded in, for a dissolve (`target` is faded out)
        bool paused = false;
        bool cancelled = false;
        bool completed = false;
    };

    Value to(const Value& target, const TablePtr& params) override { return start(target, params, false); }
    Value from(const Value& target, const TablePtr& params) override { return start(target, params, true); }
    Value dissolve(const Value& out, const Value& in, const Value& time, const Value& delay) override {
        Value handle = start(out, Table::make({{"time", time}, {"delay", delay}}), false);
        handle.as<Tween>()->dissolveIn = in;
        return handle;
    }
    void pause(const Value& handle) override {
        if (auto t = handle.as<Tween>()) t->paused = true;
    }
    void resume(const Value& handle) override {
        if (auto t = handle.as<Tween>()) t->paused = false;
    }
    void cancel(const Value& handle) override {
        auto t = handle.as<Tween>();
        if (!t || t->cancelled) return;
        t->cancelled = true;
        release(t);
        Value onCancel = t->params ? t->params->get("onCancel") : Value();
        if (onCancel.isFunction()) onCancel.asFunction()(Values{t->target});
    }
    Value easing(std::string_view name) override {
        auto found = easings.find(std::string(name));
        return found == easings.end() ? Value() : Value(found->second);
    }

    // Runs a tween to its end: its onComplete is called with the target.
    void complete(const std::shared_ptr<Tween>& t) {
        t->completed = true;
        release(t);
        Value onComplete = t->params ? t->params->get("onComplete") : Value();
        if (onComplete.isFunction()) onComplete.asFunction()(Values{t->target});
    }

    std::vector<std::shared_ptr<Tween>> running;
    std::vector<std::shared_ptr<Tween>> started;  // weak-free record of every tween, for assertions
    std::map<std::string, Function> easings{
        {"linear", Function([](const Values&) { return Values{}; })},
        {"outBack", Function([](const Values&) { return Values{}; })},
    };

private:
    Value start(const Value& target, const TablePtr& params, bool from) {
        auto t = std::make_shared<Tween>();
        t->target = target;
        t->params = params;
        t->from = from;
        running.push_back(t);
        started.push_back(t);
        return Value(t);
    }
    void release(const std::shared_ptr<Tween>& t) { std::erase(running, t); }
};

// Installs a fake platform service for the life of the guard.
class ScopedFakePlatformTweens {
public:
    std::shared_ptr<FakePlatformTweens> fake = std::make_shared<FakePlatformTweens>();

private:
    QKTransition::ScopedPlatformTweens installed_{fake};
};

}  // namespace qk::testing_support
