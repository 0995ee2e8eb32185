#pragma once

// One source of remote configuration for QKTagsManager: Firebase remote config ("firebase"), the tag
// manager container ("gtm"), or the defaults shipped with the app ("default").

#include <functional>
#include <string>

#include "platform/Value.hpp"

namespace qk {

class RemoteConfigBackend {
public:
    using FetchCallback = std::function<void(bool success)>;

    virtual ~RemoteConfigBackend() = default;

    virtual std::string name() const = 0;
    // Prepares the backend when the remote configuration loads.
    virtual void initGTM() {}
    // Whether it holds configuration data; a backend without is skipped when values are read.
    virtual bool hasLoadedData() const = 0;
    // Starts a download and calls back once with the success flag (possibly inside the call).
    virtual void fetch(FetchCallback callback) = 0;
    // Activates what was fetched: a result table {hadData, hasDeltaness, valuesChanged}, false or nil.
    virtual Value apply() = 0;
    virtual Value getString(const std::string& key) = 0;
    virtual Value getBoolean(const std::string& key) = 0;
    virtual Value getNumber(const std::string& key) = 0;
    // A table, or nil.
    virtual Value getTable(const std::string& key) = 0;
    // Sends a data-layer value.
    virtual void pushValue(const std::string& key, const Value& value) = 0;
};

}  // namespace qk
