// A bounded fuzz run of the social client's answer readers: damaged graph pages, profiles and
// dialog answers from a fixed seed, each the answer of a current request. Every request ends with
// exactly one callback, the queue is idle afterwards, and no answer makes the client ask for a path
// that names another server.

#include <gtest/gtest.h>

#include <string>

#include "SocialTestSupport.hpp"
#include "qklibrary/QKFB.hpp"
#include "support/FuzzInput.hpp"

namespace qk {
namespace {

class QKFBFuzzTest : public testing_support::SocialTest {};

TEST_F(QKFBFuzzTest, DamagedAnswersEndEveryRequestOnce) {
    const std::string base = testing_support::kGraphBase;
    const std::string seeds[] = {
        R"({"data":[{"id":"1","app":true},{"id":"2"}],"paging":{"next":")" + base + R"(v2.5/me/friends?after=QQ"}})",
        R"({"data":[{"id":"r1","from":{"id":"s"},"data":"{\"a\":1}"}],"paging":{"next":"http://127.0.0.2/x"}})",
        R"({"id":"7","name":"Ada","first_name":"A","age_range":{"min":21}})",
        "fbconnect://success?PostID=123",
        "request=1&to%5B0%5D=2&error_code=4201&success",
    };
    fake.grant({"public_profile", "user_friends", "publish_actions"});
    test::FuzzInput in(0x5eed);
    Value paged = QKFB::makeModule()["processPagedResponse"];
    Value json = QKFB::makeModule()["processJSONResponse"];
    Value dialog = QKFB::makeModule()["processDialogResponse"];
    for (int i = 0; i < 600; ++i) {
        const std::string answer = in.mutate(seeds[in.below(std::size(seeds))]);
        SCOPED_TRACE(answer);
        int callbacks = 0;
        const bool isDialog = in.chance(30);
        Value processor = isDialog ? dialog : (in.chance(50) ? paged : json);
        trace.clear();
        QKFB::queueRequest(
            Value(Table::make({{"type", isDialog ? QKFB::FB_SHOW_DIALOG : QKFB::FB_REQUEST},
                               {"path", "me/friends"},
                               {"action", "feed"},
                               {"cleanbuffer", true},
                               {"processResponse", processor},
                               {"callback", Value(Function::fromVoid([&](const Values&) { ++callbacks; }))}})));
        if (isDialog) fake.dialog(answer);
        else fake.request(answer);
        // A followed page asks again; its next answer ends the walk.
        for (int pages = 0; QKFB::isBusy() && pages < 3; ++pages) fake.request("{}");
        EXPECT_FALSE(QKFB::isBusy());
        EXPECT_EQ(callbacks, 1);
        for (const auto& line : trace) EXPECT_EQ(line.find("http"), std::string::npos) << line;
    }
}

}  // namespace
}  // namespace qk
