#pragma once

// The backends of cloud save, one chosen by store when cloud save starts: iCloud ("icloud", the
// maker's plug-in "plugin.qknicloud") for the Apple store, the saved games of Google Play Games
// Services ("googleplaygameservices_savedgames", the platform's game-network library) for the
// Google store, and in the desktop simulator, whatever the store, a file in the caches directory
// ("dummy", "DummyCloudSave.sav", answering 1000 ms after a load).
//
// What passes is the archive's bytes: `save` hands them over, `load` calls back once with
// {success, data} holding the bytes saved last. The callback is held by whoever answers (the plug-in,
// the library's listener, the simulator's timer), so a caller that keeps nothing still hears.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/Value.hpp"

namespace qk {

class CloudSaveBackend {
public:
    struct Loaded {
        bool success = false;
        std::optional<std::string> data;
    };
    using LoadCallback = std::function<void(const Loaded&)>;

    virtual ~CloudSaveBackend() = default;
    virtual std::string name() const = 0;
    virtual void save(const std::string& data) = 0;
    virtual void load(LoadCallback callback) = 0;
    // Whether the build can use the backend at all.
    virtual bool isAvailableForThisPlatform() = 0;
    // Whether it can be used now.
    virtual bool isAvailable() = 0;
    // The backend's text for a key of QKCloudSave's `Strings`, or nothing.
    virtual std::optional<std::string> getStringFor(const std::string& key) = 0;
};

namespace CloudSaveBackends {

inline constexpr const char* kICloudPlugin = "plugin.qknicloud";
// The platform's game-network library, by its name in the plug-in registry.
inline constexpr const char* kGameNetworkLibrary = "gameNetwork";
inline constexpr const char* kDummyFileName = "DummyCloudSave.sav";
inline constexpr double kDummyAnswerDelayMs = 1000;

std::shared_ptr<CloudSaveBackend> makeICloud();
std::shared_ptr<CloudSaveBackend> makeGoogleGameNetwork();
std::shared_ptr<CloudSaveBackend> makeDummy();

// The backend of this build: the simulator's in the desktop simulator, else by store; null for the
// other stores.
std::shared_ptr<CloudSaveBackend> forThisBuild();

}  // namespace CloudSaveBackends
}  // namespace qk
