#pragma once

// The hit tracker of debug builds: prints one line per call and sends nothing. Texts that should be
// texts print empty when they are not; numbers print in their plain text form. Ids, screen names,
// dispatch periods and sample rates of the wrong type raise qk::Error.

#include <memory>
#include <string>

#include "qklibrary/QKHitTracker.hpp"

namespace qk {

class DummyQKGoogleAnalytics : public HitTracker {
public:
    static constexpr const char* kModuleName = "DummyQKGoogleAnalytics";

    void newTracker(const Value& id) override;
    void setScreenName(const Value& name) override;
    void sendViewHit() override;
    void sendEventHit(const Value& category, const Value& action, const Value& label, const Value& value) override;
    void sendSocialHit(const Value& network, const Value& action, const Value& target) override;
    void sendTimingHit(const Value& category, const Value& interval, const Value& name, const Value& label) override;
    void sendErrorHit(const Value& description) override;
    void dispatchLocalHits() override;
    Value isDryRunEnabled() override;
    void setDryRun(const Value& flag) override;
    void setAppOptOut(const Value& flag) override;
    void setLocalDispatchPeriod(const Value& period) override;
    void setSampleRate(const Value& percentage) override;

    // Registers the module (a table of the operations) under libPath .. "DummyQKGoogleAnalytics".
    static void defineModule(const std::string& libPath);
};

}  // namespace qk
