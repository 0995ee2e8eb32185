// Fuzz drivers for the readers of outside text in the platform services: app links that open the
// app (their payload and its signature), push texts, and the service's answers. A bounded number of
// generated inputs; each must be read without a crash, and a damaged signed payload must never
// pass its check.

#include <gtest/gtest.h>

#include "platform/Json.hpp"
#include "platform/net/Url.hpp"
#include "qklibrary/PlatformServicesTestSupport.hpp"
#include "qklibrary/QKDataAuth.hpp"
#include "qklibrary/QKGeolocation.hpp"
#include "qklibrary/QKNotificationAnalytics.hpp"
#include "qklibrary/QKPush.hpp"
#include "qklibrary/QKURLSchemeHandler.hpp"
#include "support/FuzzInput.hpp"

namespace qk {
namespace {

using testing_support::PlatformServicesTest;

class AppLinksFuzz : public PlatformServicesTest {};

TEST_F(AppLinksFuzz, DamagedLinksAndTextsAreReadSafelyAndNeverVerify) {
    const TablePtr signedPayload = QKDataAuth::secureData(
        Value(Table::make({{"appName", "Solitaire"}, {"coins", 250}, {"list", Value(Table::list({1, 2}))}})));
    const std::string text = json::encode(Value(signedPayload));
    const std::string link = QKURLSchemeHandler::buildURL("freecell", Value(signedPayload));
    defineModule("QKConfig.QKPushConfig", Value(Table::make({{"linkBaseURL", "http://vant.or/"}})));
    test::FuzzInput input(20261229);
    for (int i = 0; i < 400; ++i) {
        const std::string damaged = input.mutate(text);
        const auto decoded = json::decode(damaged);
        if (decoded && damaged != text) {
            // A payload that still decodes verifies only if it is the same table (a change of
            // spacing, say); any other change fails.
            const bool same = deepEqual(*decoded, *json::decode(text));
            EXPECT_EQ(QKDataAuth::authenticateData(*decoded).first, same) << damaged;
        }
        const std::string damagedLink = input.mutate(link);
        static_cast<void>(QKURLSchemeHandler::decodePayload(damagedLink));
        static_cast<void>(QKNotificationAnalytics::senderOf(damagedLink));
        static_cast<void>(QKPush::linkOf(input.mutate("See http://deals.example/x then try Pro Mode now!")));
        QKGeolocation::answered(false, input.mutate(R"({"country": "ES", "city": "Madrid"})"));
    }
}

}  // namespace
}  // namespace qk
