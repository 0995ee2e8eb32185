/*
 * Checks how a native ad request collects its parameters and which client answers it.
 * NativeAdRequest::start hands the request to the client that is current at that moment: the
 * desktop one by default, or one put in place by a ScopedClient guard. The desktop client answers
 * from the engine's loop, so its tests need an Engine and a loop step before any answer arrives.
 */
#include "platform/native/NativeAdClient.hpp"

#include <gtest/gtest.h>

#include "platform/Engine.hpp"
#include "platform/system/Loop.hpp"
#include "support/TempDir.hpp"

namespace qk {
namespace {

class RecordingClient : public NativeAdClient {
public:
    // Calls back before start returns, with an empty answer, so tests using this client need no
    // loop step.
    void start(const NativeAdRequest& request, NativeAdRequest::Callback callback) override {
        endpoints.push_back(request.endpoint());
        callback(NativeAdAnswer{});
    }
    std::vector<std::string> endpoints;
};

EngineOptions engineOptions() {
    EngineOptions options;
    options.dataDir = qk::test::processTempDir("qk-native-ad-client-tests").string();
    return options;
}

TEST(NativeAdRequest, ALaterValueOfANameReplacesTheEarlierInItsPlace) {
    NativeAdRequest request("https://ads.example/native");
    request.addParameter("app_token", "a");
    request.addParameter("banner_size", "600x314");
    request.addParameter("app_token", "b");
    // Setting app_token again changes its value to "b" but keeps it in front of banner_size, so
    // the order is that of first use.
    EXPECT_EQ(request.parameters(), (NativeAdRequest::Parameters{{"app_token", "b"}, {"banner_size", "600x314"}}));
    EXPECT_EQ(request.parameter("banner_size"), std::optional<std::string>("600x314"));
    EXPECT_EQ(request.parameter("icon_size"), std::nullopt);
    EXPECT_EQ(request.endpoint(), "https://ads.example/native");
}

TEST(NativeAdClient, TheDesktopAnswersEveryRequestWithAnErrorOnTheNextFrame) {
    Engine engine(engineOptions());
    std::vector<NativeAdAnswer> answers;
    NativeAdRequest request;
    request.start([&](const NativeAdAnswer& answer) { answers.push_back(answer); });
    // The same request object may be started again while its first answer is pending; each start
    // gets its own answer, and one step delivers both.
    request.start([&](const NativeAdAnswer& answer) { answers.push_back(answer); });
    EXPECT_TRUE(answers.empty()) << "never inside start";
    engine.loop().step();
    ASSERT_EQ(answers.size(), 2u);
    for (const auto& answer : answers) {
        EXPECT_EQ(answer.error, std::optional<std::string>(DesktopNativeAdClient::kError));
        EXPECT_TRUE(answer.ads.empty());
    }
}

TEST(NativeAdClient, AnInstalledClientServesUntilItsGuardGoes) {
    Engine engine(engineOptions());
    auto outer = std::make_shared<RecordingClient>();
    auto inner = std::make_shared<RecordingClient>();
    int answered = 0;
    {
        NativeAds::ScopedClient first(outer);
        {
            // Guards nest: this one covers the outer client until its block ends, and then the
            // outer client serves again.
            NativeAds::ScopedClient second(inner);
            NativeAdRequest("inner").start([&](const NativeAdAnswer&) { ++answered; });
        }
        NativeAdRequest("outer").start([&](const NativeAdAnswer&) { ++answered; });
    }
    EXPECT_EQ(inner->endpoints, std::vector<std::string>{"inner"});
    EXPECT_EQ(outer->endpoints, std::vector<std::string>{"outer"});
    EXPECT_EQ(answered, 2);
    // With both guards gone the desktop client is current again, so nothing leaks into later
    // tests.
    EXPECT_NE(dynamic_cast<DesktopNativeAdClient*>(&NativeAds::client()), nullptr);
}

}  // namespace
}  // namespace qk
