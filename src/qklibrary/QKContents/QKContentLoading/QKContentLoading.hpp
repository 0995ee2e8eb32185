#pragma once

// The loading content: shown while the app starts and while a push with loading waits. It shows the
// app's launch image (picked by platform, orientation and screen size), swallows every touch, can
// carry a caller's extra content and a loading object, and with a loading time finishes itself after
// that time and calls its callback.
//
// Parameters of `new_` (all optional): `loadingTime` 5000 ms (false: never), `callback`,
// `disableBackground`, `customBackgroundBuilder`, `extraContentBuilder`, `loadingBuilder` (an empty
// group by default), `loadingX` (`centerX`), `loadingY` (`centerY` + 100) and `dontLoadExtraContent`
// (the caller then calls `loadExtraContent`).
//
// Its operations are also dynamic fields (`loadExtraContent`, `finish`, `deactivate` and the
// game-object ones), called with the content first, as the start-up calls them.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Value.hpp"
#include "platform/display/DisplayObject.hpp"

namespace qk {

class QKContentStack;

class QKContentLoading : public Group {
public:
    static std::shared_ptr<QKContentLoading> new_(const std::shared_ptr<QKContentStack>& stack, const TablePtr& params);
    // The module table {new}.
    static Value module();
    // The content's style sheet: it names the sprite sheet of the loading frames, `imageSheet` (under
    // the library folder) and `sheetInfo` (under the library path). The content itself draws nothing
    // from it.
    static TablePtr stylesheet();
    // Registers libPath .. "QKContents.QKContentLoading." .. "QKContentLoading" (which loads the style
    // sheet with it) and .. "QKContentLoadingStylesheet"; names already defined keep their definition.
    static void defineModules(const std::string& libPath);

    std::string typeName() const override { return "QKContentLoading"; }

    std::optional<double> loadingTime() const { return loadingTime_; }
    bool active() const { return active_; }
    // Builds the extra content and the loading object, once; with `yield` it yields the running
    // coroutine once in between (it must then run inside a task).
    void loadExtraContent(bool yield);
    void finish(const std::shared_ptr<QKContentStack>& stack);
    void deactivate() { active_ = false; }

    // The launch images tried for the current platform flags and screen, with their size in content
    // units and rotation.
    struct LaunchImage {
        std::string file;
        double width, height, rotation;
    };
    static std::vector<LaunchImage> launchImages();

    Value getProperty(std::string_view name) const override;

private:
    QKContentLoading() = default;
    void adopt(const DisplayObjectPtr& object);
    static DisplayObjectPtr launchImage();

    std::optional<double> loadingTime_;
    Value callback_;
    bool active_ = false;
    bool extraLoaded_ = false;
    Value extraContentBuilder_;
    Value loadingObjectBuilder_;
    double loadingX_ = 0, loadingY_ = 0;
};

}  // namespace qk
