#pragma once

// The hit tracker of release builds. On the Microsoft store it is the Windows Phone bridge tracker
// (QKGAWrapper). Elsewhere it wraps the maker's native Google Analytics plug-in "QKNGoogleAnalytics":
// when the plug-in registry has it, every operation passes its arguments to the plug-in's operation
// of the same name (an operation the plug-in lacks does nothing); when it has not, "Vantor
// Enterprise: QKNGoogleAnalytics missing." is printed once, when the tracker is made, and every
// operation does nothing.

#include <memory>
#include <string>

#include "qklibrary/QKHitTracker.hpp"

namespace qk {

class QKGoogleAnalytics : public HitTracker {
public:
    static constexpr const char* kModuleName = "QKGoogleAnalytics";
    static constexpr const char* kNativeModuleName = "QKNGoogleAnalytics";

    // The tracker of this build: the bridge tracker on the Microsoft store, else the native wrapper.
    static std::shared_ptr<HitTracker> make();

    QKGoogleAnalytics();
    bool hasNativeModule() const { return !plugin_.isNil(); }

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
    // Passed to the plug-in's `setSessionTimeout` when it has one.
    void setSessionTimeout(const Value& timeout) override;

    // Registers the module (the tracker of this build as a table) under libPath .. "QKGoogleAnalytics".
    static void defineModule(const std::string& libPath);

private:
    Values call(const char* operation, const Values& args);
    Value plugin_;
};

}  // namespace qk
