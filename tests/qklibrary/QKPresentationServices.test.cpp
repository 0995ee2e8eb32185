/*
 * Checks that the library's modules resolve by their full names after one defineModules call, and
 * that addStyleConstructors fills a plain table with callable constructors.
 */
#include "qklibrary/QKPresentationServices.hpp"

#include <gtest/gtest.h>

#include "KernelTestSupport.hpp"
#include "qklibrary/QKModules.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk {
namespace {

using testing_support::EngineTest;

class PresentationServicesTest : public EngineTest {};

TEST_F(PresentationServicesTest, EveryModuleIsFoundByItsNameAndTheStyleTableGainsItsConstructors) {
    // The prefix passed here is joined directly to each module name, so it has to end with its
    // dot: "qklibrary." plus "QKAlert" gives "qklibrary.QKAlert".
    QKModules::defineModules("qklibrary.");
    for (const char* name : {"widgetLibrary.widget", "widgetLibrary.widget_button", "QKStateButton",
                             "QKActivityIndicator", "QKAlert", "QKPopUp", "QKAnimatedLabel", "QKRadioButtons"}) {
        EXPECT_TRUE(QKRequire::require(std::string("qklibrary.") + name).isTable()) << name;
    }
    // An empty table goes in, so a function found under a name below was put there by the call.
    auto module = Table::make();
    QKPresentationServices::addStyleConstructors(module);
    for (const char* name : {"getButtonParamsForStyle", "newButton", "newStateButton", "newBorder", "newBox",
                             "newHeader", "newHolder", "newPageMarker", "newScrollView"}) {
        EXPECT_TRUE(module->get(name).isFunction()) << name;
    }
}

}  // namespace
}  // namespace qk
