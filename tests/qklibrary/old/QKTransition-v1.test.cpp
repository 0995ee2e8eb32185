#include "qklibrary/old/QKTransition-v1.hpp"

#include <gtest/gtest.h>

#include "../FakePlatformTweens.hpp"
#include "../KernelTestSupport.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKTransition.hpp"

namespace qk {
namespace {

using testing_support::FakePlatformTweens;
using testing_support::ScopedFakePlatformTweens;
using FakeTween = FakePlatformTweens::Tween;

// The fake stands for the platform's tweens; the engine (the run) ends before it is taken away, so
// the recorder installed for the run is put back first.
class LegacyTransitionTest : public ::testing::Test {
protected:
    LegacyTransitionTest() {
        QKTransitionV1::defineModule("qklibrary.");
        module = QKRequire::require("qklibrary.QKTransition-v1");
    }
    ScopedFakePlatformTweens platform;
    FakePlatformTweens& fake = *platform.fake;
    std::unique_ptr<Engine> engine = std::make_unique<Engine>(testing_support::kernelEngineOptions());
    Value module;
    TablePtr target = Table::make({{"alpha", 0}});

    std::shared_ptr<FakeTween> last() { return fake.started.back(); }
};

TEST_F(LegacyTransitionTest, LoadingKeepsTheReplacedServiceAndRecordsTweensStartedAnywhere) {
    ASSERT_TRUE(module.isTable());
    EXPECT_TRUE(module["addTransitionControlsToTable"].isFunction());
    EXPECT_TRUE(QKGlobals::get("addTransitionControlsToTable").isFunction());
    TablePtr old = QKGlobals::QKOld();
    for (const char* name : {"transitionTo", "transitionFrom", "transitionDissolve", "transitionCancel"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(old->get(name).isFunction());
    }
    // A tween started through the library's service (as any module or widget does) is tracked.
    Value viaLibrary = QKTransition::to(Value(target), Table::make({{"alpha", 1}}));
    ASSERT_EQ(fake.started.size(), 1u);
    EXPECT_EQ(viaLibrary, Value(last()));
    // The saved operation reaches the replaced service without recording.
    old->get("transitionTo").asFunction()({Value(target), Value(Table::make({{"alpha", 1}}))});
    ASSERT_EQ(fake.started.size(), 2u);
    EXPECT_EQ(QKTransitionV1::tracked()->length(), 1u);

    // A second load within the run installs nothing more.
    EXPECT_EQ(QKRequire::require("qklibrary.QKTransition-v1"), module);
    QKTransition::to(Value(target), Table::make({{"alpha", 1}}));
    EXPECT_EQ(QKTransitionV1::tracked()->length(), 2u);

    // The run's end puts the service back.
    engine.reset();
    QKTransition::to(Value(target), Table::make({{"alpha", 1}}));
    EXPECT_EQ(fake.started.size(), 4u);
}

TEST_F(LegacyTransitionTest, CancelAllReachesTrackedTweensOnly) {
    struct Case {
        const char* label;
        std::function<Value()> start;
        bool cancelled;
    };
    auto params = [] { return Table::make({{"alpha", 1}}); };
    const std::vector<Case> cases = {
        {"to, tracked omitted", [&] { return QKTransitionV1::to(Value(target), params()); }, true},
        {"to, tracked true", [&] { return QKTransitionV1::to(Value(target), params(), Value(true)); }, true},
        {"to, tracked false", [&] { return QKTransitionV1::to(Value(target), params(), Value(false)); }, false},
        {"from, tracked 0", [&] { return QKTransitionV1::from(Value(target), params(), Value(0)); }, false},
        {"from, tracked omitted", [&] { return QKTransitionV1::from(Value(target), params()); }, true},
        {"dissolve, omitted",
         [&] { return QKTransitionV1::dissolve(Value(target), Value(Table::make()), Value(100), Value()); }, true},
        {"dissolve, fifth false",
         [&] {
             return QKTransitionV1::dissolve(Value(target), Value(Table::make()), Value(100), Value(), Value(false));
         },
         false},
    };
    std::vector<Value> handles;
    for (const Case& c : cases) handles.push_back(c.start());
    QKTransitionV1::cancelAll();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].label);
        EXPECT_EQ(handles[i].as<FakeTween>()->cancelled, cases[i].cancelled);
    }
    // The list is not emptied: it still refers to the tracked handles.
    EXPECT_EQ(QKTransitionV1::tracked()->size(), 4u);
}

TEST_F(LegacyTransitionTest, TheTrackedListHoldsHandlesWeakly) {
    QKTransitionV1::to(Value(target), Table::make({{"alpha", 1}}));
    EXPECT_EQ(QKTransitionV1::tracked()->size(), 1u);
    // The fake lets go of a finished tween; nothing else holds it.
    fake.complete(last());
    fake.started.clear();
    EXPECT_EQ(QKTransitionV1::tracked()->size(), 0u);
    QKTransitionV1::cancelAll();
}

TEST_F(LegacyTransitionTest, CancelOfNothingDoesNotReachThePlatform) {
    Value running = QKTransitionV1::to(Value(target), Table::make({{"alpha", 1}}));
    QKTransitionV1::cancel(Value());
    QKTransition::cancel();  // through the library's service: the recorder ignores nil as well
    EXPECT_FALSE(running.as<FakeTween>()->cancelled);
    QKTransitionV1::cancel(running);
    EXPECT_TRUE(running.as<FakeTween>()->cancelled);
}

TEST_F(LegacyTransitionTest, TableSlotsStoreKeysAndHandles) {
    TablePtr object = Table::make();
    module["addTransitionControlsToTable"].asFunction()({Value(object)});
    ASSERT_TRUE(object->get("transitions").isTable());
    EXPECT_EQ(object->get("transitions").asTable()->weakness(), Table::Weakness::Values);
    const Function start = object->get("startTransition").asFunction();
    const Function cancelOne = object->get("cancelTransition").asFunction();

    // A handle alone is appended: index 1 for empty slots.
    Value first = QKTransitionV1::to(Value(target), Table::make({{"alpha", 1}}));
    EXPECT_EQ(arg(start({Value(object), first}), 0), Value(1));

    // A key replaces (and cancels) what it holds and answers the key.
    Value fadeA = QKTransitionV1::to(Value(target), Table::make({{"alpha", 1}}));
    Value fadeB = QKTransitionV1::to(Value(target), Table::make({{"alpha", 0}}));
    EXPECT_EQ(arg(start({Value(object), Value("fade"), fadeA}), 0), Value("fade"));
    EXPECT_EQ(arg(start({Value(object), Value("fade"), fadeB}), 0), Value("fade"));
    EXPECT_TRUE(fadeA.as<FakeTween>()->cancelled);
    EXPECT_FALSE(fadeB.as<FakeTween>()->cancelled);
    EXPECT_EQ(object->get("transitions")["fade"], fadeB);

    // Cancelling a key that holds nothing does nothing; a held one is cancelled and removed.
    cancelOne({Value(object), Value("nothing")});
    cancelOne({Value(object), Value("fade")});
    EXPECT_TRUE(fadeB.as<FakeTween>()->cancelled);
    EXPECT_TRUE(object->get("transitions")["fade"].isNil());

    // cancelAllTransitions cancels what the slots hold; the entries stay.
    object->get("cancelAllTransitions").asFunction()({Value(object)});
    EXPECT_TRUE(first.as<FakeTween>()->cancelled);
    EXPECT_EQ(object->get("transitions")[1], first);
}

TEST_F(LegacyTransitionTest, ATweenInTableSlotsIsAlsoTracked) {
    TablePtr object = Table::make();
    QKTransitionV1::addTransitionControlsToTable(Value(object));
    Value handle = QKTransitionV1::to(Value(target), Table::make({{"alpha", 1}}));
    QKTransitionV1::startTransition(Value(object), Value("move"), handle);
    QKTransitionV1::cancelAll();
    EXPECT_TRUE(handle.as<FakeTween>()->cancelled);
}

}  // namespace
}  // namespace qk
