#pragma once

// A text (with an optional shadow text behind it) that floats up, grows and fades out once: `play`
// starts one 500 ms "inQuad" tween to 20 units above where it stands, scale 1.2 and alpha 0; at its
// end, and on `stop`, the stored callback runs once. The label is a group anchored at its centre that
// carries the tween slots of the library's tween engine.
//
// Options of `new`, with defaults: `label` "", `defaultStyle` 1 (text style of the text),
// `shadowStyle` (none), `shadowOffset` {x -1, y 1}, `x` centerX, `y` centerY. The texts are made by
// `newText` of the style factory; its style errors are raised.

#include <memory>
#include <string>

#include "platform/Value.hpp"
#include "platform/display/DisplayObject.hpp"

namespace qk {

class QKAnimatedLabel;
using QKAnimatedLabelPtr = std::shared_ptr<QKAnimatedLabel>;

class QKAnimatedLabel : public Group {
public:
    static constexpr const char* kModuleName = "QKAnimatedLabel";

    static QKAnimatedLabelPtr new_(const TablePtr& options);

    std::string typeName() const override { return "GroupObject"; }
    const DisplayObjectPtr& text() const { return text_; }
    // Null without a shadow style.
    const DisplayObjectPtr& shadow() const { return shadow_; }

    void play(const Function& callback = Function());
    void pause();
    void resume();
    void stop();
    // Runs the stored callback, if any, and forgets it.
    void onCompleteAnimation();

private:
    DisplayObjectPtr text_;
    DisplayObjectPtr shadow_;
    Function callback_;
};

namespace QKAnimatedLabelModule {
Value makeModule();
void defineModule(const std::string& libPath);
}  // namespace QKAnimatedLabelModule

}  // namespace qk
