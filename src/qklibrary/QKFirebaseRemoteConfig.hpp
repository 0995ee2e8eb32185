#pragma once

// The remote-configuration backend "firebase" (builds with the feature "firebase" only), over the
// plug-in "plugin.firebase_remote_config". A missing plug-in gives the printing substitute: it has no
// data and its fetch answers false after 0 ms. Data-layer values become Firebase user properties.

#include <string>

#include "qklibrary/QKRemoteConfigBackend.hpp"

namespace qk {

class QKFirebaseRemoteConfig : public RemoteConfigBackend {
public:
    static constexpr const char* kModuleName = "QKFirebaseRemoteConfig";
    static constexpr const char* kName = "firebase";
    static constexpr const char* kPluginName = "plugin.firebase_remote_config";

    // Loads the plug-in (and QKFirebaseAnalytics, through which values are pushed).
    QKFirebaseRemoteConfig();
    bool isSubstitute() const { return substitute_; }

    std::string name() const override { return kName; }
    void initGTM() override;
    bool hasLoadedData() const override { return hasData_; }
    void fetch(FetchCallback callback) override;
    // {hadData, hasDeltaness = false}; false without the plug-in.
    Value apply() override;
    Value getString(const std::string& key) override;
    Value getBoolean(const std::string& key) override;
    Value getNumber(const std::string& key) override;
    Value getTable(const std::string& key) override;
    void pushValue(const std::string& key, const Value& value) override;

private:
    Value callPlugin(const char* operation, const Values& args);

    Value plugin_;
    bool substitute_ = true;
    bool hasData_ = false;
};

}  // namespace qk
