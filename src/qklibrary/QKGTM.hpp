#pragma once

// The remote-configuration backend "gtm": a tag manager container through the maker's native plug-in
// "QKNTagsManager". Without the plug-in (printed once when the backend is made) it has no data, its
// getters answer nothing and it pushes nothing, while `fetch` and `apply` still answer. The
// container id per store comes from QKTagsManagerConfig (`appleId`, `googleId`, `amazonId`).

#include <string>

#include "qklibrary/QKRemoteConfigBackend.hpp"

namespace qk {

class QKGTM : public RemoteConfigBackend {
public:
    static constexpr const char* kModuleName = "QKGTM";
    static constexpr const char* kName = "gtm";
    static constexpr const char* kNativeModuleName = "QKNTagsManager";

    // `config` is QKTagsManagerConfig (may be null).
    explicit QKGTM(TablePtr config);

    std::string name() const override { return kName; }
    void initGTM() override;
    bool hasLoadedData() const override { return hasData_; }
    // Answers true after 0 ms: the container refreshes on its own.
    void fetch(FetchCallback callback) override;
    Value apply() override;
    Value getString(const std::string& key) override;
    Value getBoolean(const std::string& key) override;
    Value getNumber(const std::string& key) override;
    // The plug-in's JSON text decoded; decoded tables are remembered while something holds them.
    Value getTable(const std::string& key) override;
    // Raises "Trying to push an invalid value type to GTM" for a value that is no text, number or nil.
    void pushValue(const std::string& key, const Value& value) override;

private:
    Value callPlugin(const char* operation, const Values& args);

    TablePtr config_;
    Value plugin_;
    bool hasData_ = false;
    TablePtr tableCache_;
};

}  // namespace qk
