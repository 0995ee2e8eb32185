/*
 * Runs the playing scene: it keeps one game and its display and joins them to hub signals and
 * system events. Creating the scene builds the listener table and a first game; entering
 * subscribes and then starts both, and leaving stops them and drops the subscriptions. The flag
 * shown_ makes a second enter or exit in a row do nothing. A restart uses the same pair of steps,
 * with a new game built in between from the stored mode.
 */
#include "game/Screens/ScreenGame/ScreenGame.hpp"

#include <vector>

#include "game/GameMain.hpp"
#include "game/QKConfig/GameConfiguration.hpp"
#include "game/Screens/ScreenGame/Game.hpp"
#include "game/Screens/ScreenGame/Hud.hpp"
#include "platform/display/DisplayObject.hpp"
#include "platform/native/Native.hpp"
#include "platform/system/Runtime.hpp"
#include "qklibrary/QKAnalytics.hpp"
#include "qklibrary/QKBackKeyListeners.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKNotification.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKSettingsFile.hpp"
#include "qklibrary/QKTimer.hpp"

namespace qk::game {
namespace {

constexpr const char* kRestartTitle = "Restart Game";
constexpr const char* kRestartMessage = "Do you want to restart the game?";
// YES stands second in the list given to the alert, counted from 1. Reordering that list means
// changing this number.
constexpr int kYesButton = 2;

// The view's "system" listener. Nothing listens to "kPauseGame": the game pauses itself on suspend.
void signalPauseOnSuspend(const Values& args) {
    const Value type = arg(args, 0)["type"];
    if (type == Value("applicationExit") || type == Value("applicationSuspend"))
        QKNotification::shared()->notify("kPauseGame");
}

// The parent test allows repeated removal: exitHandling and destroyScene may both reach the same
// groups.
void removeFromDisplay(const DisplayObjectPtr& object) {
    if (object && object->parent()) object->removeSelf();
}

}  // namespace

std::shared_ptr<ScreenGame> ScreenGame::create() { return std::shared_ptr<ScreenGame>(new ScreenGame()); }

void ScreenGame::defineModule() {
    QKRequire::define(kModuleName, [](const std::string&) { return Value(create()); });
}

// Replaces game_ and hud_ without stopping or removing the old pair, so exitHandling must run
// before it on a restart. The new pair is not started here; enterHandling does that.
void ScreenGame::newGame() {
    const Value mode = QKSettingsFile::read(kCurrentGameModeKey);
    const TablePtr config = GameConfiguration::make(mode);
    game_ = Game::create(config);
    view()->insert(game_->group());
    hud_ = Hud::create(config);
    // Inserted after the game's group, so the display lies above the cards.
    view()->insert(hud_->group());
    // The mode's name after its "kGameMode_" prefix ("Classic_FaceUp").
    const std::string modeName = mode.isString() ? mode.asString() : mode.toString();
    // A name of 10 characters or fewer is sent as an empty string; substr(10) on a shorter one
    // would throw out_of_range.
    QKAnalytics::sendEventHit(kStartedMatchCategory, Value(), modeName.size() > 10 ? modeName.substr(10) : "");
}

void ScreenGame::createScene(const TablePtr&) {
    QKAnalytics::setScreenName(kAnalyticsScreenName);
    buildListeners();
    newGame();
    // Starts the count again for each created scene; the first restart makes it 2.
    QKSettingsFile::write(kNumberOfGamesKey, 1);
    QKTimer::addTimerControlsToTable(Value(view()));
}

void ScreenGame::enterScene(const TablePtr&) { enterHandling(); }
void ScreenGame::exitScene(const TablePtr&) { exitHandling(); }

void ScreenGame::destroyScene(const TablePtr&) {
    // Covers a scene destroyed while still shown: the game is stopped and the subscriptions end
    // before the pointers are cleared.
    if (shown_) exitHandling();
    removeGameAndHud();
    game_ = nullptr;
    hud_ = nullptr;
    listeners_ = nullptr;
}

void ScreenGame::enterHandling() {
    if (shown_) return;
    shown_ = true;
    QKSettingsFile::write(kFirstPlayKey, false);
    QKBackKeyListeners::getSharedInstance()->addHomeBackKeyListener();
    // destroyScene clears the table, so a scene entered again after that needs a new one before it
    // can subscribe.
    if (!listeners_) buildListeners();
    // Subscribed before the game starts, so a signal sent during start already reaches the scene.
    hubListeners_ = QKNotification::shared()->subscribe(Value(listeners_), Value(view()));
    systemEvents_ = kernel::runtime().listen("system", Function::fromVoid(&signalPauseOnSuspend));
    if (game_) game_->start();
    if (hud_) hud_->start();
}

void ScreenGame::exitHandling() {
    if (!shown_) return;
    // Cleared before the work below, so a nested call returns at once.
    shown_ = false;
    if (game_) game_->stop();
    if (hud_) hud_->stop();
    removeGameAndHud();
    if (auto timers = QKTimer::timerControls(Value(view()))) timers->stopAllTimers();
    QKBackKeyListeners::getSharedInstance()->removeHomeBackKeyListener();
    systemEvents_.reset();
    hubListeners_.reset();
}

void ScreenGame::removeGameAndHud() {
    if (game_) removeFromDisplay(game_->group());
    if (hud_) removeFromDisplay(hud_->group());
}

// The hub holds the pairs' functions weakly and this table holds them; each reaches the scene by a
// weak call, so a late signal after the scene has gone does nothing.
void ScreenGame::buildListeners() {
    const std::weak_ptr<ScreenGame> weak = std::static_pointer_cast<ScreenGame>(shared_from_this());
    const auto handler = [&weak](void (ScreenGame::*method)()) { return Function::fromVoid(weakCall(weak, method)); };
    listeners_ = Table::make({
        {"kStopGame", Table::make({{"finish", handler(&ScreenGame::stopGame)}})},
        {"kShowRestartGamePopup", handler(&ScreenGame::showRestartGamePopup)},
        {"kRestartGame", handler(&ScreenGame::restartGame)},
        {"kChangedHighlightCardsEnabled", handler(&ScreenGame::changedHighlightCardsEnabled)},
    });
}

void ScreenGame::changedHighlightCardsEnabled() {
    if (hud_) hud_->hintButtonEvent();
}

// After a win and after giving up alike; the result itself is not read here.
void ScreenGame::stopGame() {
    // From here on hasCongratulations is true, and the next request for a new game skips the
    // question.
    if (hud_) hud_->showEndOfGame();
    GameMain::callAdPlugin("show", {Value("interstitial")});
}

void ScreenGame::showRestartGamePopup() {
    // A finished game has no progress to lose, so it restarts without asking.
    if (hud_ && hud_->hasCongratulations()) {
        stopHudAndGameAndRestart();
        return;
    }
    Native* native = Native::current();
    if (!native) return;
    const std::weak_ptr<ScreenGame> weak = std::static_pointer_cast<ScreenGame>(shared_from_this());
    native->alerts().show(kRestartTitle, kRestartMessage, {"NO", "YES"}, [weak](const AlertAnswer& answer) {
        // NO and any answer other than a click leave the game running.
        if (answer.action != AlertAnswer::Action::Clicked || answer.index != kYesButton) return;
        // The answer comes later, when the scene may be gone or no longer shown; either case drops
        // it.
        if (auto self = weak.lock(); self && self->shown_) self->stopHudAndGameAndRestart();
    });
}

// exitHandling, reached through the signal, calls stop on both again, so their stop must bear a
// second call.
void ScreenGame::stopHudAndGameAndRestart() {
    if (hud_) hud_->stop();
    if (game_) game_->stop();
    QKNotification::shared()->notify(Value(Table::list({"kRestartGame"})));
}

void ScreenGame::restartGame() {
    // Runs while "kRestartGame" is being delivered, so the hub subscription is dropped here and
    // made anew by enterHandling within that delivery. It also clears shown_, without which
    // enterHandling would return at once.
    exitHandling();
    newGame();
    const Value count = QKSettingsFile::read(kNumberOfGamesKey);
    // A stored 1 becomes 2; a value that is no number counts as 0 and becomes 1.
    QKSettingsFile::write(kNumberOfGamesKey, (count.isNumber() ? count.asNumber() : 0) + 1);
    enterHandling();
}

}  // namespace qk::game
