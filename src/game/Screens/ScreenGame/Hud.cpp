/*
 * Builds the display drawn over the card table, with counters for moves, score and time, a row of
 * buttons, the Auto button and the closing congratulations, and keeps it current. Data comes in as
 * signals: the chronometer's event drives the time, and a score signal brings score and moves
 * together. Each new counter value goes to the screen and to the settings file. Taps go out as
 * notifications, so nothing here calls the game directly. A hud must be created before it is
 * started, and it listens only between start and stop.
 */
#include "game/Screens/ScreenGame/Hud.hpp"

#include <cmath>

#include "game/Screens/ScreenGame/GameConstants.hpp"
#include "game/Screens/TextStyle.hpp"
#include "platform/display/Images.hpp"
#include "platform/display/TextObject.hpp"
#include "platform/graphics/Fonts.hpp"
#include "platform/system/Runtime.hpp"
#include "platform/text/Format.hpp"
#include "platform/widget/Widget.hpp"
#include "qklibrary/QKChronometer.hpp"
#include "qklibrary/QKGameObject.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKNotification.hpp"
#include "qklibrary/QKSettingsFile.hpp"
#include "qklibrary/QKStyle.hpp"
#include "qklibrary/QKTransitionImproved.hpp"
#include "qklibrary/widgetLibrary/widget_button.hpp"

namespace qk::game {
namespace {

constexpr const char* kScoreChanged = "kIngameScoreChanged";
constexpr const char* kShowAutoComplete = "kShowAutoCompleteButton";

// The bottom row's y, its buttons' x offsets from the left edge and the row's moves.
double rowY(const QKGlobals::ScreenMetrics& m) {
    return m.screenBottom - Hud::kButtonHeight / 2 - Hud::kButtonGap - 50;
}
double buttonX(const QKGlobals::ScreenMetrics& m, int k) {
    // Counts k from 0 and lands on a button's centre: k = 0 is one gap and half a width in from
    // the left edge, k = 1 is two gaps and one and a half widths in.
    return m.screenLeft + (k + 0.5) * Hud::kButtonWidth + (k + 1) * Hud::kButtonGap;
}
// Slide distances are relative, and y grows downward. Once Auto has shown, the row stands 110 low,
// so the 120 upward at the end leaves it 10 above where it was built.
constexpr double kRowDownForAuto = 110;
constexpr double kAutoRiseFrom = 100;
constexpr double kRowUpAtEnd = 120;
constexpr double kAutoDownAtEnd = 110;
constexpr double kSlideTime = 500;

// The buttons that speak to the game share one signal and differ only in phase, so the phase
// strings must match what its receiver tests for.
void notifyGame(const char* phase) {
    QKNotification::shared()->notify(Value("kGameNotification"), {Value(Table::make({{"phase", phase}}))});
}

// The style key picks an entry of TextStyle: build passes 1 for the counter values and 2 for their
// titles.
DisplayObjectPtr makeText(const std::string& label, const Value& styleKey, double x, double y) {
    return QKStyle::newText(
        Table::make({{"label", label}, {"style", Value(TextStyle::style(styleKey))}, {"x", x}, {"y", y}}));
}

DisplayObjectPtr makeButton(const char* label, double x, double y, Function onRelease) {
    widget_button::install();
    const Value white(Table::list({1, 1, 1, 1}));
    return widget::newButton(Table::make({{"defaultFile", Hud::kButtonImage},
                                          {"overFile", Hud::kButtonPressedImage},
                                          {"width", Hud::kButtonWidth},
                                          {"height", Hud::kButtonHeight},
                                          {"label", label},
                                          {"font", Fonts::kSystemFont},
                                          {"fontSize", Hud::kButtonFontSize},
                                          {"labelColor", Value(Table::make({{"default", white}, {"over", white}}))},
                                          {"onRelease", std::move(onRelease)},
                                          {"x", x},
                                          {"y", y}}));
}

// White on the table, it stands over the cards when the game ends, so a dark outline (copies of
// the text around it) keeps it readable on white card faces as well as on every table.
TablePtr congratulationsStyle() {
    const auto copyAt = [](double x, double y) { return Value(Table::make({{"x", x}, {"y", y}})); };
    // Scaling by the root of one half puts the diagonal copies as far out as the straight ones.
    // For d = 2 each axis moves about 1.41, and the length is 2 again, so the outline is evenly
    // thick.
    const double d = Hud::kCongratulationsOutline, diagonal = d * std::sqrt(0.5);
    const Value around(
        Table::list({copyAt(-d, 0), copyAt(d, 0), copyAt(0, -d), copyAt(0, d), copyAt(-diagonal, -diagonal),
                     copyAt(diagonal, -diagonal), copyAt(-diagonal, diagonal), copyAt(diagonal, diagonal)}));
    const auto style = [](const Value& color) {
        return Table::make(
            {{"font", Fonts::kSystemFontBold}, {"size", Hud::kCongratulationsFontSize}, {"color", color}});
    };
    TablePtr text = style(Value(Table::list({1, 1, 1, 1})));
    text->set("shadowStyle", Value(style(Value(Table::list({0, 0, 0, 1})))));
    text->set("shadowOffset", around);
    return text;
}

// Adapts a sender without parameters to a button's release handler; the release event's arguments
// are dropped.
Function signalling(std::function<void()> send) {
    return Function::fromVoid([send = std::move(send)](const Values&) { send(); });
}

// A new text on a counter keeps the counter centred on the spot it was built on.
void setCounter(const DisplayObjectPtr& text, const std::string& value) {
    // The spot is read before the text changes and set again after the anchors, so a wider value
    // such as 100 after 99 grows to both sides alike.
    const double x = text->x(), y = text->y();
    if (auto t = std::dynamic_pointer_cast<TextObject>(text)) t->setText(value);
    else text->setProperty("text", Value(value));
    text->setAnchorX(0.5);
    text->setAnchorY(0.5);
    text->setPosition(x, y);
}

// With delta set, dy is an offset from the object's present y. A plain slide ends dy away, while a
// slide with from begins dy away and ends where the object stood.
void slide(const DisplayObjectPtr& object, double dy, bool from = false) {
    auto params = Table::make({{"y", dy}, {"delta", true}, {"time", kSlideTime}, {"transition", "linear"}});
    if (from) QKTransitionImproved::from(Value(object), params);
    else QKTransitionImproved::to(Value(object), params);
}

}  // namespace

std::shared_ptr<Hud> Hud::create(const TablePtr&) {
    // Building is a step of its own because build hands out weak_from_this, which is empty until a
    // shared_ptr owns the hud; in the constructor the hooks would get a dead reference.
    std::shared_ptr<Hud> hud(new Hud());
    hud->build();
    return hud;
}

Hud::~Hud() = default;

void Hud::build() {
    group_ = std::make_shared<Group>();
    const QKGlobals::ScreenMetrics m = QKGlobals::screenMetrics();
    // Horizontal insets are for a width of 320 and grow with the screen: at 640, s is 2 and the
    // moves counter stands 100 from the left edge. The vertical offsets are not scaled.
    const double s = m.screenWidth / 320;

    const double movesX = m.screenLeft + 50 * s, timeX = m.screenRight - 45 * s;
    const double titleY = m.screenTop + 9, valueY = m.screenTop + 29;
    movesTitle_ = makeText("Moves", 2, movesX, titleY);
    movesText_ = makeText("0", 1, movesX, valueY);
    scoreTitle_ = makeText("Score", 2, m.centerX, titleY);
    scoreTextGroup_ = std::make_shared<Group>();
    scoreText_ = makeText("0", 1, m.centerX, valueY);
    scoreTextGroup_->insert(scoreText_);
    timeTitle_ = makeText("Time", 2, timeX, titleY);
    timeText_ = makeText(formatTime(0), 1, timeX, valueY);
    for (const auto& o : {movesTitle_, movesText_, scoreTitle_, timeTitle_, timeText_}) group_->insert(o);
    group_->insert(scoreTextGroup_);

    bottomButtons_ = std::make_shared<Group>();
    const double y = rowY(m);
    undoButton_ = makeButton("Undo", buttonX(m, 0), y, signalling([] { notifyGame("clickedUndoButton"); }));
    hintButton_ = makeButton("Hint", buttonX(m, 1), y, signalling([] { notifyGame("hint"); }));
    newButton_ = makeButton("New", buttonX(m, 2), y,
                            signalling([] { QKNotification::shared()->notify(Value("kShowRestartGamePopup")); }));
    for (const auto& b : {undoButton_, hintButton_, newButton_}) bottomButtons_->insert(b);
    group_->insert(bottomButtons_);

    // The hooks hold the hud weakly, since the hud itself owns the group they are attached to.
    // They let start and stop, which address the group, end up in onStart and onStop.
    auto hooks = Table::make({
        {"onStart", Function::fromVoid(weakCall(weak_from_this(), &Hud::onStart))},
        {"onStop", Function::fromVoid(weakCall(weak_from_this(), &Hud::onStop))},
    });
    const auto& names = GameConstants::kGameObjectNotifications;
    QKGameObject::addFeaturesTo(
        Value(group_), Value(hooks),
        Value(Table::make({{"pause", names.pause}, {"resume", names.resume}, {"stop", names.stop}})));
}

void Hud::start() { QKGameObject::of(Value(group_))->start(); }
void Hud::stop() { QKGameObject::of(Value(group_))->stop(); }

void Hud::onStart() {
    // The flag makes a repeated start harmless: a second one keeps the present subscriptions and
    // does not register again.
    if (listening_) return;
    listening_ = true;
    // Events carry the event first; hub signals carry the hub, then the payload.
    chronometerEvents_ = kernel::runtime().listen(
        kChronometerEvent,
        Function::fromVoid([updateTimeText = weakCall(weak_from_this(), &Hud::updateTimeText)](const Values& a) {
            const Value& event = arg(a, 0);
            if (event.isTable()) updateTimeText(event["time"].numberOr(0));
        }));
    const auto hub = QKNotification::shared();
    scoreChanges_ = hub->subscribe(
        kScoreChanged, Function::fromVoid([onScoreChanged = weakCall(weak_from_this(), &Hud::onScoreChanged)](
                                              const Values& a) { onScoreChanged(arg(a, 1)); }));
    autoCompleteShown_ =
        hub->subscribe(kShowAutoComplete, Function::fromVoid(weakCall(weak_from_this(), &Hud::showAutoCompleteButton)));
}

// Lets go of all three subscriptions and clears the flag, so a later start can subscribe afresh.
// The counters keep their last values.
void Hud::onStop() {
    if (!listening_) return;
    listening_ = false;
    scoreChanges_.reset();
    autoCompleteShown_.reset();
    chronometerEvents_.reset();
}

void Hud::onScoreChanged(const Value& payload) {
    updateScoreText(payload["score"]);
    updateMovesText(payload["moves"]);
}

std::string Hud::formatTime(double seconds) {
    // Minutes and seconds are cut, not rounded, and padded to two digits: 125.7 seconds gives 2
    // and 5, shown as 02:05. Hours are not split off, so 3600 seconds reads 60:00.
    return formatArgs("%2.2d:%2.2d", std::trunc(seconds / 60), std::trunc(std::fmod(seconds, 60)));
}

void Hud::updateScoreText(const Value& score) {
    // A payload without a numeric score shows 0. The settings file receives the same formatted
    // text, not the number.
    const std::string text = formatArgs("%d", score.numberOr(0));
    setCounter(scoreText_, text);
    QKSettingsFile::write("kCurrentScore", Value(text), true);
}

void Hud::updateMovesText(const Value& moves) {
    // A missing count shows 0, a number is formatted as an integer, and any other value is shown
    // in its own string form.
    const std::string text = moves.isNil() ? "0" : moves.isNumber() ? formatArgs("%d", moves) : moves.toString();
    setCounter(movesText_, text);
    QKSettingsFile::write("kNumberOfMoves", Value(text), true);
}

void Hud::updateTimeText(double seconds) {
    setCounter(timeText_, formatTime(seconds));
    time_ = seconds;
    // The stored time is whole seconds as text, so 125.7 is written as 125, while time_ keeps the
    // fraction.
    QKSettingsFile::write("kCurrentTime", Value(formatArgs("%d", std::floor(seconds))), true);
}

void Hud::hintButtonEvent() { notifyGame("hint"); }

void Hud::showAutoCompleteButton() {
    // The signal may come more than once; without this test each repeat would push the row down
    // another 110 and add another button.
    if (showingAutoCompleteButton_) return;
    slide(bottomButtons_, kRowDownForAuto);
    showingAutoCompleteButton_ = true;
    const QKGlobals::ScreenMetrics m = QKGlobals::screenMetrics();
    // Auto is built at the place of the first button, which the row has just begun to leave, and
    // rises into it from 100 below.
    autoCompleteButton_ = makeButton("Auto", buttonX(m, 0), rowY(m), signalling([] { notifyGame("autoComplete"); }));
    slide(autoCompleteButton_, kAutoRiseFrom, true);
    group_->insert(autoCompleteButton_);
}

void Hud::showEndOfGame() {
    const QKGlobals::ScreenMetrics m = QKGlobals::screenMetrics();
    const DisplayObjectPtr text = QKStyle::newText(Table::make({{"label", kCongratulationsText},
                                                                {"style", Value(congratulationsStyle())},
                                                                {"x", m.centerX},
                                                                {"y", m.centerY}}));
    // Starts invisible and at about half size, so the tween below fades the text in while it grows
    // to 1.2. With a loop count of -1 it goes on swinging between the two states.
    text->setAlpha(0);
    text->setXScale(0.51);
    text->setYScale(0.51);
    group_->insert(text);
    congratulations_ = text;
    QKTransitionImproved::to(Value(text), Table::make({{"alpha", 1},
                                                       {"xScale", 1.2},
                                                       {"yScale", 1.2},
                                                       {"time", 2000},
                                                       {"transition", "outElastic"},
                                                       {"loopCount", -1},
                                                       {"loopDirection", "bounce"}}));

    // Undo and Hint turn invisible but stay in the row, so New keeps its place and is the one left
    // to see as the row moves up.
    undoButton_->setAlpha(0);
    hintButton_->setAlpha(0);
    slide(bottomButtons_, -kRowUpAtEnd);
    if (autoCompleteButton_) slide(autoCompleteButton_, kAutoDownAtEnd);
}

DisplayObjectPtr Hud::insertRibbon() {
    const Value make = QKGlobals::get("Ribbon")["new"];
    const DisplayObjectPtr ribbon = make.isFunction() ? arg(make.asFunction()({}), 0).as<DisplayObject>() : nullptr;
    // Thrown before the old ribbon is touched, so a failed call leaves the present one in place.
    if (!ribbon) throw Error("Hud: insertRibbon - the global Ribbon is not bound to a module with new");
    // The earlier ribbon is removed only while it still belongs to this group; one that was taken
    // out or moved to another parent is left alone.
    if (ribbon_ && ribbon_->parent() == group_.get()) ribbon_->removeSelf();
    group_->insert(ribbon);
    ribbon_ = ribbon;
    return ribbon;
}

bool Hud::hasCongratulations() const { return static_cast<bool>(congratulations_); }

}  // namespace qk::game
