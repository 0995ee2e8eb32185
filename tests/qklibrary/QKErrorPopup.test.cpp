/*
 * Checks that showing an error prints one line and opens one native alert with a title, a text and
 * a single button, and that without a native interface just the line remains.
 */
#include "qklibrary/QKErrorPopup.hpp"

#include <gtest/gtest.h>

#include "KernelTestSupport.hpp"
#include "platform/Log.hpp"
#include "platform/native/Native.hpp"

namespace qk {
namespace {

using testing_support::EngineTest;

class ErrorPopupTest : public EngineTest {};

TEST_F(ErrorPopupTest, PrintsTheErrorAndOpensAnIndependentAlertForEach) {
    Native& native = engine.native();
    // The capture has to exist before the table below, because building its rows already shows the
    // errors.
    ScopedLogCapture log;
    struct Case {
        AlertPtr alert;
        const char* title;
        const char* line;
        const char* text;
    };
    // The percent signs must come out unchanged: caller's text is not a format string.
    const Case cases[] = {
        {QKErrorPopup::showRecoverableError("it broke", "at x"), "Recoverable error",
         "QK - Recoverable error: it broke at x", "it broke\n\nat x"},
        {QKErrorPopup::showSeriousError("worse", "at y"), "Serious error", "QK - Serious error: worse at y",
         "worse\n\nat y"},
        {QKErrorPopup::showNamedError("100%s sure", "%d", "Custom"), "Custom", "QK - Custom: 100%s sure %d",
         "100%s sure\n\n%d"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.alert);
        EXPECT_EQ(c.alert->title(), c.title);
        EXPECT_EQ(c.alert->message(), c.text);
        EXPECT_EQ(c.alert->buttons(), (std::vector<std::string>{"Ok!"}));
        EXPECT_TRUE(log.contains(c.line)) << c.line;
    }
    // The alerts stand side by side; a later one does not replace an earlier one.
    EXPECT_EQ(native.alerts().openAlerts().size(), 3u);

    // Without a native user interface only the line is printed.
    Native::setCurrent(nullptr);
    EXPECT_FALSE(QKErrorPopup::showSeriousError("headless", "-"));
    // Puts the engine's instance back, since the pointer is shared beyond this test.
    Native::setCurrent(&native);
    EXPECT_TRUE(log.contains("QK - Serious error: headless -"));
}

}  // namespace
}  // namespace qk
