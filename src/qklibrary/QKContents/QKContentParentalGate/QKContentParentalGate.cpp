/*
 * Shows a box with an addition to solve and reports whether the typed sum is right. `new_` draws
 * the question, builds the box, the keypad and the close button from a style sheet, and leaves the
 * box for `onStart` to show. `onStart` makes the gate active, takes the touch and back-key locks
 * and listens for the back key. Digit presses collect in `answer_`, and the second digit sends it
 * through `checkAnswer` to `finish`. The close button and the back key reach `finish` too, which
 * deactivates the gate and hands the box and the chosen callback to `QKBoxContent`.
 */
#include "qklibrary/QKContents/QKContentParentalGate/QKContentParentalGate.hpp"

#include <cstdio>

#include "platform/Engine.hpp"
#include "platform/Error.hpp"
#include "platform/system/Random.hpp"
#include "qklibrary/QKAudio.hpp"
#include "qklibrary/QKBackKeyListeners.hpp"
#include "qklibrary/QKBitmapText.hpp"
#include "qklibrary/QKCompatibleTransition.hpp"
#include "qklibrary/QKContentStack.hpp"
#include "qklibrary/QKContents/QKBoxContent.hpp"
#include "qklibrary/QKGameObject.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKI18n.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKTouchLocker.hpp"

namespace qk {
namespace {

// Ends in a dot so that a module name can be appended directly; it is relative to the library
// path.
constexpr const char* kFolder = "QKContents.QKContentParentalGate.";

using QKBoxContent::colour;

// Passes this content's name along with each request. The result can be null, so callers test it
// before use.
DisplayObjectPtr styled(const char* constructor, const TablePtr& options) {
    return QKBoxContent::styled("QKContentParentalGate", constructor, options);
}

using QKBoxContent::position;

}  // namespace

// Makes a new table on every call, with the background sized to the screen metrics of that moment.
// The font is loaded first because the text and number-button styles below refer to it by name.
TablePtr QKContentParentalGate::stylesheet() {
    const auto m = QKGlobals::screenMetrics();
    static_cast<void>(QKBitmapText::loadFont("QKkomikatitle", QKGlobals::libAssetsFolder() + "Fonts/"));
    const std::string folder = QKGlobals::libFolder() + "QKAssets/QKContentParentalGate/";
    const std::string info = QKGlobals::libPath() + "QKAssets.QKContentParentalGate.";
    const std::string sheet = folder + "QKContentParentalGate-sheet.png";
    const std::string sheetInfo = info + "QKContentParentalGate-sheet";
    const std::string tiles = folder + "QKContentParentalGateTiles-sheet.png";
    const std::string tilesInfo = info + "QKContentParentalGateTiles-sheet";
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
    // A stretched side of a border. The insets of 32 apply along its length, left and right for a
    // horizontal side and top and bottom for a vertical one, which leaves the ends to the corner
    // pieces.
    auto edge = [&](const char* name, bool flipX, bool flipY, bool horizontal) {
        auto t = piece(name, flipX, flipY);
        t->set("scaled", true);
        t->set(horizontal ? "insetLeft" : "insetTop", 32);
        t->set(horizontal ? "insetRight" : "insetBottom", 32);
        return t;
    };
    const auto click =
        Table::make({{"file", QKGlobals::libAssetsFolder() + "Sounds/snd_generic_button.mp3"}, {"kind", "sfx"}});
    // A set whose key is the sound record itself, so the entry in `soundsGroup` and the one under
    // `kSFXButton` are the same table. A copy in either place would break that identity.
    auto group = Table::make();
    group->set(Value(click), true);
    auto text = [](double size, TablePtr c) {
        return Table::make({{"font", "QKkomikatitle"}, {"size", size}, {"color", c}});
    };
    // The box style carries its border table itself: the style factory has no sheet to look an id up in.
    const auto boxBorder = Table::make({{"topBorder", edge("box_qorvik_top", false, false, true)},
                                        {"bottomBorder", edge("box_qorvik_top", false, true, true)},
                                        {"leftBorder", edge("box_qorvik_left", false, false, false)},
                                        {"rightBorder", edge("box_qorvik_left", true, false, false)},
                                        {"topLeftCorner", piece("box_qorvik_topleft", false, false)},
                                        {"topRightCorner", piece("box_qorvik_topleft", true, false)},
                                        {"bottomRightCorner", piece("box_qorvik_topleft", true, true)},
                                        {"bottomLeftCorner", piece("box_qorvik_topleft", false, true)}});
    // The header has only a top side and two top corners, so it decorates the upper end of the box
    // that it is drawn over.
    const auto headerBorder = Table::make({{"topBorder", edge("boxheaderbig_center", false, false, true)},
                                           {"topLeftCorner", piece("boxheaderbig_left", false, false)},
                                           {"topRightCorner", piece("boxheaderbig_left", true, false)}});
    return Table::make({
        {"background", Table::make({{"Default", Table::make({{"width", m.screenWidth},
                                                             {"height", m.screenHeight},
                                                             {"color", colour(0, 0, 0, 0.75)}})}})},
        {"text", Table::make({{"AnswerText", text(22, colour(0, 0, 0, 1))}, {"Title", text(15, colour(1, 0, 0, 1))}})},
        {"button",
         Table::make({{"AnswerNumber", Table::make({{"imageSheet", sheet},
                                                    {"sheetInfo", sheetInfo},
                                                    {"defaultImage", "bt_number_notpressed"},
                                                    {"overImage", "bt_number_pressed"},
                                                    {"font", "QKkomikatitle"},
                                                    {"fontSize", 20},
                                                    {"labelColor", Table::make({{"default", colour(0, 0, 0, 1)},
                                                                                {"over", colour(0, 0, 0, 1)}})},
                                                    {"labelXOffset", 0},
                                                    {"labelYOffset", -3}})},
                      {"CloseButton", Table::make({{"imageSheet", sheet},
                                                   {"sheetInfo", sheetInfo},
                                                   {"defaultImage", "bt_closesimple_notpressed"},
                                                   {"overImage", "bt_closesimple_pressed"}})}})},
        {"border", Table::make({{"Box", boxBorder}, {"Header", headerBorder}})},
        {"box",
         Table::make(
             {{"Default",
               Table::make({{"color", colour(13 / 255.0, 172 / 255.0, 248 / 255.0, 1)},
                            {"border", boxBorder},
                            {"inset", Table::make({{"left", 32}, {"right", 32}, {"top", 32}, {"bottom", 32}})}})}})},
        {"boxDimensions", Table::make({{"width", 220}, {"height", 300}})},
        {"answerNumbersOffsets", Table::make({{"xOffset", 55}, {"yOffset", 55}, {"initialY", -50}})},
        {"images", Table::make({{"icon", image("qorvikpop_logo")},
                                {"answerBox", image("holder_result")},
                                {"eraseButton", image("calculatorback")}})},
        {"positions", Table::make({{"Title", Table::make({{"x", 0}, {"y", -138}})},
                                   {"Icon", Table::make({{"x", -100}, {"y", -125}})},
                                   {"Answer", Table::make({{"x", 40}, {"y", -112}})}})},
        {"sound", Table::make({{"sounds", Table::make({{"kSFXButton", click}})}, {"soundsGroup", group}})},
    });
}

// Holds the style sheet as a module path and not as a table, so the sheet is only built when
// `new_` requires it.
TablePtr QKContentParentalGate::defaultData() {
    return Table::make({{"stylesheet", QKGlobals::libPath() + kFolder + "QKContentParentalGateStylesheet"}});
}

// The params table is kept, not copied, and a missing `stylesheet` is filled in there, so the
// caller sees the default path in its own table. The event callbacks are read from it only when
// the gate ends, so a callback replaced before then takes effect.
std::shared_ptr<QKContentParentalGate> QKContentParentalGate::new_(const std::shared_ptr<QKContentStack>& stack,
                                                                   const TablePtr& given) {
    const TablePtr params = given ? given : Table::make();
    std::shared_ptr<QKContentParentalGate> content(new QKContentParentalGate());
    content->params_ = params;
    content->contentStack_ = stack;
    if (params->get("stylesheet").isNil()) params->set("stylesheet", defaultData()->get("stylesheet"));
    Value sheetValue = params->get("stylesheet");
    // A string is a module path to require, while a table is used directly. If neither yields a
    // table, construction stops with an error before anything is drawn.
    if (sheetValue.isString()) sheetValue = QKRequire::globalRequire(sheetValue.asString());
    if (!sheetValue.isTable()) throw Error("QKContentParentalGate: no style sheet");
    const TablePtr sheet = sheetValue.asTable();
    content->buttonSound_ = QKBoxContent::loadButtonSound(sheet);

    QKBoxContent::addStackHooks(content, &QKContentParentalGate::onStart, &QKContentParentalGate::onStop);

    const auto m = QKGlobals::screenMetrics();
    // The background goes into the content itself. The other visible parts go into `boxGroup_`,
    // the group that is passed to `showBox` and `finishBox`.
    if (const auto background =
            styled("newBackground", Table::make({{"style", sheet->get("background")["Default"]}}))) {
        background->setPosition(m.centerX, m.centerY);
        content->insert(background);
    }
    // The group sits at the screen centre, so the positions below count from the middle of the
    // box: the icon at (-100, -125) lies to the upper left.
    content->boxGroup_ = std::make_shared<Group>();
    content->boxGroup_->setPosition(m.centerX, m.centerY);
    content->insert(content->boxGroup_);
    const Value dims = sheet->get("boxDimensions");
    const double width = dims["width"].numberOr(220);
    const double height = dims["height"].numberOr(300);
    // Skips a piece that could not be made, so a missing picture leaves a gap but does not stop
    // the gate. Later pieces lie over earlier ones, hence the box comes first.
    auto put = [&](const DisplayObjectPtr& object, Point at) {
        if (!object) return;
        object->setPosition(at.x, at.y);
        content->boxGroup_->insert(object);
    };
    put(styled("newBox", Table::make({{"style", sheet->get("box")["Default"]}, {"width", width}, {"height", height}})),
        {0, 0});
    if (const Value header = sheet->get("border")["Header"]; header.isTable()) {
        put(styled("newBorder", Table::make({{"style", header}, {"width", width}, {"height", height}})), {0, 0});
    }
    const Value images = sheet->get("images");
    if (images["icon"].isTable()) put(styled("newImage", images["icon"].asTable()), position(sheet, "Icon"));

    // The answer holder, and the question ending where the answer box begins.
    auto holder = std::make_shared<Group>();
    const Point holderAt = position(sheet, "Answer");
    holder->setPosition(holderAt.x, holderAt.y);
    // Stays 0 without an answer box picture; the question then ends at the holder's own position.
    double boxWidth = 0;
    if (images["answerBox"].isTable()) {
        if (const auto box = styled("newImage", images["answerBox"].asTable())) {
            boxWidth = box->contentWidth();
            holder->insert(box);
        }
    }
    const Point answerAt = position(sheet, "AnswerText");
    content->answerText_ = styled("newText", Table::make({{"style", sheet->get("text")["AnswerText"]}, {"label", ""}}));
    if (content->answerText_) {
        content->answerText_->setPosition(answerAt.x, answerAt.y);
        holder->insert(content->answerText_);
    }
    content->boxGroup_->insert(holder);

    Random& random = Engine::current().random();
    // The sum is drawn first, from 10 to 99, so the right answer always has two digits, which is
    // the length at which `pressDigit` checks. The first number stays below the sum, so the second
    // is at least 1. A sum of 47 with a first number of 9 gives "09 + 38 = ".
    const long long sum = random.integer(10, 99);
    const long long first = random.integer(1, sum - 1);
    content->correctAnswer_ = static_cast<int>(sum);
    char question[32];
    std::snprintf(question, sizeof question, "%02d + %02d = ", static_cast<int>(first), static_cast<int>(sum - first));
    content->question_ = question;
    // The default sheet sets no "Question" position, so the fallback applies: the left edge of the
    // answer box. With the holder at x 40 and a box 60 wide that is 40 - 30 = 10, and the anchor
    // of 1 puts the right end of the text there.
    const Point questionAt = position(sheet, "Question", {holderAt.x - boxWidth / 2, holderAt.y});
    if (const auto q = styled(
            "newText", Table::make({{"style", sheet->get("text")["AnswerText"]}, {"label", content->question_}}))) {
        q->setAnchorX(1);
        put(q, questionAt);
    }

    // The keypad.
    std::weak_ptr<QKContentParentalGate> weak = content;
    const Value offsets = sheet->get("answerNumbersOffsets");
    const double X = offsets["xOffset"].numberOr(80);
    const double Y = offsets["yOffset"].numberOr(70);
    const double Y0 = offsets["initialY"].numberOr(-60);
    // Makes one key of the box and inserts it there. The button is returned so that the content
    // can keep it in a field; it is null when it could not be made.
    auto key = [&](const Value& style, const Value& label, Point at, Function onRelease, const Value& extra = {}) {
        auto options =
            Table::make({{"style", style}, {"label", label}, {"x", at.x}, {"y", at.y}, {"onRelease", onRelease}});
        // Extra content sits on the button's default look, centred on it.
        if (!extra.isNil())
            options->set("extraContent",
                         Table::make({{"default", Table::make({{"group", extra}, {"xOffset", 0}, {"yOffset", 0}})}}));
        const auto button = styled("newButton", options);
        if (button) content->boxGroup_->insert(button);
        return button;
    };
    const Value numberStyle = sheet->get("button")["AnswerNumber"];
    for (int digit = 0; digit <= 9; ++digit) {
        // Calculator order, with 7 8 9 in row 0 and 0 alone in the middle of row 3. With the
        // default offsets of 55, 55 and -50, digit 1 has row 2 - 0 = 2 and column 0 - 1 = -1, so
        // it sits at (-55, 60); 9 sits at (55, -50) and 0 at (0, 115).
        const int row = digit == 0 ? 3 : 2 - (digit - 1) / 3;
        const int column = digit == 0 ? 0 : (digit - 1) % 3 - 1;
        content->digitKeys_[static_cast<std::size_t>(digit)] =
            key(numberStyle, Value(std::to_string(digit)), {column * X, Y0 + row * Y},
                Function::fromVoid([weak, digit](const Values&) {
                    if (const auto self = weak.lock()) self->pressDigit(digit);
                }));
    }
    const Function erase = Function::fromVoid([weak](const Values&) {
        if (const auto self = weak.lock()) self->pressErase();
    });
    // A sheet with its own erase style wins. The default sheet has none, so the key takes the look
    // of a number button with the erase picture on top, to the right of 0. With neither there is
    // no erase key.
    if (const Value eraseStyle = sheet->get("button")["EraseButton"]; eraseStyle.isTable()) {
        content->eraseKey_ = key(eraseStyle, Value(), {X, Y0 + 3 * Y}, erase);
    } else if (images["eraseButton"].isTable()) {
        content->eraseKey_ = key(numberStyle, Value(), {X, Y0 + 3 * Y}, erase,
                                 Value(styled("newImage", images["eraseButton"].asTable())));
    }

    if (images["titleHolder"].isTable())
        put(styled("newImage", images["titleHolder"].asTable()), position(sheet, "TitleHolder"));
    // The title is translated once, here, so a later change of language does not reach a gate that
    // is already built.
    const Point titleAt = position(sheet, "Title");
    put(styled("newText", Table::make({{"style", sheet->get("text")["Title"]},
                                       {"label", QKI18n::translate(Value("QKContentParentalGate Title"))},
                                       {"width", 300},
                                       {"align", "center"}})),
        titleAt);
    // Placed 5 units in from the top right corner: for the default 220 x 300 box that is (105,
    // -145). Unlike the back key, this way out passes on `onCloseEvent`.
    content->closeButton_ = key(sheet->get("button")["CloseButton"], Value(), {width / 2 - 5, -height / 2 + 5},
                                Function::fromVoid([weak](const Values&) {
                                    const auto self = weak.lock();
                                    if (!self) return;
                                    self->playButtonSound();
                                    self->finish(self->params_->get("onCloseEvent"));
                                }));

    // Comes after the box has been filled; `onStart` brings the box into view through `showBox`.
    QKBoxContent::hideUntilShown(content, content->boxGroup_);
    return content;
}

// A stack given here replaces the one from `new_`; without one the earlier stack stays in use. The
// touch lock is tied to the stack and is skipped if that is gone.
void QKContentParentalGate::onStart(const std::shared_ptr<QKContentStack>& stack) {
    active_ = true;
    if (stack) contentStack_ = stack;
    const auto locked = contentStack_.lock();
    if (locked) QKTouchLocker::lockGlobalTouch(locked, 8);
    const auto self = std::static_pointer_cast<QKContentParentalGate>(shared_from_this());
    std::weak_ptr<QKContentParentalGate> weak = self;
    std::weak_ptr<QKContentStack> weakStack = contentStack_;
    const auto backKeys = QKBackKeyListeners::getSharedInstance();
    // The token is the content itself, held weakly by the lock set.
    backKeys->lock(Value(self));
    // The back-key lock is taken before this call because the callback passed here releases it. In
    // the other order, a callback that ran at once would come too early and the key would stay
    // locked.
    QKBoxContent::showBox(self, boxGroup_, weakStack, [weak] {
        if (const auto content = weak.lock()) content->unlockBackKey();
    });
    // Kept in a field because `deactivate` needs the same function to remove it. The back key ends
    // the gate with a nil callback, so none of the caller's events is passed on, and the listener
    // answers true even when the content is gone.
    backKeyListener_ = Function([weak](const Values&) -> Values {
        if (const auto content = weak.lock()) content->finish(Value());
        return {true};
    });
    backKeys->insertBackKeyListener(backKeyListener_);
}

// The guard makes repeated calls harmless: `finish` deactivates first, and a later `onStop` finds
// nothing left to remove.
void QKContentParentalGate::deactivate() {
    if (!active_) return;
    active_ = false;
    QKBoxContent::removeBackKeyListener(backKeyListener_);
}

// The unlock covers a gate that is stopped before the callback of `showBox` has released the back
// key; `deactivate` does not touch that lock.
void QKContentParentalGate::onStop() {
    deactivate();
    unlockBackKey();
}

// The token has to be the same content that `onStart` locked with.
void QKContentParentalGate::unlockBackKey() { QKBoxContent::unlockBackKey(Value(shared_from_this())); }

void QKContentParentalGate::playButtonSound() const { QKBoxContent::playButtonSound(buttonSound_); }

void QKContentParentalGate::showAnswer() {
    if (answerText_) answerText_->setProperty("text", Value(answer_));
}

// The click sounds on every press, but a digit counts only while the gate is active, so none is
// taken before the start or after the end. For a sum of 47, pressing 4 shows "4" and pressing 7
// makes "47", which is checked at once without a confirm key.
void QKContentParentalGate::pressDigit(int digit) {
    playButtonSound();
    if (!active_) return;
    answer_ += std::to_string(digit);
    showAnswer();
    if (answer_.size() == 2) checkAnswer(answer_);
}

// Since the second digit ends the gate, there is at most one digit to take back while it is
// active. With an empty answer only the sound and the redraw remain.
void QKContentParentalGate::pressErase() {
    playButtonSound();
    if (!answer_.empty()) answer_.pop_back();
    showAnswer();
}

// Compares text, not numbers. A leading zero such as "07" is therefore wrong, which costs nothing
// because every sum is at least 10. If the caller gave no such event, `finish` gets nil.
void QKContentParentalGate::checkAnswer(const std::string& text) {
    finish(params_->get(text == std::to_string(correctAnswer_) ? "onRightAnswerEvent" : "onWrongAnswerEvent"));
}

// Deactivating first means that digits no longer count and the back-key listener is gone before
// the box is taken down. The stack may have died by now, in which case a null one is passed.
void QKContentParentalGate::finish(const Value& callback) {
    deactivate();
    QKBoxContent::finishBox(std::static_pointer_cast<Group>(shared_from_this()), boxGroup_, contentStack_.lock(),
                            callback);
}

Value QKContentParentalGate::module() { return Value(QKBoxContent::moduleTable<QKContentParentalGate>()); }

// `defaultData` spells out the style sheet's module name from `kFolder`, so a new folder or name
// has to stay in step with it.
void QKContentParentalGate::defineModules(const std::string& libPath) {
    QKBoxContent::defineModules(libPath, kFolder, "QKContentParentalGate", &module, &stylesheet, &defaultData);
}

}  // namespace qk
