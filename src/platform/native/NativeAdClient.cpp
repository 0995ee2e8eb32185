/*
 * Keeps a request's parameters in the order they were added and passes a started request to the
 * client in one shared slot, or to a built-in desktop client while that slot is empty. The desktop
 * client ignores the request itself and queues an error answer on the current engine's loop. A
 * scoped guard works on that same slot.
 */
#include "platform/native/NativeAdClient.hpp"

#include "platform/Engine.hpp"
#include "platform/system/Loop.hpp"

namespace qk {

namespace {
std::shared_ptr<NativeAdClient>& installed() {
    static std::shared_ptr<NativeAdClient> slot;
    return slot;
}
}  // namespace

void NativeAdRequest::addParameter(const std::string& name, const std::string& value) {
    // Adding a=1, b=2, a=3 leaves a=3, b=2.
    for (auto& [n, v] : parameters_) {
        if (n == name) {
            v = value;
            return;
        }
    }
    parameters_.emplace_back(name, value);
}

std::optional<std::string> NativeAdRequest::parameter(const std::string& name) const {
    for (const auto& [n, v] : parameters_) {
        if (n == name) return v;
    }
    return std::nullopt;
}

void NativeAdRequest::start(Callback callback) const { NativeAds::client().start(*this, std::move(callback)); }

void DesktopNativeAdClient::start(const NativeAdRequest&, NativeAdRequest::Callback callback) {
    // Calling an empty std::function would throw, so without a callback nothing is queued.
    if (!callback) return;
    // The delayed call holds the callback until the next frame answers it.
    Engine::current().loop().performWithDelayBase(0, Function::fromVoid([callback](const Values&) {
                                                      NativeAdAnswer answer;
                                                      answer.error = kError;
                                                      callback(answer);
                                                  }));
}

namespace NativeAds {

NativeAdClient& client() {
    // The caller gets a plain reference, with no share in the client's ownership.
    if (auto& client = installed()) return *client;
    static DesktopNativeAdClient desktop;
    return desktop;
}

ScopedClient::ScopedClient(std::shared_ptr<NativeAdClient> client) : ScopedSeam(installed(), std::move(client)) {}

}  // namespace NativeAds

}  // namespace qk
