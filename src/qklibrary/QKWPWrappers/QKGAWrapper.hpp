#pragma once

// The hit tracker on the Microsoft store: the Windows Phone host's analytics client, reached through
// host events named "WP8Analytics-call" plus the operation ({name, ...arguments} on the global
// dispatcher, which the host answers). `newTracker` starts the client with the id as tracking id,
// the app name and version of the build settings and the host's anonymous id (`getAnonId` of
// SystemInfoWrapper) as client id.
//
// `setSampleRate` (p) draws whether this device collects (a uniform number in [0, 1) at most
// p / 100) and keeps the draw in "CurrentSampleRate.json" of the documents directory as
// {rate, collecting}, drawing again only when the rate changes. Until a draw exists the device
// collects. While the draw says collecting, screen names, event, social and timing hits reach the
// host; error hits always do; the other operations do nothing.

#include <string>

#include "qklibrary/QKHitTracker.hpp"

namespace qk {

class QKGAWrapper : public HitTracker {
public:
    static constexpr const char* kModuleName = "QKWPWrappers.QKGAWrapper";
    static constexpr const char* kSampleRateFileName = "CurrentSampleRate.json";
    static constexpr const char* kHostCallPrefix = "WP8Analytics-call";

    QKGAWrapper();
    bool isCollecting() const { return collecting_; }

    void newTracker(const Value& id) override;
    void setScreenName(const Value& name) override;
    void sendViewHit() override {}
    void sendEventHit(const Value& category, const Value& action, const Value& label, const Value& value) override;
    void sendSocialHit(const Value& network, const Value& action, const Value& target) override;
    void sendTimingHit(const Value& category, const Value& interval, const Value& name, const Value& label) override;
    void sendErrorHit(const Value& description) override;
    void dispatchLocalHits() override {}
    Value isDryRunEnabled() override { return {}; }
    void setDryRun(const Value&) override {}
    void setAppOptOut(const Value&) override {}
    void setLocalDispatchPeriod(const Value&) override {}
    void setSampleRate(const Value& percentage) override;

    static void defineModule(const std::string& libPath);

private:
    void host(const std::string& operation, std::initializer_list<std::pair<Value, Value>> fields);
    bool collecting_ = true;
};

}  // namespace qk
