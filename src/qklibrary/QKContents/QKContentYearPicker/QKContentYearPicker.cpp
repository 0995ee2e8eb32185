/*
 * Builds a modal box that asks for a birth year and returns the answer through a callback. `new_`
 * settles the parameters and the style sheet first, then adds the parts to the display tree from
 * back to front and has `buildWheel` turn the entries of `yearList` into a scrolling column. The
 * stack's hooks drive the rest: `onStart` shows the box and guards the back key, `onStop` undoes
 * both and halts the wheel. The focused entry is kept by the wheel's snap controller alone, so the
 * arrows, `getYear` and `confirm` ask it afresh on each press. Both `finish` and `onStop` go
 * through `deactivate`, which therefore has to bear being called twice.
 */
#include "qklibrary/QKContents/QKContentYearPicker/QKContentYearPicker.hpp"

#include "platform/Engine.hpp"
#include "platform/Error.hpp"
#include "platform/OptionReader.hpp"
#include "platform/display/Images.hpp"
#include "platform/system/WallClock.hpp"
#include "qklibrary/QKBackKeyListeners.hpp"
#include "qklibrary/QKBitmapText.hpp"
#include "qklibrary/QKContentStack.hpp"
#include "qklibrary/QKContents/QKBoxContent.hpp"
#include "qklibrary/QKGameObject.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKI18n.hpp"
#include "qklibrary/QKLegalLinks.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKStyle.hpp"
#include "qklibrary/QKStylePanels.hpp"
#include "qklibrary/QKTouchLocker.hpp"
#include "qklibrary/QKWidget/Core/ButtonOld.hpp"
#include "qklibrary/QKWidget/ScrollPages/Controllers/LineMosaicSnapScroll.hpp"
#include "qklibrary/QKWidget/ScrollPages/Models/LineMosaic.hpp"
#include "qklibrary/QKWidget/ScrollPages/ScrollPages.hpp"

namespace qk {
namespace {

constexpr const char* kFolder = "QKContents.QKContentYearPicker.";
constexpr const char* kWhere = "QKContentYearPicker";
constexpr int kYearsShown = 100;
constexpr double kSubTitleMargin = 16;

using QKBoxContent::colour;

using QKBoxContent::position;

// Being `[[noreturn]]`, it lets callers read their optional straight after the check without a
// return of their own.
[[noreturn]] void badTargetAge(const Value& given) {
    throw Error(std::string(kWhere) + ": `targetAge` must be a whole number from 0 to " + std::to_string(kYearsShown) +
                ", got " + given.toString());
}

// Nil means the parameter was left out and gives 15. Anything else has to be readable as a number
// and be exactly whole, so 15.5 is refused rather than rounded. The lower bound is tested here,
// apart from the upper one handed to `asWhole`.
int targetAgeOf(const Value& given) {
    if (given.isNil()) return QKContentYearPicker::kDefaultTargetAge;
    const std::optional<double> n = numberIn(given);
    if (!n) badTargetAge(given);
    const std::optional<int> whole = asWhole(*n, Whole::Exact, kYearsShown);
    if (!whole || *whole < 0) badTargetAge(given);
    return *whole;
}

// Null stands for an image the style sheet doesn't describe. The callers skip null, so a sheet can
// leave out an image without an error.
DisplayObjectPtr imageOf(const Value& description) {
    return description.isTable() ? QKStyle::newImageObject(description) : nullptr;
}

}  // namespace

// Builds a fresh table on each call and reads the screen size at that moment, so the background's
// width and height are those of the screen when the sheet was made, not when the box is shown.
TablePtr QKContentYearPicker::stylesheet() {
    const auto m = QKGlobals::screenMetrics();
    // The text and button styles below name this font, so it is loaded before they are handed out.
    // The result is dropped: a failed load is not reported here.
    static_cast<void>(QKBitmapText::loadFont("QKkomikatitle", QKGlobals::libAssetsFolder() + "Fonts/"));
    // Images and the mask are addressed by file path, with slashes, while the sheet descriptions
    // are addressed by module path, with dots. Moving the assets means changing both strings.
    const std::string folder = QKGlobals::libFolder() + "QKAssets/QKContentYearPicker/";
    const std::string info = QKGlobals::libPath() + "QKAssets.QKContentYearPicker.";
    const std::string sheet = folder + "QKContentYearPicker-sheet.png";
    const std::string sheetInfo = info + "QKContentYearPicker-sheet";
    const std::string tiles = folder + "QKContentYearPickerTiles-sheet.png";
    const std::string tilesInfo = info + "QKContentYearPickerTiles-sheet";
    auto image = [&](const char* name) {
        return Table::make({{"imageSheet", sheet}, {"sheetInfo", sheetInfo}, {"name", name}});
    };
    // A piece of a border from the tiles sheet; a flip is a negative scale on that axis.
    auto piece = [&](const char* name, bool flipX, bool flipY) {
        auto t =
            Table::make({{"image", Table::make({{"imageSheet", tiles}, {"sheetInfo", tilesInfo}, {"name", name}})}});
        if (flipX) t->set("xScale", -1);
        if (flipY) t->set("yScale", -1);
        return t;
    };
    // A border side that is scaled to the box's length. The 32-unit insets lie at the two ends of
    // that length: left and right for a horizontal side, top and bottom for a vertical one.
    auto edge = [&](const char* name, bool flipX, bool flipY, bool horizontal) {
        auto t = piece(name, flipX, flipY);
        t->set("scaled", true);
        t->set(horizontal ? "insetLeft" : "insetTop", 32);
        t->set(horizontal ? "insetRight" : "insetBottom", 32);
        return t;
    };
    // Three images make the whole frame: the bottom is the top flipped vertically, the right is
    // the left flipped horizontally, and one corner image serves all four corners. This table is
    // used twice below, as `border.Box` and inside `box.Default`, so changing it through one
    // changes the other.
    const auto boxBorder = Table::make({{"topBorder", edge("box_qorvik_top", false, false, true)},
                                        {"bottomBorder", edge("box_qorvik_top", false, true, true)},
                                        {"leftBorder", edge("box_qorvik_left", false, false, false)},
                                        {"rightBorder", edge("box_qorvik_left", true, false, false)},
                                        {"topLeftCorner", piece("box_qorvik_topleft", false, false)},
                                        {"topRightCorner", piece("box_qorvik_topleft", true, false)},
                                        {"bottomRightCorner", piece("box_qorvik_topleft", true, true)},
                                        {"bottomLeftCorner", piece("box_qorvik_topleft", false, true)}});
    // The header has no bottom or side pieces, as it is drawn over the upper edge of the full box
    // border.
    const auto headerBorder = Table::make({{"topBorder", edge("boxheaderbig_center", false, false, true)},
                                           {"topLeftCorner", piece("boxheaderbig_left", false, false)},
                                           {"topRightCorner", piece("boxheaderbig_left", true, false)}});
    const auto click =
        Table::make({{"file", QKGlobals::libAssetsFolder() + "Sounds/snd_generic_button.mp3"}, {"kind", "sfx"}});
    // A set keyed by the sound's own table. It must be the same table that `kSFXButton` holds
    // further down, so the two are built from the one `click`.
    auto group = Table::make();
    group->set(Value(click), true);
    auto text = [](double size, TablePtr c) {
        return Table::make({{"font", "QKkomikatitle"}, {"size", size}, {"color", c}});
    };
    auto at = [](double x, double y) { return Table::make({{"x", x}, {"y", y}}); };
    // Everything under `positions` is relative to the centre of the box, with y growing downwards.
    // With a height of 310 the top edge is at -155, so the title at -138 sits 17 units below it.
    return Table::make({
        {"background", Table::make({{"Default", Table::make({{"width", m.screenWidth},
                                                             {"height", m.screenHeight},
                                                             {"color", colour(0, 0, 0, 0.75)}})}})},
        {"text", Table::make({{"SubTitle", text(22, colour(0, 0, 0, 1))},
                              {"Title", text(15, colour(1, 0, 0, 1))},
                              {"Years", text(18, colour(0, 0, 0, 1))},
                              {"ExternalLink", text(14, colour(1, 1, 1, 1))}})},
        {"button",
         Table::make({{"ArrowButton", Table::make({{"imageSheet", sheet},
                                                   {"sheetInfo", sheetInfo},
                                                   {"defaultImage", "bt_miniarrow_notpressed"},
                                                   {"overImage", "bt_miniarrow_pressed"}})},
                      {"ConfirmButton", Table::make({{"imageSheet", sheet},
                                                     {"sheetInfo", sheetInfo},
                                                     {"defaultImage", "bt_qorviklong_notpressed"},
                                                     {"overImage", "bt_qorviklong_pressed"},
                                                     {"font", "QKkomikatitle"},
                                                     {"fontSize", 20},
                                                     {"labelColor", Table::make({{"default", colour(0, 0, 0, 1)},
                                                                                 {"over", colour(0, 0, 0, 1)}})},
                                                     {"labelXOffset", 0},
                                                     {"labelYOffset", -3}})}})},
        {"border", Table::make({{"Box", boxBorder}, {"Header", headerBorder}})},
        {"box",
         Table::make(
             {{"Default",
               Table::make({{"color", colour(13 / 255.0, 172 / 255.0, 248 / 255.0, 1)},
                            {"border", boxBorder},
                            {"inset", Table::make({{"left", 32}, {"right", 32}, {"top", 32}, {"bottom", 32}})}})}})},
        {"boxDimensions", Table::make({{"width", 220}, {"height", 310}})},
        {"images", Table::make({{"icon", image("qorvikpop_logo")}})},
        {"scrollPicker",
         Table::make({{"images", Table::make({{"background", image("wheel_base")}, {"top", image("wheel_top")}})},
                      {"mask", folder + "wheel_mask.png"},
                      {"maxLimitedSize", 80},
                      {"maxScrollableSize", 70},
                      {"minScrollableSize", -60},
                      {"scrollSize", 120},
                      {"touchAreaOffset", Table::make({{"y", -57}})},
                      {"cellTextOffset", at(0, 0)},
                      {"x", -40},
                      {"y", -14}})},
        {"positions", Table::make({{"Title", at(0, -138)},
                                   {"Icon", at(-100, -125)},
                                   {"SubTitle", at(0, -112)},
                                   {"ConfirmButton", at(0, 100)},
                                   {"YearPicker", at(0, -10)},
                                   {"ExternalLinks", at(0, 140)}})},
        {"sound", Table::make({{"sounds", Table::make({{"kSFXButton", click}})}, {"soundsGroup", group}})},
    });
}

// Gives the sheet as a module path, not as a table, so the sheet is built when `new_` resolves the
// path and not when the default data is read.
TablePtr QKContentYearPicker::defaultData() {
    return Table::make({{"stylesheet", QKGlobals::libPath() + kFolder + "QKContentYearPickerStylesheet"}});
}

// Worked example: for 2024 and age 15 the years run from 1924 to 2024, and the separator goes in
// at index 100 - 15 = 85, where 2009 stood, so 2009 follows it. Age 100 puts it before the first
// year, age 0 directly before the last one.
std::vector<Value> QKContentYearPicker::yearList(int currentYear, int targetAge) {
    if (targetAge < 0 || targetAge > kYearsShown) badTargetAge(Value(targetAge));
    std::vector<Value> years;
    // 101 years, since both ends of the range are listed, plus the separator.
    years.reserve(kYearsShown + 2);
    for (int year = currentYear - kYearsShown; year <= currentYear; ++year) years.emplace_back(year);
    // Directly before the year that lies targetAge years back.
    const auto at = static_cast<std::size_t>(kYearsShown - targetAge);
    years.insert(years.begin() + static_cast<std::ptrdiff_t>(at), Value(kSeparator));
    return years;
}

std::shared_ptr<QKContentYearPicker> QKContentYearPicker::new_(const std::shared_ptr<QKContentStack>& stack,
                                                               const TablePtr& given) {
    const TablePtr params = given ? given : Table::make();
    // Read before anything is built, so a bad age leaves nothing behind.
    const int targetAge = targetAgeOf(params->get("targetAge"));
    std::shared_ptr<QKContentYearPicker> content(new QKContentYearPicker());
    // The caller's own table is kept, not a copy. The default sheet is written into it, and
    // `confirm` looks up `onConfirm` there when pressed, so a callback set after `new_` still
    // counts.
    content->params_ = params;
    content->contentStack_ = stack;
    if (params->get("stylesheet").isNil()) params->set("stylesheet", defaultData()->get("stylesheet"));
    Value sheetValue = params->get("stylesheet");
    // A sheet may come as a ready table or as a module path. A path is resolved first, and
    // whatever it yields must pass the table check below.
    if (sheetValue.isString()) sheetValue = QKRequire::globalRequire(sheetValue.asString());
    if (!sheetValue.isTable()) throw Error(std::string(kWhere) + ": no style sheet");
    const TablePtr sheet = sheetValue.asTable();
    content->stylesheet_ = sheet;
    content->buttonSound_ = QKBoxContent::loadButtonSound(sheet);

    // `onStart` and `onStop` are private and called nowhere else in this class, so these hooks are
    // their one way in.
    QKBoxContent::addStackHooks(content, &QKContentYearPicker::onStart, &QKContentYearPicker::onStop);

    const auto m = QKGlobals::screenMetrics();
    if (const auto background =
            QKStyle::newBackground(Table::make({{"style", sheet->get("background")["Default"]}})).as<DisplayObject>()) {
        // The background goes into the content itself rather than into `boxGroup_`, so that
        // showing and hiding the box group does not move or scale it.
        background->setPosition(m.centerX, m.centerY);
        content->insert(background);
    }
    content->boxGroup_ = std::make_shared<Group>();
    // Puts the group's origin at the centre of the screen, which makes the sheet's positions
    // offsets from the box's middle.
    content->boxGroup_->setPosition(m.centerX, m.centerY);
    content->insert(content->boxGroup_);
    const Value dims = sheet->get("boxDimensions");
    const double width = dims["width"].numberOr(220);
    const double height = dims["height"].numberOr(310);
    // Places an object in the box, or passes over null. Insertion order is drawing order, so the
    // sequence of these calls decides what covers what: box, header, icon, wheel, then texts and
    // buttons.
    auto put = [&](const DisplayObjectPtr& object, Point at) {
        if (!object) return;
        object->setPosition(at.x, at.y);
        content->boxGroup_->insert(object);
    };
    put(QKStyle::newBox(
            Table::make({{"style", sheet->get("box")["Default"]}, {"width", width}, {"height", height}, {"x", 0}})),
        {0, 0});
    if (const Value header = sheet->get("border")["Header"]; header.isTable()) {
        put(QKStyle::newBorder(Table::make({{"style", header}, {"width", width}, {"height", height}})), {0, 0});
    }
    const Value images = sheet->get("images");
    put(imageOf(images["icon"]), position(sheet, "Icon"));

    const int currentYear = Engine::current().wallClock().localDate().year;
    // `buildWheel` reads `stylesheet_` and calls `shared_from_this`, so it can run only now that
    // the sheet is stored and `content` is held by a shared pointer.
    content->buildWheel(yearList(currentYear, targetAge));
    put(content->yearPicker_, position(sheet, "YearPicker"));

    // The default sheet has no `titleHolder`, in which case nothing is added. A sheet that does
    // supply one gets it behind the title, which is inserted next.
    put(imageOf(images["titleHolder"]), position(sheet, "TitleHolder"));
    put(QKStyle::newText(Table::make({{"style", sheet->get("text")["Title"]},
                                      {"label", QKI18n::translate(Value("QKContentYearPicker Title"))},
                                      {"width", 300},
                                      {"align", "center"}})),
        position(sheet, "Title"));
    content->subTitle_ =
        QKStyle::newText(Table::make({{"style", sheet->get("text")["SubTitle"]},
                                      {"label", QKI18n::translate(Value("QKContentYearPicker Subtitle"))}}));
    // The question is one line across the box: a translation longer than the box's inner width
    // (inside its 16-unit rims) is shrunk to that width rather than drawn over the box's edges.
    if (content->subTitle_ && content->subTitle_->contentWidth() > width - 2 * kSubTitleMargin) {
        // With the default width of 220 the limit is 220 - 32 = 188, so a text 235 wide is scaled
        // by 0.8. The same factor on both axes keeps the letters' proportions, and it is computed
        // before either scale is set because `contentWidth` changes with them.
        const double scale = (width - 2 * kSubTitleMargin) / content->subTitle_->contentWidth();
        content->subTitle_->setXScale(scale);
        content->subTitle_->setYScale(scale);
    }
    put(content->subTitle_, position(sheet, "SubTitle"));

    // The button is held by the content, so a strong reference in its callback would close a cycle
    // and neither would be released.
    std::weak_ptr<QKContentYearPicker> weak = content;
    const Point confirmAt = position(sheet, "ConfirmButton");
    content->confirmButton_ =
        ButtonOld::compatible(Table::make({{"style", sheet->get("button")["ConfirmButton"]},
                                           {"label", QKI18n::translate(Value("QKContentYearPicker Confirm"))},
                                           {"x", confirmAt.x},
                                           {"y", confirmAt.y},
                                           {"onRelease", Function::fromVoid([weak](const Values&) {
                                                if (const auto self = weak.lock()) self->confirm();
                                            })}}));
    // Inserted without `put`, since the button already received its position through `x` and `y`.
    content->boxGroup_->insert(content->confirmButton_);

    auto linkParams = Table::make({{"stylesheet", sheet}, {"buttonSound", content->buttonSound_}});
    content->legalLinks_ = QKLegalLinks::newPrivacyPolicyAndTermsOfService(linkParams);
    put(content->legalLinks_, position(sheet, "ExternalLinks"));

    // Comes last, when the box has all its parts. The group stays hidden from here until `onStart`
    // shows it.
    QKBoxContent::hideUntilShown(content, content->boxGroup_);
    return content;
}

// Layers the wheel from back to front: base image, masked column of years, top image, arrows. The
// years alone sit in the masked group, so the mask cuts off entries that scroll out of the window
// without clipping the artwork or the buttons.
void QKContentYearPicker::buildWheel(const std::vector<Value>& years) {
    const Value picker = stylesheet_->get("scrollPicker");
    const Value pickerImages = picker["images"];
    const OptionReader read(kWhere, picker);
    const double scrollSize = read.numberOr("scrollSize", 120);
    yearPicker_ = std::make_shared<Group>();
    if (const auto base = imageOf(pickerImages["background"])) yearPicker_->insert(base);

    auto masked = std::make_shared<Group>();
    // A sheet without a mask leaves the column unclipped, but one that names a file which can't be
    // loaded raises an error instead of showing the years spilling out of the wheel.
    if (const Value file = picker["mask"]; file.isString()) {
        const BitmapPtr bitmap = display::loadBitmap(file.asString());
        if (!bitmap) throw Error(std::string(kWhere) + ": cannot find the wheel mask " + file.asString());
        masked->setMask(bitmap, 1);
        // The mask is applied at a quarter of its size on both axes, so a replacement image has to
        // be four times as large as the area it should reveal.
        masked->setMaskScaleX(0.25);
        masked->setMaskScaleY(0.25);
    }
    yearPicker_->insert(masked);

    ScrollPages::Options options;
    options.model = [](const ScrollPagesPtr& container, const Value& c) {
        return Value(LineMosaic::new_(container, c));
    };
    // The column is bounded in x and scrolls in y. Each cell is 80 wide, the same as the default
    // `maxLimitedSize`, so a line holds one entry.
    options.modelConfig = Value(Table::make({{"limitedCoord", "x"},
                                             {"scrollableCoord", "y"},
                                             {"maxLimitedSize", picker["maxLimitedSize"]},
                                             {"maxScrollableSize", picker["maxScrollableSize"]},
                                             {"minScrollableSize", picker["minScrollableSize"]}}));
    options.controller = [](const ScrollPagesPtr& container, const Value& c) {
        return Value(LineMosaicSnapScroll::new_(container, c));
    };
    options.controllerConfig =
        Value(Table::make({{"scrollSize", picker["scrollSize"]}, {"touchAreaOffset", picker["touchAreaOffset"]}}));
    ageScroll_ = ScrollPages::new_(std::move(options));

    const Value yearsStyle = stylesheet_->get("text")["Years"];
    const Value offset = picker["cellTextOffset"];
    const Point textAt{offset["x"].numberOr(0), offset["y"].numberOr(0)};
    TablePtr separator;
    for (const Value& entry : years) {
        // The size is given up front, apart from `build`, so an entry can be laid out without its
        // cell. At 24 units each, five entries fill the default `scrollSize` of 120.
        auto builder = Table::make({{"scrollSize", Table::make({{"x", 80}, {"y", 24}})}, {"year", entry}});
        // Reads the year from the builder passed as its argument rather than capturing it.
        // Capturing the builder would make the table own a function that owns the table.
        builder->set("build", Function::fromValue([yearsStyle, textAt](const Values& a) {
                         auto cell = std::make_shared<Group>();
                         const Value label = arg(a, 0)["year"];
                         if (const auto text =
                                 QKStyle::newText(Table::make({{"style", yearsStyle}, {"label", label.toString()}}))) {
                             text->setPosition(textAt.x, textAt.y);
                             cell->insert(text);
                         }
                         return Value(std::static_pointer_cast<DisplayObject>(cell));
                     }));
        ageScroll_->lineMosaic()->insertBuilder(builder);
        builders_.push_back(builder);
        // The years are numbers, so the one text entry is the separator. `getYear` relies on the
        // same distinction.
        if (entry.isString()) separator = builder;
    }
    // The wheel runs from here on and stops with the content (its stop hook). It is not made a
    // game-object child of the content: a child holds its parent, and the content holds the wheel
    // as a display child, so the two would keep each other alive for good.
    const Value scrollValue(std::static_pointer_cast<Group>(ageScroll_));
    QKGameObject::of(scrollValue)->start();
    if (separator) {
        // Done after the loop, when the entries ahead of the separator are in place and its
        // position is settled. Opening here means no year is preselected: Confirm has no effect
        // until the wheel has been moved.
        controller()->setScrollPosition(ageScroll_->lineMosaic()->getTargetPositionForBuilder(separator).scrollCoord);
    }
    ageScroll_->setPosition(-40, 0);
    masked->insert(ageScroll_);

    if (const auto top = imageOf(pickerImages["top"])) yearPicker_->insert(top);

    // The controls created from here on belong to the content, so their callbacks must not own it
    // in turn.
    std::weak_ptr<QKContentYearPicker> weak = std::static_pointer_cast<QKContentYearPicker>(shared_from_this());
    const Value arrowStyle = stylesheet_->get("button")["ArrowButton"];
    upArrow_ = ButtonOld::compatible(
        Table::make({{"style", arrowStyle}, {"onRelease", Function::fromVoid([weak](const Values&) {
                                                 if (const auto self = weak.lock()) self->focusPrevious();
                                             })}}));
    const double arrowHeight = upArrow_->contentHeight();
    // Sets the arrow just outside the window: with a `scrollSize` of 120 and an arrow 20 high its
    // centre is at -60 - 10 = -70, and its lower edge touches the window at -60.
    upArrow_->setPosition(0, -scrollSize / 2 - arrowHeight / 2);
    yearPicker_->insert(upArrow_);
    downArrow_ = ButtonOld::compatible(
        Table::make({{"style", arrowStyle}, {"onRelease", Function::fromVoid([weak](const Values&) {
                                                 if (const auto self = weak.lock()) self->focusNext();
                                             })}}));
    // The same image turned upside down serves as the down arrow. Half a turn leaves the height
    // unchanged, so the up arrow's height is used to place it.
    downArrow_->setRotation(180);
    downArrow_->setPosition(0, scrollSize / 2 + arrowHeight / 2);
    yearPicker_->insert(downArrow_);

    // Exposes the wheel to code that works with dynamic values. There `getYear` answers nil both
    // when the separator is in focus and when the content is gone.
    yearPicker_->setProperty("ageScroll", scrollValue);
    yearPicker_->setProperty("getYear", Value(Function::fromValue([weak](const Values&) {
                                 const auto self = weak.lock();
                                 const auto year = self ? self->getYear() : std::nullopt;
                                 return year ? Value(*year) : Value();
                             })));
}

// Null before the wheel is built, or if the container's controller is of another type. Callers
// test for it.
std::shared_ptr<LineMosaicSnapScroll> QKContentYearPicker::controller() const {
    return ageScroll_ ? std::dynamic_pointer_cast<LineMosaicSnapScroll>(ageScroll_->controller().asObject()) : nullptr;
}

// The focused index counts from 1 while the vector counts from 0. For 2024 and age 15, index 86 is
// the separator and gives nothing, and index 87 reads element 86, which is 2009.
std::optional<int> QKContentYearPicker::getYear() const {
    const auto snap = controller();
    if (!snap || !ageScroll_) return std::nullopt;
    const auto& builders = ageScroll_->lineMosaic()->builders();
    const int index = snap->getFocusedIndex();
    if (index < 1 || static_cast<std::size_t>(index) > builders.size()) return std::nullopt;
    const Value year = builders[static_cast<std::size_t>(index - 1)]->get("year");
    if (!year.isNumber()) return std::nullopt;
    return clampToInt(year.asNumber());
}

// The year is read before the sound is played, which keeps a press on the separator silent. It is
// also fixed before the callback runs, so nothing the callback does to the wheel can alter the
// value it was given.
void QKContentYearPicker::confirm() {
    const auto year = getYear();
    if (!year) return;
    playButtonSound();
    // Held for the call: the callback may drop its maker's last reference.
    const auto self = shared_from_this();
    if (const Value onConfirm = params_->get("onConfirm"); onConfirm.isFunction())
        onConfirm.asFunction()({Value(*year)});
    finish(Value());
}

// Passes the neighbouring index on without a range check: from entry 1 it asks for 0, and keeping
// the focus in place is left to `focusOnItem`. The sound is played either way.
void QKContentYearPicker::focusPrevious() {
    playButtonSound();
    if (const auto snap = controller()) snap->focusOnItem(snap->getFocusedIndex() - 1);
}

void QKContentYearPicker::focusNext() {
    playButtonSound();
    if (const auto snap = controller()) snap->focusOnItem(snap->getFocusedIndex() + 1);
}

void QKContentYearPicker::onStart(const std::shared_ptr<QKContentStack>& stack) {
    active_ = true;
    // A null stack keeps the one given to `new_`. This comes before `weakStack` is taken below, so
    // the box is shown with the current stack.
    if (stack) contentStack_ = stack;
    const auto locked = contentStack_.lock();
    if (locked) QKTouchLocker::lockGlobalTouch(locked, 8);
    const auto self = std::static_pointer_cast<QKContentYearPicker>(shared_from_this());
    std::weak_ptr<QKContentYearPicker> weak = self;
    std::weak_ptr<QKContentStack> weakStack = contentStack_;
    const auto backKeys = QKBackKeyListeners::getSharedInstance();
    // The token is the content itself, held weakly by the lock set.
    backKeys->lock(Value(self));
    QKBoxContent::showBox(self, boxGroup_, weakStack, [weak] {
        if (const auto content = weak.lock()) content->unlockBackKey();
    });
    // No close handler: the back key asks whether to leave the app.
    backKeys->addConfirmExit();
    // Remembers that a confirmation is on the back-key stack, so that `deactivate` removes exactly
    // the one added here.
    confirmExitShown_ = true;
}

// Usually runs twice, from `finish` and again from `onStop`. The `active_` test turns the second
// call, and a call on content that never started, into nothing, so one `addConfirmExit` is matched
// by one `removeConfirmExit`.
void QKContentYearPicker::deactivate() {
    if (!active_) return;
    active_ = false;
    if (confirmExitShown_) {
        QKBackKeyListeners::getSharedInstance()->removeConfirmExit();
        confirmExitShown_ = false;
    }
}

void QKContentYearPicker::onStop() {
    deactivate();
    if (ageScroll_) QKGameObject::of(Value(std::static_pointer_cast<Group>(ageScroll_)))->stop();
    // Needed when the content stops before the box has scaled in, because the callback given to
    // `showBox` has not released the lock by then.
    unlockBackKey();
    contentStack_.reset();
}

// The token has to be the same object that `onStart` locked with, which is why it is the content
// itself and not one of its groups.
void QKContentYearPicker::unlockBackKey() { QKBoxContent::unlockBackKey(Value(shared_from_this())); }

void QKContentYearPicker::playButtonSound() const { QKBoxContent::playButtonSound(buttonSound_); }

// Deactivates first, so the exit confirmation is off the back-key stack before the box starts to
// leave. After `onStop` the stack is no longer known and a null one is passed on.
void QKContentYearPicker::finish(const Value& callback) {
    deactivate();
    QKBoxContent::finishBox(std::static_pointer_cast<Group>(shared_from_this()), boxGroup_, contentStack_.lock(),
                            callback);
}

Value QKContentYearPicker::module() { return Value(QKBoxContent::moduleTable<QKContentYearPicker>()); }

// Registers the content, its sheet and its default data under the folder from which `defaultData`
// builds the sheet's path. If the folder or the names diverge, `new_` can't resolve the default
// sheet.
void QKContentYearPicker::defineModules(const std::string& libPath) {
    QKBoxContent::defineModules(libPath, kFolder, "QKContentYearPicker", &module, &stylesheet, &defaultData);
}

}  // namespace qk
