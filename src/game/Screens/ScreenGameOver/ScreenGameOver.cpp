/*
 * Shows the result of a finished game over the game scene and offers a new one. Creation records
 * the result and builds the whole view hidden; entering connects touch, back key and a timer, and
 * whichever of touch and timer comes first runs the same one-time show routine. The button and the
 * back key share one action, which signals the restart and hides the overlay. Closures hold the
 * scene weakly, and a running count of creations tells a late timer that its showing is over.
 */
#include "game/Screens/ScreenGameOver/ScreenGameOver.hpp"

#include <cmath>
#include <cstdio>

#include "game/QKConfig/QKAudioConfig.hpp"
#include "game/Screens/GeneralStyleSheet.hpp"
#include "game/Screens/ScreenGame/ScreenGame.hpp"
#include "game/Screens/TextStyle.hpp"
#include "platform/OptionReader.hpp"
#include "platform/system/Loop.hpp"
#include "qklibrary/QKAnalytics.hpp"
#include "qklibrary/QKAudio.hpp"
#include "qklibrary/QKBackKeyListeners.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKNotification.hpp"
#include "qklibrary/QKRating.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKSettingsFile.hpp"
#include "qklibrary/QKStyle.hpp"
#include "qklibrary/QKStylePanels.hpp"
#include "qklibrary/QKTransitionImproved.hpp"
#include "qklibrary/QKWidget/Core/ButtonOld.hpp"

namespace qk::game {
namespace {

constexpr const char* kWinTitle = "title_youwin";
constexpr const char* kLossTitle = "title_nomoremoves";

Value sound(const char* name) {
    // A table bound as a global wins; the module is loaded only when no table is bound. The result
    // is nil when neither gives a table.
    Value config = QKGlobals::get("QKAudioConfig");
    if (!config.isTable()) config = QKRequire::globalRequire(QKGlobals::libConfigPath() + QKAudioConfig::kModuleName);
    return config.isTable() ? config["sounds"][name] : Value();
}

void play(const char* name) {
    if (const Value s = sound(name); !s.isNil()) QKAudio::playSound(s);
}

// A count or a best as the holder shows it: whole numbers without a fraction.
std::string numberText(double n) {
    // 120 becomes "120", while 12.5 takes Value's own form. The limit of 1e15 keeps the cast to
    // long long in range.
    if (std::isfinite(n) && n == std::floor(n) && std::fabs(n) < 1e15) return std::to_string(static_cast<long long>(n));
    return Value(n).toString();
}

// The whole seconds of a time in seconds; a negative or non-finite time counts as 0.
int wholeSeconds(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0) return 0;
    return clampToInt(std::floor(seconds));
}

}  // namespace

std::string ScreenGameOver::formatTime(double seconds) {
    const int t = wholeSeconds(seconds);
    char text[32];
    // 125.9 seconds become 125, shown as 02:05. Minutes do not roll over into hours, so 3600
    // seconds read 60:00.
    std::snprintf(text, sizeof text, "%2.2d:%2.2d", t / 60, t % 60);
    return text;
}

std::shared_ptr<ScreenGameOver> ScreenGameOver::create() {
    // The constructor is private, so std::make_shared cannot be used here.
    return std::shared_ptr<ScreenGameOver>(new ScreenGameOver());
}

void ScreenGameOver::defineModule() {
    QKRequire::define(kModuleName, [](const std::string&) { return Value(create()); });
}

DisplayObjectPtr ScreenGameOver::value(const std::string& column) const {
    return values_ ? values_->get(column).as<DisplayObject>() : nullptr;
}

DisplayObjectPtr ScreenGameOver::holder(const std::string& column) const {
    return holders_ ? holders_->get(column).as<DisplayObject>() : nullptr;
}

void ScreenGameOver::createScene(const TablePtr& event) {
    // A null event, or parameters that are not a table, count as no result, which builds the loss
    // form.
    const Value result = event ? event->get("params") : Value();
    const OptionReader read("ScreenGameOver", result.isTable() ? result : Value());

    // Counted on every creation, won or lost.
    const double wins = QKSettingsFile::read(kNumberOfWinsKey, Value(0)).numberOr(0) + 1;
    QKSettingsFile::write(kNumberOfWinsKey, Value(wins));
    // The remainder cycles through 1, 2 and 0: a count of 4 logs 1.
    QKRating::logEvent("wins", Value(std::fmod(wins, 3)));

    const Value mode = QKSettingsFile::read(ScreenGame::kCurrentGameModeKey);
    const std::string modeName = mode.isString() ? mode.asString() : mode.toString();
    // The size test guards substr, which throws when the start lies past the end; a mode of ten
    // characters or fewer is sent as an empty string.
    QKAnalytics::sendEventHit(kEndedMatchCategory, Value(), modeName.size() > 10 ? modeName.substr(10) : "",
                              Value(wholeSeconds(read.numberOr("time", 0))));

    // The scene is one per run and its view is made afresh for every showing.
    showing_ = false;
    ++showings_;
    build(result);
}

void ScreenGameOver::build(const Value& result) {
    const OptionReader read("ScreenGameOver", result.isTable() ? result : Value());
    const bool win = result.isTable() && result["win"].truthy();
    const double score = read.numberOr("score", 0), highScore = read.numberOr("highScore", 0);
    const double moves = read.numberOr("moves", 0), bestMoves = read.numberOr("bestMoves", 0);
    const double time = read.numberOr("time", 0);
    // The new-best test uses the whole seconds that are shown: 95.7 counts as 95 and so equals a
    // best of 95.
    const int t = wholeSeconds(time);
    const double bestTime = read.numberOr("bestTime", 0);

    const auto self = std::static_pointer_cast<ScreenGameOver>(shared_from_this());
    // The scene keeps these closures itself, so a strong pointer in them would make it own itself
    // and never be freed.
    const std::weak_ptr<ScreenGameOver> weak = self;
    newGameButtonEventClosure_ = Function([weak](const Values&) -> Values {
        if (const auto s = weak.lock()) s->newGameButtonEvent();
        return {Value(true)};
    });
    touchEventListenerClosure_ = Function([weak](const Values&) -> Values {
        if (const auto s = weak.lock()) s->touchEventListener();
        return {Value(true)};
    });

    const QKGlobals::ScreenMetrics m = QKGlobals::screenMetrics();
    const double cx = m.centerX, cy = m.centerY;
    contentGroup_ = std::make_shared<Group>();
    // Fresh tables, so value() and holder() find the objects of this showing and none of an
    // earlier one.
    values_ = Table::make();
    holders_ = Table::make();

    if (const auto dimmer =
            QKStyle::newBackground(Table::make({{"style", Value(GeneralStyleSheet::style("background", Value(2)))}}))
                .as<DisplayObject>()) {
        dimmer->setPosition(cx, cy);
        contentGroup_->insert(dimmer);
    }
    contentGroup_->insert(QKStyle::newBox(Table::make({{"style", Value(GeneralStyleSheet::style("box", Value(1)))},
                                                       {"width", kBoxWidth},
                                                       {"height", kBoxHeight},
                                                       {"x", cx},
                                                       {"y", cy}})));

    struct Column {
        const char* title;
        double x;
        std::string value;
        bool newBest;
        const char* newBestText;
        std::string bestText;
    };
    // A best of 0 for moves or time stands for no best yet, so a won game sets it; a tie counts as
    // a new best as well. With a best of 80 moves, a win in 80 gives the new-best text, while a
    // win in 81 shows the old best of 80.
    const Column columns[] = {
        {"Moves", cx - 60, numberText(moves), win && (moves <= bestMoves || bestMoves == 0), "NEW\nBEST",
         numberText(bestMoves)},
        {"Score", cx, numberText(score), win && (highScore <= score || score == 0), "NEW\nBEST!",
         numberText(highScore)},
        {"Time", cx + 60, formatTime(t), win && (t <= bestTime || bestTime == 0), "NEW\nBEST!", formatTime(bestTime)},
    };
    for (const Column& c : columns) {
        const Value styleId(c.newBest ? 2 : 1);
        // Captures by reference, which holds because it is called only within this pass of the
        // loop.
        auto text = [&](const std::string& label, double y) {
            auto object = QKStyle::newText(
                Table::make({{"style", Value(TextStyle::style(styleId))}, {"label", label}, {"x", c.x}, {"y", y}}));
            contentGroup_->insert(object);
            return object;
        };
        text(c.title, cy - 50);
        values_->set(c.title, Value(text(c.value, cy - 30)));
        const auto h =
            QKStyle::newHolder(Table::make({{"style", Value(GeneralStyleSheet::style("holder", styleId))},
                                            {"label", c.newBest ? std::string(c.newBestText) : "BEST\n" + c.bestText},
                                            {"x", c.x},
                                            {"y", cy + 20}}));
        contentGroup_->insert(h);
        holders_->set(c.title, Value(h));
    }

    title_ = QKStyle::newImage(Value(Table::make({{"name", win ? kWinTitle : kLossTitle},
                                                  {"imageSheet", GeneralStyleSheet::kGameOverSheetImage},
                                                  {"sheetInfo", GeneralStyleSheet::kGameOverSheetInfo}})))
                 .as<DisplayObject>();
    if (title_) {
        // Puts the title's upper edge on the box's upper edge: the box reaches 100 above the
        // centre, so a title 40 high is centred 80 above it.
        title_->setPosition(cx, cy - kBoxHeight / 2 + title_->height() / 2);
        contentGroup_->insert(title_);
    }

    const Function onRelease = Function::fromVoid([weak](const Values&) {
        if (const auto s = weak.lock()) s->newGameButtonEvent();
    });
    newGameButton_ =
        ButtonOld::compatible(Table::make({{"label", "New Game"},
                                           {"style", Value(GeneralStyleSheet::style("button", Value("default")))},
                                           {"onRelease", onRelease},
                                           {"x", cx},
                                           {"y", cy + kBoxHeight / 2}}));
    contentGroup_->insert(newGameButton_);
    // The function comes from the button's own table and may be absent, so its type is checked
    // first; it takes the button as its first argument. The button stays disabled until the
    // fade-in ends.
    if (const Value setEnabled = newGameButton_->userData()->get("setEnabled"); setEnabled.isFunction())
        setEnabled.asFunction()({Value(newGameButton_), Value(false)});

    // Invisible but hit-testable, the group can still receive the touch that shows it before the
    // timer does.
    contentGroup_->setAlpha(0);
    contentGroup_->setVisible(false);
    contentGroup_->setHitTestable(true);
    view()->insert(contentGroup_);
}

void ScreenGameOver::enterScene(const TablePtr&) {
    if (!contentGroup_) return;
    touch_ = contentGroup_->listen("touch", touchEventListenerClosure_);
    backKey_ = QKBackKeyListeners::getSharedInstance()->insert(newGameButtonEventClosure_, 1);
    const std::weak_ptr<ScreenGameOver> weak = std::static_pointer_cast<ScreenGameOver>(shared_from_this());
    // A timer left from an earlier showing does not show a later one.
    kernel::loop().performWithDelay(kShowDelay, Function::fromVoid([weak, showing = showings_](const Values&) {
                                        if (const auto s = weak.lock();
                                            s && s->contentGroup_ && s->showings_ == showing)
                                            s->touchEventListener();
                                    }));
}

void ScreenGameOver::exitScene(const TablePtr&) {
    touch_.reset();
    backKey_.reset();
}

void ScreenGameOver::touchEventListener() {
    // Both the touch and the timer end up here; the flag lets the first one through and turns
    // later calls into no-ops, so the fade and the sound do not start twice.
    if (showing_ || !contentGroup_) return;
    showing_ = true;
    contentGroup_->setVisible(true);
    // The fade can end after the button is gone, so the callback holds it weakly and checks.
    const std::weak_ptr<Group> button = newGameButton_;
    const Function enable = Function::fromVoid([button](const Values&) {
        const auto b = button.lock();
        if (!b) return;
        if (const Value setEnabled = b->userData()->get("setEnabled"); setEnabled.isFunction())
            setEnabled.asFunction()({Value(b), Value(true)});
    });
    QKTransitionImproved::to(
        Value(contentGroup_),
        Table::make({{"alpha", 1}, {"time", kFadeInTime}, {"transition", "linear"}, {"onComplete", enable}}));
    play(QKAudioConfig::kSFXLevelClear);
}

void ScreenGameOver::newGameButtonEvent() {
    play(QKAudioConfig::kSFXButton1);
    // The restart goes out whether or not a scene manager is current; without one only the hiding
    // is skipped.
    QKNotification::shared()->notify(Value(Table::list({"kRestartGame"})));
    if (SceneManager* scenes = SceneManager::current())
        scenes->hideOverlay(SceneOptions{.effect = "fade", .time = kHideTime});
}

}  // namespace qk::game
