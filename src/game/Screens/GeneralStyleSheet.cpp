/*
 * Assembles the nested table of styles that popups and overlays draw from. build() loads the
 * general sheet once and hands it to small helpers, each of which turns frame names into style
 * tables. Borders are filled before boxes because a box embeds a border. defineModule() registers
 * build() with the module loader, and get() and style() go back through that loader, so they read
 * the loader's sheet while a direct call to build() makes another one.
 */
#include "game/Screens/GeneralStyleSheet.hpp"

#include "game/Screens/TextStyle.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKUtil.hpp"

namespace qk::game::GeneralStyleSheet {
namespace {

// Length taken off each end of a border edge: with 46, a side 300 long leaves 300 - 2 * 46 = 208
// for the edge.
constexpr double kBorderInset1 = 46;
constexpr double kBorderInset2 = 60;
constexpr double kBoxInset = 46;

// Colour channels come in as 0 to 255 and leave as 0 to 1, while alpha is already a fraction:
// rgba(50, 30, 12) gives about {0.196, 0.118, 0.047, 1}.
Value rgba(double r, double g, double b, double a = 1) { return Value(Table::list({r / 255, g / 255, b / 255, a})); }

struct Sheet {
    Value image;  // the loaded image sheet
    Value info;   // its descriptor table
};

Value frame(const Sheet& sheet, const char* name) {
    return Value(Table::make({{"name", name}, {"imageSheet", sheet.image}, {"sheetInfo", sheet.info}}));
}

// Unlike frame(), this stores the path and module name of its sheet, not loaded handles, so the
// helper loads nothing itself.
Value gameOverFrame(const char* name) {
    return Value(Table::make({{"name", name}, {"imageSheet", kGameOverSheetImage}, {"sheetInfo", kGameOverSheetInfo}}));
}

// Edges stretched to their side less the inset at each end; corners as they are.
Value border(const Sheet& sheet, double inset) {
    // `horizontal` picks the pair of inset keys: true sets insetLeft and insetRight, false sets
    // insetTop and insetBottom.
    auto edge = [&](const char* name, bool horizontal) {
        return Value(Table::make({{"image", frame(sheet, name)},
                                  {"scaled", true},
                                  {horizontal ? "insetLeft" : "insetTop", inset},
                                  {horizontal ? "insetRight" : "insetBottom", inset},
                                  {"tileOffsetX", -1},
                                  {"tileOffsetY", -1}}));
    };
    auto corner = [&](const char* name) { return Value(Table::make({{"image", frame(sheet, name)}})); };
    return Value(Table::make({{"topBorder", edge("box_border_top", true)},
                              {"rightBorder", edge("box_border_right", false)},
                              {"bottomBorder", edge("box_border_bottom", true)},
                              {"leftBorder", edge("box_border_left", false)},
                              {"topLeftCorner", corner("box_corner_topleft")},
                              {"topRightCorner", corner("box_corner_topright")},
                              {"bottomRightCorner", corner("box_corner_botright")},
                              {"bottomLeftCorner", corner("box_corner_botleft")}}));
}

// `textStyle` may be nil when the text styles could not be had; it is passed on as it is.
Value holder(const char* frameName, const Value& textStyle) {
    return Value(Table::make({{"image", gameOverFrame(frameName)},
                              {"text", textStyle},
                              {"textWidth", 36},
                              {"textHeight", 38},
                              {"xOffset", 0},
                              {"yOffset", 0},
                              {"align", "center"}}));
}

// One row of the button list in build(); `yOffset` is read only when `hasOffsets` is true.
struct ButtonEntry {
    const char* id;
    const char* rest;
    const char* pressed;
    double fontSize;
    Value restColor, pressedColor;
    bool hasOffsets;
    double yOffset;  // before the platform offset
};

Value button(const Sheet& sheet, const ButtonEntry& e, double offset) {
    auto t = Table::make({{"defaultImage", e.rest},
                          {"overImage", e.pressed},
                          {"imageSheet", sheet.image},
                          {"sheetInfo", sheet.info},
                          {"font", TextStyle::kFont},
                          {"fontSize", e.fontSize},
                          {"labelColor", Value(Table::make({{"default", e.restColor}, {"over", e.pressedColor}}))}});
    // Without offsets both keys stay absent instead of being set to 0, so a reader can tell the
    // two cases apart.
    if (e.hasOffsets) {
        t->set("labelXOffset", 0);
        // With a yOffset of -9 the label sits at -9 + 3 = -6 on iOS and Android and at -9
        // elsewhere.
        t->set("labelYOffset", e.yOffset + offset);
    }
    return Value(t);
}

}  // namespace

double platformSpecificOffset() {
    const QKGlobals::PlatformFlags p = QKGlobals::platform();
    return p.ios || p.android ? 3 : 0;
}

TablePtr build() {
    const TablePtr text = TextStyle::text();
    // A missing text table yields nil styles here instead of a null dereference, so the rest of
    // the sheet can still be built.
    auto textStyle = [&](const Value& key) { return text ? text->get(key) : Value(); };

    const double offset = platformSpecificOffset();
    // The global and the button labels below use this same number, so they agree within one build.
    QKGlobals::set(kOffsetGlobal, offset);

    // Loaded once and shared by the borders, the buttons and the tiled background.
    const auto [image, info] = QKUtil::newImageSheet(Value(kGeneralSheetImage), Value(kGeneralSheetInfo));
    const Sheet general{Value(image), Value(info)};
    const QKGlobals::ScreenMetrics screen = QKGlobals::screenMetrics();

    // Styles without a name are keyed by whole numbers from 1, as in style("box", 1).
    auto borders = Table::make();
    borders->set(1, border(general, kBorderInset1));
    borders->set(2, border(general, kBorderInset2));

    auto boxes = Table::make();
    // Reads border 1 back from the table, so `borders` has to be filled before this point.
    boxes->set(1,
               Value(Table::make(
                   {{"color", rgba(50, 30, 12)},
                    {"border", borders->get(1)},
                    {"inset",
                     Value(Table::make(
                         {{"left", kBoxInset}, {"top", kBoxInset}, {"right", kBoxInset}, {"bottom", kBoxInset}}))}})));

    auto holders = Table::make();
    holders->set(1, holder("holder_best", textStyle(3)));
    holders->set(2, holder("holder_newbest", textStyle(4)));

    auto backgrounds = Table::make();
    backgrounds->set(1, Value(Table::make({{"tiled", true},
                                           {"image", frame(general, "bg")},
                                           {"tileOffsetX", 0},
                                           {"tileOffsetY", 0},
                                           {"width", screen.screenWidth},
                                           {"height", screen.screenHeight}})));
    // These channels are written directly in the 0 to 1 range, not through rgba(): black at 78
    // percent opacity.
    backgrounds->set(2, Value(Table::make({{"color", Value(Table::list({0, 0, 0, 0.78}))},
                                           {"width", screen.screenWidth},
                                           {"height", screen.screenHeight}})));

    // The text browns are slightly transparent; the close button repeats the same browns at full
    // alpha.
    const Value brown = rgba(55, 20, 10, 0.85), brownPressed = rgba(150, 90, 75, 0.85);
    const Value white = rgba(255, 255, 255), light = rgba(204, 204, 204);
    // Both toggle rows name the same frame and colour for rest and pressed, so a press does not
    // change their look.
    const ButtonEntry entries[] = {
        {"default", "bt_style1_notpressed", "bt_style1_pressed", 15, brown, brownPressed, true, -9},
        {"alternative", "bt_style2_notpressed", "bt_style2_pressed", 15, brown, brownPressed, true, -9},
        {"close", "bt_close_notpressed", "bt_close_pressed", 15, rgba(55, 20, 10), rgba(150, 90, 75), false, 0},
        {"Facebook", "bt_login_notpressed", "bt_login_pressed", 15, white, light, true, -2},
        {"toggle_left", "bt_toggle_left", "bt_toggle_left", 13, white, white, true, -4},
        {"toggle_right", "bt_toggle_right", "bt_toggle_right", 13, white, white, true, -4},
        // Label-less: laid over a card-back image or a table icon.
        {"cardback", "bt_cardback_notpressed", "bt_cardback_pressed", 15, white, white, false, 0},
        {"table", "bt_table_notpressed", "bt_table_pressed", 15, white, white, false, 0},
    };
    auto buttons = Table::make();
    // The id becomes the key, so two rows with the same id would leave only the later one.
    for (const ButtonEntry& e : entries) buttons->set(e.id, button(general, e, offset));

    auto tutorial = Table::make();
    for (const char* name : {"tutorial_1", "tutorial_2", "tutorial_3"}) {
        // Appending keeps the order of the names, so index 1 is "tutorial_1". The sheet is named
        // by its path, as in gameOverFrame().
        tutorial->append(Value(
            Table::make({{"name", name}, {"imageSheet", kTutorialSheetImage}, {"sheetInfo", kTutorialSheetInfo}})));
    }

    return Table::make({{"holder", Value(holders)},
                        {"button", Value(buttons)},
                        {"background", Value(backgrounds)},
                        {"box", Value(boxes)},
                        {"border", Value(borders)},
                        {"tutorial", Value(tutorial)}});
}

TablePtr get() {
    const Value sheet = QKRequire::globalRequire(kModuleName);
    // Gives null when the module answers anything but a table, so callers need to test the result.
    return sheet.isTable() ? sheet.asTable() : nullptr;
}

TablePtr style(const char* kind, const Value& id) {
    const TablePtr sheet = get();
    // A null sheet becomes a nil style, so a caller has one null result to test whether the sheet
    // or the style is absent.
    const Value s = sheet ? sheet->get(kind)[id] : Value();
    return s.isTable() ? s.asTable() : nullptr;
}

void defineModule() {
    QKRequire::define(kModuleName, [](const std::string&) { return Value(build()); });
}

}  // namespace qk::game::GeneralStyleSheet
