#pragma once

// The ready-made widget toolkit's common services and its button entry.
//
// Themes. The toolkit has one current theme per run (per engine; a theme set in one run does not
// reach the next, which starts with the default): a name and a table of entries by widget kind
// ("button", ...). The default theme, "widget_theme_default", has an empty button entry: no sheet,
// no frames, no size, so a button draws only what its options describe. A theme's button entry may
// carry `sheet` (the file of the theme's image sheet), `data` (that sheet's frame data: a table
// {sheet = {frames, ...}, frameIndex = {name -> index}}, or one with a `getSheet` function answering
// the sheet options), frame names under the button's frame option names (`defaultFrame`,
// `topLeftFrame`, ...), `width`, `height`, `font`, `fontSize`, `labelColor` and `alphaFade`. The
// theme named "widget_theme_ios7" is the seven-style theme.
//
// The button entry. `newButton` (options) checks that the current theme has a button entry and hands
// the options with that entry to the button builder that the library registered; without one it
// raises. The widget it answers is a `WidgetGroup`: made from left, top, id, base directory and the
// widget type, placed by the position rule and finalised (`finalizeWidget`) when it is removed.
//
// Position rule: with both `x` and `y` the widget's centre goes to (x, y); otherwise its top-left
// corner goes to (left, top). Widget groups are anchored at the centre of their children, so
// setting x and y afterwards also places the centre.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/Value.hpp"
#include "platform/display/DisplayObject.hpp"
#include "platform/display/ImageSheet.hpp"
#include "platform/system/Files.hpp"

namespace qk::widget {

inline constexpr const char* kDefaultTheme = "widget_theme_default";
inline constexpr const char* kSevenStyleTheme = "widget_theme_ios7";

// --- Themes ---

// The theme and the button entry below are the running engine's; each raises qk::Error without one.

// Sets the current theme: its name and its entries by widget kind (null: no entries at all).
void setTheme(const std::string& name, const TablePtr& entries);
const std::string& themeName();
// The current theme's entry of a widget kind, or null.
TablePtr themeEntry(const std::string& widgetKind);
bool isSevenStyleTheme();

struct ToolkitState;

// Sets a theme for the life of the guard, then puts back the one it found (in the run it was made in,
// when that run is still going).
class ScopedTheme {
public:
    ScopedTheme(const std::string& name, const TablePtr& entries);
    ~ScopedTheme();
    ScopedTheme(const ScopedTheme&) = delete;
    ScopedTheme& operator=(const ScopedTheme&) = delete;

private:
    std::weak_ptr<ToolkitState> toolkit_;
    std::string name_;
    TablePtr entries_;
};

// Raises "ERROR: widget.<widgetName>: the current theme <name> has no <kind> entry" when the theme
// entry is missing.
void checkOptions(const TablePtr& options, const TablePtr& themeEntry, const std::string& widgetName,
                  const std::string& kind);

// The index of a theme frame name in the theme's frame data; nothing for a name that is not a
// string or that the data lacks (or without data).
std::optional<int> themeFrameIndex(const TablePtr& themeEntry, const Value& frameName);
// The image sheet of the theme's `sheet` file and `data`; null without either or when the image
// cannot be loaded.
ImageSheetPtr themeSheet(const TablePtr& themeEntry);

// --- Widget groups ---

struct WidgetGroupParams {
    double left = 0;
    double top = 0;
    std::string id;
    BaseDirectory baseDir = BaseDirectory::Resource;
    std::string widgetType;
};

// The group every widget is: anchored at the centre of its children, carrying its id, base
// directory and type. Removing it finishes its subtree and then calls `finalizeWidget`.
class WidgetGroup : public Group {
public:
    explicit WidgetGroup(WidgetGroupParams params);
    std::string typeName() const override { return "GroupObject"; }

    const std::string& id() const { return params_.id; }
    BaseDirectory baseDir() const { return params_.baseDir; }
    const std::string& widgetType() const { return params_.widgetType; }
    double left() const { return params_.left; }
    double top() const { return params_.top; }

    // Adds `id` and `_widgetType` to the group's properties.
    Value getProperty(std::string_view name) const override;

protected:
    virtual void finalizeWidget() {}
    void finalizeTree() override;

private:
    WidgetGroupParams params_;
};

// Places the widget by the position rule: x and y both given put its centre there, else its top-left
// corner goes to (left, top).
void applyPosition(WidgetGroup& widget, std::optional<double> x, std::optional<double> y);

// Whether a content point lies within the object's content bounds (edges included).
bool withinBounds(const DisplayObject& object, Point content);

// --- The button entry ---

using ButtonBuilder = std::function<DisplayObjectPtr(const TablePtr& options, const TablePtr& themeEntry)>;
// The library registers its button widget here, once per run: the builder goes with the engine.
void setButtonBuilder(ButtonBuilder builder);
bool hasButtonBuilder();
// Installs a builder for the life of the guard (null: none), then puts back the one it found (in the
// run it was made in, when that run is still going).
class ScopedButtonBuilder {
public:
    explicit ScopedButtonBuilder(ButtonBuilder builder);
    ~ScopedButtonBuilder();
    ScopedButtonBuilder(const ScopedButtonBuilder&) = delete;
    ScopedButtonBuilder& operator=(const ScopedButtonBuilder&) = delete;

private:
    std::weak_ptr<ToolkitState> toolkit_;
    ButtonBuilder previous_;
};
// `newButton` (options) of the toolkit: the registered builder with the options (a new table when
// null) and the current theme's button entry.
DisplayObjectPtr newButton(const TablePtr& options);

// The toolkit's table: `newButton`, `newScrollView`, `setTheme` (name, entries), `getTheme`.
TablePtr makeToolkitTable();

}  // namespace qk::widget
