#pragma once

// The style factory's composite constructors: borders of up to eight pieces, boxes (a background
// inside the box's insets under a border), header bars with a title, holders (an image holding a
// text), rows of page markers and the widget toolkit's scroll view. Each reads its own kind of style
// ("border", "box", "header", "holder", "pageMarker", "scrollView"), fills its defaults into the
// caller's options in place and builds on the image and text constructors. Nested style references
// (a box's background and border, the text styles of headers and holders) are resolved in the
// default sheet.
//
// Borders: a group centred on its position, first an invisible rectangle of the full size, then the
// pieces top, bottom, left, right, top-left, top-right, bottom-right, bottom-left. An edge is as long
// as its piece's `width` (top, bottom) or `height` (left, right), else the border's side less the
// piece's insets; an edge that is not longer than 0 is left out. An image that cannot be made raises
// "ERROR : QKStyle : newBorder - cant find border image" plus a line feed and the cause.
//
// Boxes: the inner size is the box's size less its style's `inset` {left, top, right, bottom}; the
// background (a background style or a rectangle of the style's `color`) fills it, centred on the
// area inside the insets, and the border covers the full size: a box of 250 x 153 with an inset of
// 46 on every side has a fill of 158 x 61.

#include <memory>
#include <string>
#include <vector>

#include "platform/Value.hpp"
#include "platform/display/DisplayObject.hpp"
#include "platform/widget/ScrollView.hpp"

namespace qk {

class StyledBox;
class StyledHeader;
class StyledHolder;
class PageMarker;
namespace QKStyle {
std::shared_ptr<StyledBox> newBox(const TablePtr& options);
std::shared_ptr<StyledHeader> newHeader(const TablePtr& options);
std::shared_ptr<StyledHolder> newHolder(const TablePtr& options);
std::shared_ptr<PageMarker> newPageMarker(const TablePtr& options);
}  // namespace QKStyle

class StyledBorder : public Group {
public:
    std::string typeName() const override { return "GroupObject"; }
    // The pieces by their style names ("topBorder", "topLeftCorner", ...) that were made.
    DisplayObjectPtr piece(const std::string& name) const;

private:
    friend struct BorderBuilder;
    std::vector<std::pair<std::string, DisplayObjectPtr>> pieces_;
};
using StyledBorderPtr = std::shared_ptr<StyledBorder>;

class StyledBox : public Group {
    friend std::shared_ptr<StyledBox> QKStyle::newBox(const TablePtr&);

public:
    std::string typeName() const override { return "GroupObject"; }
    // Null when the style has neither a background nor a colour.
    const DisplayObjectPtr& background() const { return background_; }
    // Null when the style has no border.
    const StyledBorderPtr& border() const { return border_; }
    Value getProperty(std::string_view name) const override;

private:
    DisplayObjectPtr background_;
    StyledBorderPtr border_;
};
using StyledBoxPtr = std::shared_ptr<StyledBox>;

class StyledHeader : public Group {
    friend std::shared_ptr<StyledHeader> QKStyle::newHeader(const TablePtr&);

public:
    std::string typeName() const override { return "GroupObject"; }
    const DisplayObjectPtr& label() const { return label_; }
    void setText(const std::string& text);
    Value getProperty(std::string_view name) const override;

private:
    DisplayObjectPtr label_;
};
using StyledHeaderPtr = std::shared_ptr<StyledHeader>;

class StyledHolder : public Group {
    friend std::shared_ptr<StyledHolder> QKStyle::newHolder(const TablePtr&);

public:
    std::string typeName() const override { return "GroupObject"; }
    const DisplayObjectPtr& background() const { return background_; }
    const DisplayObjectPtr& label() const { return label_; }
    // Sets the label's text keeping its anchor point where it was.
    void setValue(const std::string& text);
    Value getProperty(std::string_view name) const override;

private:
    DisplayObjectPtr background_;
    DisplayObjectPtr label_;
};
using StyledHolderPtr = std::shared_ptr<StyledHolder>;

class PageMarker : public Group {
    friend std::shared_ptr<PageMarker> QKStyle::newPageMarker(const TablePtr&);

public:
    std::string typeName() const override { return "GroupObject"; }
    const std::vector<DisplayObjectPtr>& markers() const { return markers_; }
    const DisplayObjectPtr& currentMarker() const { return currentMarker_; }
    // Moves the current marker onto that page's marker; a page out of range does nothing.
    void setIndex(int page);
    Value getProperty(std::string_view name) const override;

private:
    std::vector<DisplayObjectPtr> markers_;
    DisplayObjectPtr currentMarker_;
};
using PageMarkerPtr = std::shared_ptr<PageMarker>;

namespace QKStyle {

StyledBorderPtr newBorder(const TablePtr& options);
StyledBoxPtr newBox(const TablePtr& options);
StyledHeaderPtr newHeader(const TablePtr& options);
StyledHolderPtr newHolder(const TablePtr& options);
PageMarkerPtr newPageMarker(const TablePtr& options);
std::shared_ptr<ScrollView> newScrollView(const TablePtr& options);

// Adds `newBorder`, `newBox`, `newHeader`, `newHolder`, `newPageMarker` and `newScrollView` to a
// module table.
void addPanelConstructors(const TablePtr& module);

}  // namespace QKStyle
}  // namespace qk
