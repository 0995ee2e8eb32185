#pragma once

// The screen metrics: where the visible part of the letterboxed screen lies, in content units, kept
// as globals (QKGlobals::screenMetrics) and recomputed on every "resize" event, after which the
// shared hub hears the signal path {"QKScreenDimensionsChanged"}.
//
// Every module reads the display through this module's view: its content size is the visible size
// (`screenWidth` x `screenHeight`), and the platform's own display stays reachable as
// `platformDisplay` (the debug overlay reads it).

#include <optional>
#include <string>

#include "qklibrary/QKGlobals.hpp"

namespace qk {
class Screen;
}

namespace qk::QKScreenDimensions {

inline constexpr const char* kScreenDimensionsChanged = "QKScreenDimensionsChanged";

// What the metrics are computed from: the platform display and the device model.
struct ScreenFacts {
    double contentWidth = 320;
    double contentHeight = 480;
    double contentCenterX = 160;
    double contentCenterY = 240;
    double screenOriginX = 0;
    double screenOriginY = 0;
    std::string model;
};

// The metrics of a display. The fixed zero is the top-left corner of a 320 x 480 area centred on the
// centre, 480 x 320 when the visible height is less than the width; on the model "Kindle Fire" the
// bottom and the height are 10 less and the centre 5 higher, leaving room for the system bar.
QKGlobals::ScreenMetrics compute(const ScreenFacts& facts);

// Facts of the running engine's screen and device.
ScreenFacts currentFacts();

// Once per run: computes the globals, starts listening to "resize" (and to "applicationResume" for
// the immersive mode) and applies the immersive mode.
void load();
bool isLoaded();

// What a resize does: recomputes the globals, applies the immersive mode, then signals
// {"QKScreenDimensionsChanged"} on the shared hub.
void onResize();

// The display view: the visible size in place of the content size.
double contentWidth();
double contentHeight();
Screen& platformDisplay();

// The Android system-UI visibility last asked for ("immersiveSticky" when the Google store build
// forces immersive mode). A desktop has no such setting; the request is kept so that it can be read.
std::optional<std::string> androidSystemUiVisibility();

}  // namespace qk::QKScreenDimensions
