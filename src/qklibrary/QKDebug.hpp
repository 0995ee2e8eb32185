#pragma once

// Developer tools of debug builds: a one-line overlay at the top-left corner (build name, texture
// and program memory, frame rate), debug keys that switch the wireframe and physics draw modes,
// simulate a system navigation bar eating 30 units of the screen and toggle a position gizmo. In
// release builds (the kernel's debug flag off) `setEnabled` does nothing.
//
// Three taps on the line within a second of each other hide it or bring it back (it takes touches
// while hidden).

#include <array>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Subscription.hpp"
#include "platform/Value.hpp"
#include "platform/display/DisplayObject.hpp"
#include "platform/display/Shapes.hpp"
#include "platform/display/TextObject.hpp"
#include "qklibrary/QKPositionGizmo.hpp"

namespace qk::QKDebug {

inline constexpr const char* kModuleName = "QKDebug";
inline constexpr const char* kDevelopmentModule = "DebugTools.Setup";
inline constexpr double kFakeBarThickness = 30;
inline constexpr int kTapsToToggle = 3;
inline constexpr double kTapWindowMs = 1000;

struct DisplayConfig {
    bool showMemoryUsage = true;
    bool showFrameTimeAsFPS = true;
    int maxSavedTimes = 60;
    int updateInterval = 10;
    double fontSize = 8;
    bool textualDisplay = true;  // false on Windows Phone
};

struct KeyMapping {
    std::string wireframe = "v";
    std::string physicsHybrid = "n";
    std::string fakeNavigationBar = "m";
    std::string positionGizmo = "p";
};

// The overlay line: a group at (screenLeft, screenTop) with its background, texts and frame-rate
// squares.
class DisplayLine {
public:
    DisplayLine(const DisplayConfig& config, int frameRate);

    // Each time in milliseconds; as frames per second (the whole part of 1000 / time, time at least
    // 1 ms) or as they are, "%.02d/%.02d/%.02d fps" (or "ms"); graphically as three squares whose hue
    // runs from green at the configured frame rate to red at 0.
    void updateFramerateDisplay(double current, double slowest, double average);
    // "T: %.02f MiB"; a value equal to the last shown does nothing.
    void updateTextureMemoryDisplay(double mebibytes);
    // "L: %.02f KiB".
    void updateQuillMemoryDisplay(double kibibytes);
    // Lays the visible children after the background out in a row, 5 units apart, and fits the
    // background under them.
    void reposition();

    const GroupPtr& group() const { return group_; }
    std::string textureText() const { return texture_->text(); }
    std::string memoryText() const { return memory_->text(); }
    std::string fpsText() const { return fps_->text(); }
    const std::array<std::shared_ptr<Rect>, 3>& squares() const { return squares_; }
    double backgroundWidth() const { return background_->width(); }

    int touchCount = 0;
    double lastTouch = 0;

private:
    DisplayConfig config_;
    int frameRate_;
    GroupPtr group_;
    std::shared_ptr<Rect> background_;
    std::shared_ptr<TextObject> texture_;
    std::shared_ptr<TextObject> memory_;
    std::shared_ptr<TextObject> fps_;
    GroupPtr squaresGroup_;
    std::array<std::shared_ptr<Rect>, 3> squares_;
    std::optional<double> lastTexture_;
};

// The standard HSV to RGB conversion, every part in 0..1.
Color hsv(double hue, double saturation, double value);

void setDisplayConfig(const Value& settings);
void setKeyMapping(const Value& mapping);
void setEnabled(bool enabled);
void showFPS(const Value& settings);
void addDebugToggles(const Value& mapping);
void toggleFakeNavigationBar();
void togglePositionGizmo();
void enablePositionGizmo();
void disablePositionGizmo();
void setGizmoTarget(const DisplayObjectPtr& target, const DisplayObjectPtr& relative);

bool isEnabled();
DisplayLine* currentDisplayLine();
const std::shared_ptr<QKPositionGizmo::Gizmo>& gizmo();
bool isFakeNavigationBarOn();

// The frame listener's and key listener's work, for the loop and for tests.
void enterFrame();
// True when the key was one of the debug keys.
bool key(const TablePtr& event);

Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::QKDebug
