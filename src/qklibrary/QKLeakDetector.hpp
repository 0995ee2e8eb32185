#pragma once

// A leak detector: every `delay` ms (500 by default) it lists the tracked objects that are still
// alive. Objects are tracked weakly, so one that nothing else holds is gone from the next listing
// (a value goes when its last holder goes; there is no collection to run). Each listing prints
// "= QKLeakDetector START = : ", the objects (through the `print` option, by default printed),
// "Quill objects tracked:" with their count and "= QKLeakDetector  END  = : ", the first and the last
// with the detector and the wall-clock time. It runs on the keyed timer "kLeakDetector" of the
// detector. Registered under libPath .. "QKLeakDetector" (`new`); nothing in the app loads it.

#include <memory>
#include <string>

#include "platform/Value.hpp"

namespace qk {

class QKLeakDetector : public Object {
public:
    static constexpr const char* kTimerKey = "kLeakDetector";
    static constexpr double kDefaultDelay = 500;

    static std::shared_ptr<QKLeakDetector> new_();
    std::string typeName() const override { return "QKLeakDetector"; }

    // Options {delay, print}; nothing while started.
    void start(const TablePtr& options = nullptr);
    void stop();
    bool started() const { return started_; }
    void track(const Value& object);
    void untrack(const Value& object);
    // A new empty set.
    void untrackAll();
    // The set, with weak keys.
    const TablePtr& tracker() const { return tracker_; }
    // One listing, as the timer makes it.
    void list();

private:
    QKLeakDetector() = default;
    TablePtr tracker_;
    bool started_ = false;
    Function print_;
};

using QKLeakDetectorPtr = std::shared_ptr<QKLeakDetector>;

namespace QKLeakDetectorModule {
inline constexpr const char* kModuleName = "QKLeakDetector";
Value makeModule();
void defineModule(const std::string& libPath);
}  // namespace QKLeakDetectorModule

}  // namespace qk
