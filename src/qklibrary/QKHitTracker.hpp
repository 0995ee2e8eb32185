#pragma once

// The hit tracker the analytics facade sends its hits to: QKGoogleAnalytics (the native Google
// Analytics plug-in, or the Windows Phone bridge on the Microsoft store) or, in debug builds, the
// printing DummyQKGoogleAnalytics. Arguments are the dynamic values the callers give; each tracker
// checks what it needs.

#include <string>

#include "platform/Value.hpp"

namespace qk {

class HitTracker {
public:
    virtual ~HitTracker() = default;

    virtual void newTracker(const Value& id) = 0;
    virtual void setScreenName(const Value& name) = 0;
    virtual void sendViewHit() = 0;
    virtual void sendEventHit(const Value& category, const Value& action, const Value& label, const Value& value) = 0;
    virtual void sendSocialHit(const Value& network, const Value& action, const Value& target) = 0;
    virtual void sendTimingHit(const Value& category, const Value& interval, const Value& name, const Value& label) = 0;
    virtual void sendErrorHit(const Value& description) = 0;
    virtual void dispatchLocalHits() = 0;
    virtual Value isDryRunEnabled() = 0;
    virtual void setDryRun(const Value& flag) = 0;
    virtual void setAppOptOut(const Value& flag) = 0;
    virtual void setLocalDispatchPeriod(const Value& period) = 0;
    virtual void setSampleRate(const Value& percentage) = 0;
    // Only the native wrapper has it; the others ignore it.
    virtual void setSessionTimeout(const Value& timeout) {}
};

// The tracker's operations as a module table (called with a dot).
TablePtr hitTrackerTable(const std::shared_ptr<HitTracker>& tracker);

}  // namespace qk
