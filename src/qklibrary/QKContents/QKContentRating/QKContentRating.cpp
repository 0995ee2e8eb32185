/*
 * Builds and runs a modal box with a message and a row of buttons whose texts, order and back key
 * choice can come from a remote table. Construction merges that table with the params and the
 * default data and lays out a hidden box; the start hook later locks touch and the back key and
 * shows it. A button release and the back key both end in `press`, which reports the choice and
 * starts the finish. The merged settings sit in a per-loop state shared by the contents of a run,
 * so texts taken from one content can appear in a later one.
 */
#include "qklibrary/QKContents/QKContentRating/QKContentRating.hpp"

#include "platform/Error.hpp"
#include "platform/Log.hpp"
#include "qklibrary/QKBackKeyListeners.hpp"
#include "qklibrary/QKContentStack.hpp"
#include "qklibrary/QKContents/QKBoxContent.hpp"
#include "qklibrary/QKContents/QKContentFeedback/QKContentFeedback.hpp"
#include "qklibrary/QKContents/QKContentRating/QKContentRatingLib.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKI18n.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKTable.hpp"
#include "qklibrary/QKTagsManager.hpp"
#include "qklibrary/QKTouchLocker.hpp"
#include "qklibrary/QKWidget/Core/ButtonOld.hpp"

namespace qk {
namespace {

// The ids a remote table may name and, in this sequence, the row used when it gives no list.
constexpr const char* kButtonIds[] = {QKContentRating::kLaterButton, QKContentRating::kNeverButton,
                                      QKContentRating::kRateButton};

// A match means the value equals one of the string ids, which is why callers take `asString` right
// after it with no type check.
bool isButtonId(const Value& id) {
    for (const char* known : kButtonIds)
        if (id == Value(known)) return true;
    return false;
}

// The remote table of this run, read once, and the texts merged from it.
struct State {
    // Starts from the built-in order and lets the remote table replace parts of it; without a
    // table the member defaults below stand.
    explicit State(Loop&) {
        order.assign(std::begin(kButtonIds), std::end(kButtonIds));
        const TablePtr remote = QKTagsManager::getTableWithoutDefault(QKContentRating::kConfigTable);
        if (!remote) return;
        // An empty table passes as a list (0 values, size 0), so it clears the order and the row
        // has no buttons. An id listed twice is kept twice.
        if (const Value given = remote->get("buttonsOrder"); given.isTable() && isList(given.asTable())) {
            order.clear();
            for (const Value& id : given.asTable()->listValues()) {
                if (isButtonId(id)) order.push_back(id.asString());
                else logWarning("WARNING : QKContentRating : buttonsOrder names no button: " + id.toString());
            }
        } else if (!given.isNil()) {
            logWarning(
                "WARNING : QKContentRating : buttonsOrder is no list of button ids, the buttons keep their order");
        }
        // The id need not be in `order`: the back key works from the id itself, not from a button
        // on the box.
        if (const Value id = remote->get("backKeyClosure"); isButtonId(id)) backKeyButton = id.asString();
        // Remote texts go in before any content is made. `new_` only fills keys that are still
        // nil, so these win over each `rateAlert`.
        if (const Value given = remote->get("texts"); given.isTable()) {
            for (const auto& [key, text] : given.asTable()->entries()) texts->set(key, text);
        }
    }
    // A table is a list when its sequence accounts for all its entries: two items plus a named key
    // give 2 list values against a size of 3, and fail.
    static bool isList(const TablePtr& t) { return t->listValues().size() == t->size(); }

    std::vector<std::string> order;
    std::string backKeyButton = QKContentRating::kLaterButton;
    TablePtr texts = Table::make();
};

// Made on first use and then kept for the loop, so whichever of `module`, `texts` or `new_` comes
// first triggers the read of the remote table.
std::shared_ptr<State> state() { return kernel::perLoop<State>(kernel::loop()); }

using QKBoxContent::colour;

DisplayObjectPtr styled(const char* constructor, const TablePtr& options) {
    return QKBoxContent::styled("QKContentRating", constructor, options);
}

// A nil key becomes an empty label and never reaches the translator.
Value translated(const Value& key) { return key.isNil() ? Value("") : QKI18n::t(key); }

// The box style with its border given by id looked up in this style sheet: the style factory would
// look nested ids up in the default sheet, which knows nothing of this content's borders.
Value boxStyleOf(const TablePtr& sheet) {
    const Value style = sheet->get("box")["Default"];
    if (!style.isTable()) return style;
    const Value border = style["border"];
    // A border that is already a table needs no lookup, and nil means the style has none; both
    // pass through unchanged.
    if (border.isTable() || border.isNil()) return style;
    const Value named = sheet->get("border")[border];
    if (!named.isTable()) return style;
    // The id is replaced in a copy, so the sheet keeps its border id and can be resolved again for
    // the next content. A shallow copy is enough because only the top-level `border` key changes.
    TablePtr copy = style.asTable()->shallowcopy();
    copy->set("border", named);
    return Value(copy);
}

}  // namespace

// This is the live table, not a copy: a key set through it is used by contents built afterwards.
TablePtr QKContentRating::texts() { return state()->texts; }

TablePtr QKContentRating::stylesheet() {
    const auto m = QKGlobals::screenMetrics();
    const TablePtr feedback = QKContentFeedback::stylesheet();
    const Value buttons = feedback->get("button");
    // The deep copy keeps the font size change out of the feedback sheet, and gives the later and
    // never buttons separate tables although both start from the same style. A nil size leaves the
    // size of the source style.
    auto copyOf = [&](const char* style, Value fontSize) {
        TablePtr copy = QKTable::deepcopy(buttons[style].asTable());
        if (!fontSize.isNil()) copy->set("fontSize", fontSize);
        return copy;
    };
    const std::string folder = QKGlobals::libFolder() + "QKAssets/QKContentRating/";
    const std::string info = QKGlobals::libPath() + "QKAssets.QKContentRating.";
    const std::string tiles = folder + "QKContentRatingTiles-sheet.png";
    const std::string tilesInfo = info + "QKContentRatingTiles-sheet";
    auto tile = [&](const char* name) {
        return Table::make({{"imageSheet", tiles}, {"sheetInfo", tilesInfo}, {"name", name}});
    };
    auto scale = [] { return Table::make({{"xScale", 1}, {"yScale", 1}}); };
    const auto click = Table::make(
        {{"file", QKGlobals::libAssetsFolder() + "Sounds/snd_generic_button.mp3"}, {"mediaAPIType", "sfx"}});
    auto group = Table::make();
    // The group is keyed by the sound table itself, so the sound named in `sounds` below and the
    // group's member are one and the same table.
    group->set(Value(click), true);
    return Table::make({
        {"background", Table::make({{"Default", Table::make({{"width", m.screenWidth},
                                                             {"height", m.screenHeight},
                                                             {"color", colour(0, 0, 0, 0.75)}})}})},
        {"text", Table::make({{"Title", Table::make({{"font", QKContentFeedback::kSystemFont},
                                                     {"size", 14},
                                                     {"color", colour(0, 0, 0, 1)}})}})},
        {"button", Table::make({{kLaterButton, copyOf("Later", Value(10))},
                                {kNeverButton, copyOf("Later", Value(10))},
                                {kRateButton, copyOf("ConfirmEnabled", Value())}})},
        // The top border keeps its tiles at their own width, the overflow hidden under the corners:
        // tiles squeezed to fit leave hairline seams where their fractional edges meet.
        {"border",
         Table::make({{"Box", Table::make({{"topBorder", Table::make({{"tiled", true},
                                                                      {"constrainScale", true},
                                                                      {"image", tile("box_qorviksimple_center")},
                                                                      {"insetLeft", 44},
                                                                      {"insetRight", 44}})},
                                           {"topLeftCorner", Table::make({{"image", tile("box_qorviksimple_left")}})},
                                           {"topRightCorner", Table::make({{"image", tile("box_qorviksimple_left")},
                                                                           {"xScale", -1}})}})}})},
        {"box",
         Table::make(
             {{"Default",
               Table::make({{"color", colour(0, 0, 0, 0)},
                            {"border", "Box"},
                            {"inset", Table::make({{"left", 44}, {"top", 44}, {"right", 44}, {"bottom", 44}})}})}})},
        {"positions", Table::make({{"Title", Table::make({{"x", 0}, {"y", -23}})}})},
        {"boxDimensions", Table::make({{"width", 320}, {"height", 112}})},
        {"buttonScales", Table::make({{kLaterButton, scale()}, {kNeverButton, scale()}, {kRateButton, scale()}})},
        {"sound", Table::make({{"sounds", Table::make({{"kSFXButton", click}})}, {"soundsGroup", group}})},
        {"imageSheet", folder + "QKContentRating-sheet.png"},
        {"sheetInfo", info + "QKContentRating-sheet"},
        {"tilesImageSheet", tiles},
        {"tilesSheetInfo", tilesInfo},
    });
}

// The sheet is given as a module path, not as a table, so `new_` sends it through the localising
// step before use.
TablePtr QKContentRating::defaultData() {
    return Table::make({{"stylesheet", QKGlobals::libPath() + kStylesheetPath},
                        {"rateAlert", QKRequire::optionalRequire(QKGlobals::libConfigPath() + "QKRatingConfig")}});
}

// Builds the whole content but starts nothing: locks, listener and signals wait for `onStart`.
// Throws when no style sheet table can be had, or when a button that has a text has no style in
// the sheet.
std::shared_ptr<QKContentRating> QKContentRating::new_(const std::shared_ptr<QKContentStack>& stack,
                                                       const TablePtr& given) {
    const auto s = state();
    const TablePtr params = given ? given : Table::make();
    const Value defaults = QKRequire::globalRequire(QKGlobals::libPath() + kDefaultDataPath);
    // Only keys missing at the top: a `rateAlert` given keeps exactly its own texts.
    if (defaults.isTable()) {
        // The defaults are written into the caller's own table, so a params table used again
        // already carries them.
        for (const auto& [key, value] : defaults.asTable()->entries())
            if (params->get(key).isNil()) params->set(key, value);
    }
    if (const Value alert = params->get("rateAlert"); alert.isTable()) {
        // For example, with a remote "message" and a first content giving "message" and
        // "rateButton", only "rateButton" is taken from the content; a second content with another
        // "rateButton" text changes nothing.
        for (const auto& [key, text] : alert.asTable()->entries())
            if (s->texts->get(key).isNil()) s->texts->set(key, text);
    }
    // The constructor is private, so `std::make_shared` cannot reach it.
    std::shared_ptr<QKContentRating> content(new QKContentRating());
    content->params_ = params;
    content->contentStack_ = stack;
    Value sheetValue = params->get("stylesheet");
    if (sheetValue.isString()) sheetValue = Value(QKI18n::localizeStylesheet(sheetValue.asString()));
    if (!sheetValue.isTable()) throw Error("QKContentRating: no style sheet");
    const TablePtr sheet = sheetValue.asTable();
    content->buttonSound_ = QKBoxContent::loadButtonSound(sheet);
    content->backKeyButton_ = s->backKeyButton;

    QKBoxContent::addStackHooks(content, &QKContentRating::onStart, &QKContentRating::onStop);

    const auto m = QKGlobals::screenMetrics();
    content->background_ = styled("newBackground", Table::make({{"style", sheet->get("background")["Default"]}}));
    if (content->background_) {
        content->background_->setPosition(m.centerX, m.centerY);
        content->insert(content->background_);
    }
    // What is inserted here is placed relative to the screen centre: by default the title at y
    // -23, the button row at y 28.
    content->boxGroup_ = std::make_shared<Group>();
    content->boxGroup_->setPosition(m.centerX, m.centerY);
    content->insert(content->boxGroup_);
    const Value dims = sheet->get("boxDimensions");
    if (const auto box = styled("newBox", Table::make({{"style", boxStyleOf(sheet)},
                                                       {"width", dims["width"].numberOr(320)},
                                                       {"height", dims["height"].numberOr(112)},
                                                       {"x", 0},
                                                       {"y", 0}}))) {
        content->boxGroup_->insert(box);
    }
    const Value titleAt = sheet->get("positions")["Title"];
    content->message_ = styled("newText", Table::make({{"style", sheet->get("text")["Title"]},
                                                       {"label", translated(s->texts->get("message"))},
                                                       {"width", 300},
                                                       {"align", "center"}}));
    if (content->message_) {
        content->message_->setPosition(titleAt["x"].numberOr(0), titleAt["y"].numberOr(0));
        content->boxGroup_->insert(content->message_);
    }

    // The row of buttons, one block centred on its place.
    content->buttonsGroup_ = std::make_shared<Group>();
    // With anchored children the group centres its whole extent on its position, so the buttons
    // can be laid out from x = 0 without knowing the total width first.
    content->buttonsGroup_->setAnchorChildren(true);
    content->buttonsGroup_->setPosition(0, 28);
    content->boxGroup_->insert(content->buttonsGroup_);
    // The gap between neighbours and the step in y per button. The sheet built by `stylesheet` has
    // no `offsets`, so with it these values apply.
    double across = 5, down = 0;
    if (const Value offsets = sheet->get("offsets"); offsets.isTable()) {
        across = offsets["Buttons"]["x"].numberOr(5);
        down = offsets["Buttons"]["y"].numberOr(0);
    }
    // The content owns its buttons, so a strong reference in their release handlers would form a
    // cycle and keep it alive for good.
    std::weak_ptr<QKContentRating> weak = content;
    double x = 0, y = 0;
    for (const std::string& id : s->order) {
        const Value text = s->texts->get(id);
        // Skipping before `x` moves is what closes the gap of a button without text.
        if (text.isNil()) continue;
        const Value style = sheet->get("button")[id];
        if (!style.isTable()) throw Error("QKContentRating: the style sheet has no button style " + id);
        const GroupPtr button = ButtonOld::new_(Table::make(
            {{"style", style}, {"label", translated(text)}, {"onRelease", Function::fromVoid([weak, id](const Values&) {
                                                                 if (const auto self = weak.lock()) self->press(id);
                                                             })}}));
        const Value scale = sheet->get("buttonScales")[id];
        button->setXScale(scale["xScale"].numberOr(1));
        button->setYScale(scale["yScale"].numberOr(1));
        const double width = button->localBounds().width();
        // `x` is the left edge of the next button, while the position set is its centre. Widths of
        // 80, 80 and 100 with a gap of 5 give centres at 40, 125 and 220.
        button->setPosition(x + width / 2, y);
        x += width + across;
        y += down;
        content->buttonsGroup_->insert(button);
        content->buttons_.emplace_back(id, button);
    }

    QKBoxContent::hideUntilShown(content, content->boxGroup_);
    return content;
}

// If the order named an id twice, this gives the leftmost of the two.
GroupPtr QKContentRating::button(const std::string& id) const {
    for (const auto& [name, b] : buttons_)
        if (name == id) return b;
    return nullptr;
}

// Takes the touch lock, begins the show, sends the start signal, then locks the back key and adds
// the listener. The back key lock comes after `showBox`, so this relies on the show ending later
// than this call; its end callback is what releases the lock.
void QKContentRating::onStart(const std::shared_ptr<QKContentStack>& stack) {
    active_ = true;
    // A null stack keeps the one given at construction.
    if (stack) contentStack_ = stack;
    const auto locked = contentStack_.lock();
    if (locked) QKTouchLocker::lockGlobalTouch(locked, 8);
    const auto self = std::static_pointer_cast<QKContentRating>(shared_from_this());
    // The show callback and the back key listener hold the content weakly, so neither keeps it
    // alive after the stack lets it go.
    std::weak_ptr<QKContentRating> weak = self;
    std::weak_ptr<QKContentStack> weakStack = contentStack_;
    QKBoxContent::showBox(self, boxGroup_, weakStack, [weak] {
        if (const auto content = weak.lock()) content->unlockBackKey();
    });
    QKContentRatingLib::onStart();
    const auto backKeys = QKBackKeyListeners::getSharedInstance();
    // The token is the content itself, held weakly by the lock set.
    backKeys->lock(Value(self));
    const std::string id = backKeyButton_;
    // Runs the same path as a button release, and answers true even when the content is already
    // gone.
    backKeyListener_ = Function([weak, id](const Values&) -> Values {
        if (const auto content = weak.lock()) content->press(id);
        return {true};
    });
    backKeys->insertBackKeyListener(backKeyListener_);
}

// The flag makes repeated calls harmless: `finish` and `onStop` both call this, and the listener
// is removed only once per start.
void QKContentRating::deactivate() {
    if (!active_) return;
    active_ = false;
    QKBoxContent::removeBackKeyListener(backKeyListener_);
}

// After a `finish`, the call to `deactivate` does nothing here. The stack reference is dropped at
// the end, so a later `finish` would have no stack to work on.
void QKContentRating::onStop() {
    deactivate();
    // A content stopped while still scaling in gives up its lock of the back key too.
    unlockBackKey();
    QKContentRatingLib::onStop();
    contentStack_.reset();
}

// The token has to be the same object that `onStart` locked with, which is this content.
void QKContentRating::unlockBackKey() { QKBoxContent::unlockBackKey(Value(shared_from_this())); }

// The choice is reported before the finish begins. An id that is neither the rate nor the never
// button counts as later.
void QKContentRating::press(const std::string& id) {
    QKBoxContent::playButtonSound(buttonSound_);
    if (id == kRateButton) QKContentRatingLib::rateButtonEvent();
    else if (id == kNeverButton) QKContentRatingLib::neverButtonEvent();
    else QKContentRatingLib::laterButtonEvent();
    finish(Value());
}

void QKContentRating::finish(const Value& callback) {
    // Taking the listener off first keeps the back key from running `press` again while the box is
    // leaving.
    deactivate();
    // Locked after the new tweens are in place: replacing the show's scale ends it, and its end
    // unlocks the stack.
    QKBoxContent::finishBoxLockingLast(std::static_pointer_cast<Group>(shared_from_this()), boxGroup_,
                                       contentStack_.lock(), callback);
}

Value QKContentRating::module() {
    // Called only for its effect: it makes sure the remote table is read when the module is
    // loaded, even if no content is ever made.
    state();
    return Value(QKBoxContent::moduleTable<QKContentRating>());
}

// Each path is registered only if nothing holds it yet, so a game that defines its own style sheet
// or default data beforehand keeps them.
void QKContentRating::defineModules(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModulePath, [](const std::string&) { return module(); });
    QKRequire::defineUnlessDefined(libPath + kDefaultDataPath, [](const std::string&) { return Value(defaultData()); });
    QKRequire::defineUnlessDefined(libPath + kStylesheetPath, [](const std::string&) { return Value(stylesheet()); });
    QKContentRatingLib::defineModule(libPath);
}

}  // namespace qk
