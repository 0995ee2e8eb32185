#pragma once

// Screen metrics for tests that place things on the screen: a visible screen of exactly w x h from
// the content origin, whatever window the test engine has.

#include "qklibrary/QKGlobals.hpp"

namespace qk::testing_support {

inline void setExactScreen(double w = 320, double h = 480) {
    QKGlobals::ScreenMetrics m;
    m.centerX = w / 2, m.centerY = h / 2, m.screenWidth = w, m.screenHeight = h;
    m.screenLeft = 0, m.screenTop = 0, m.screenRight = w, m.screenBottom = h;
    QKGlobals::setScreenMetrics(m);
}

}  // namespace qk::testing_support
