#pragma once

// A row (or column) of two-state tab buttons over a content area. Pressing an unselected tab plays
// its sound and asks the owner's `contentCallback` (tab index) for that tab's content; when content
// comes back the tab becomes the only selected one and the content replaces the shown one (which is
// destroyed). A callback that answers nothing changes nothing.
//
// Options of `new` (defaults filled in place, nested tables key by key):
//   buttonViewParams {x 0, y 0, orientation "horizontal", zIndex 2, backgroundImage (optional)},
//   contentViewParams {x 0, y 0, zIndex 1, backgroundImage (optional)}, initialContentIndex 1,
//   buttons {} (each {label, defaultStyle, selectedStyle, sound, defaultParams, selectedParams}),
//   buttonOffset {x 0, y 0}, contentCallback, callbacks {onInsert, onRemove}, ignoreReferencePoint.
// Tab i is a state button of the style factory anchored at its top-left corner: state false
// (unselected) with `defaultStyle` and the release action, state true (selected) with
// `selectedStyle`; `defaultParams` and `selectedParams` add only the options the tab view does not
// set. Tabs are laid out from (0, 0): each next one is `buttonOffset` further on plus the previous
// tab's content width ("horizontal") or height ("vertical"); another orientation adds the offset
// only. The content area is inserted at its `zIndex` first, then the button area at its own.
//
// `onRemove` (tab view, content) runs before the old content goes, `onInsert` (tab view, content)
// after the new one is in. Inserted content is anchored at its top-left corner and placed at (0, 0)
// of `contentView` unless `ignoreReferencePoint` is set. The tab view owns its tabs, the shown
// content and the callbacks; the release actions hold the tab view weakly.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Value.hpp"
#include "platform/display/DisplayObject.hpp"
#include "qklibrary/QKStateButton.hpp"

namespace qk {

class QKTabView;
using QKTabViewPtr = std::shared_ptr<QKTabView>;

class QKTabView : public Group {
public:
    static constexpr const char* kModuleName = "QKTabView";

    static QKTabViewPtr new_(const TablePtr& options);

    std::string typeName() const override { return "GroupObject"; }

    // Nothing without a content callback; otherwise selects the tab and shows the content the
    // callback answers for it, or changes nothing when it answers none.
    void setContentIndex(int index);
    void selectButton(int index) { deselectAllButtons(index); }
    // The tab at `index` is brought to the front and selected, every other one unselected; without an
    // index every tab is unselected. The content stays.
    void deselectAllButtons(std::optional<int> index = std::nullopt);
    void insertTabViewContent(const DisplayObjectPtr& content);
    void removeTabViewContent();
    const DisplayObjectPtr& getContent() const { return content_; }

    const GroupPtr& contentView() const { return contentView_; }
    const GroupPtr& buttonView() const { return buttonView_; }
    const std::vector<QKStateButtonPtr>& buttons() const { return buttons_; }
    // The selected tab (from 1), 0 when none is.
    int selectedIndex() const;

    // The fields `callbacks`, `contentView` (with its field `content`), `buttonView`, `buttons`,
    // `ignoreReferencePoint` and the operations, called as tabView:operation(...).
    Value getProperty(std::string_view name) const override;

private:
    TablePtr callbacks_;
    Function contentCallback_;
    bool ignoreReferencePoint_ = false;
    GroupPtr contentView_, buttonView_;
    std::vector<QKStateButtonPtr> buttons_;
    DisplayObjectPtr content_;
};

namespace QKTabViewModule {
Value makeModule();
void defineModule(const std::string& libPath);
}  // namespace QKTabViewModule

}  // namespace qk
