/*
 * Checks the lookups of an event's listeners on a display object. Function and table listeners are
 * told apart, so the lookups have to consult both kinds. The last test reaches one of these
 * lookups through the global that loading the module sets.
 */
#include "qklibrary/QKObjectListeners.hpp"

#include <gtest/gtest.h>

#include "KernelTestSupport.hpp"
#include "platform/display/Display.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk {
namespace {

using testing_support::EngineTest;

class ObjectListenersTest : public EngineTest {
protected:
    std::shared_ptr<Rect> object = display::newRect(0, 0, 10, 10);
    Function function = Function::fromValue([](const Values&) { return Value(false); });
    TablePtr table = Table::make();
};

TEST_F(ObjectListenersTest, FunctionsAndTablesAreFoundEachAmongTheirOwnKind) {
    EXPECT_FALSE(QKObjectListeners::hasListenerForEvent(*object, "touch"));
    object->addEventListener("touch", table);
    EXPECT_TRUE(QKObjectListeners::hasListenerForEvent(*object, "touch")) << "a table alone counts";
    object->addEventListener("touch", function);
    EXPECT_TRUE(QKObjectListeners::isListenerOnObject(*object, "touch", Value(function)));
    EXPECT_TRUE(QKObjectListeners::isListenerOnObject(*object, "touch", Value(table)));
    EXPECT_FALSE(QKObjectListeners::isListenerOnObject(*object, "tap", Value(table)));
    // Tables are matched by identity: another empty table is not the one that was added.
    EXPECT_FALSE(QKObjectListeners::isListenerOnObject(*object, "touch", Value(Table::make())));
    // The table was added before the function and still comes second, so the order goes by kind
    // and not by the time of adding.
    const TablePtr all = QKObjectListeners::getListenersForEvent(*object, "touch");
    ASSERT_EQ(all->length(), 2u);
    EXPECT_EQ(all->get(1), Value(function)) << "functions first";
    EXPECT_EQ(all->get(2), Value(table));
}

TEST_F(ObjectListenersTest, LoadingTheModuleMakesItsFunctionsGlobal) {
    QKObjectListeners::defineModule("qklibrary.");
    // The require runs the module, and the global is looked up only after it.
    QKRequire::globalRequire("qklibrary.QKObjectListeners");
    const Value has = QKGlobals::get("hasListenerForEvent");
    ASSERT_TRUE(has.isFunction());
    object->addEventListener("tap", function);
    EXPECT_EQ(arg(has.asFunction().call(object, "tap"), 0), Value(true));
}

}  // namespace
}  // namespace qk
