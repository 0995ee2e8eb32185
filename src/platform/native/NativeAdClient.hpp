#pragma once

// The native-ad request client: a request is made, given its parameters (name, value; sent with it)
// and started with a callback, which later receives the answer: an error text when the request
// failed, else the list of ads, each delivered only once its images are in the caches directory.
//
// The client that serves the started requests is the one installed for the run: a test installs a
// fake through `ScopedClient`; otherwise the desktop's own runs. This desktop has no native-ad
// network, so the desktop client answers every started request with an error, on the next frame of
// the current engine's loop (never inside `start`).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ScopedSeam.hpp"
#include "platform/Value.hpp"

namespace qk {

// One delivered ad.
class DeliveredNativeAd : public Object {
public:
    std::string typeName() const override { return "NativeAd"; }

    // The file name of the downloaded icon in the caches directory.
    std::string icon;
    // The ad's fields (`title`, `description`, `store_rating`, ...).
    TablePtr data = Table::make();
    // Opens the ad's target outside the app.
    std::function<void()> open;
    // Reports to the network that the ad was shown.
    std::function<void()> confirmImpression;
};
using DeliveredNativeAdPtr = std::shared_ptr<DeliveredNativeAd>;

struct NativeAdAnswer {
    std::optional<std::string> error;
    std::vector<DeliveredNativeAdPtr> ads;
};

class NativeAdRequest {
public:
    using Callback = std::function<void(const NativeAdAnswer&)>;
    using Parameters = std::vector<std::pair<std::string, std::string>>;

    // `endpoint`: the network's address the request goes to.
    explicit NativeAdRequest(std::string endpoint = {}) : endpoint_(std::move(endpoint)) {}

    // A later value of a name replaces the earlier one, keeping its place.
    void addParameter(const std::string& name, const std::string& value);
    const Parameters& parameters() const { return parameters_; }
    std::optional<std::string> parameter(const std::string& name) const;
    const std::string& endpoint() const { return endpoint_; }

    // Hands the request to the run's client; `callback` is called once, later. The client holds the
    // callback (and whatever it holds) until it has answered.
    void start(Callback callback) const;

private:
    std::string endpoint_;
    Parameters parameters_;
};

class NativeAdClient {
public:
    virtual ~NativeAdClient() = default;
    virtual void start(const NativeAdRequest& request, NativeAdRequest::Callback callback) = 0;
};

// The desktop's client: no network to ask.
class DesktopNativeAdClient : public NativeAdClient {
public:
    static constexpr const char* kError = "no native-ad network on this desktop";
    void start(const NativeAdRequest& request, NativeAdRequest::Callback callback) override;
};

namespace NativeAds {

// The client serving started requests: the installed one, else the desktop's.
NativeAdClient& client();

// Installs a client for the life of the guard (for tests); guards nest.
class ScopedClient : public ScopedSeam<std::shared_ptr<NativeAdClient>> {
public:
    explicit ScopedClient(std::shared_ptr<NativeAdClient> client);
};

}  // namespace NativeAds

}  // namespace qk
