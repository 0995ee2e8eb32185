/*
 * Builds the popup that tells the player no moves are left and lets them undo or finish. It is a
 * display object with game-object hooks: starting it puts the undo action on the back-key stack,
 * stopping it takes the action off. Showing it runs a fade-in and enables the buttons when the
 * fade ends. Both buttons close the popup the same way and differ only in the phase they send on
 * "kGameNotification".
 */
#include "game/Screens/ScreenGameOver/ScreenNoMoves.hpp"

#include "game/QKConfig/QKAudioConfig.hpp"
#include "game/Screens/GeneralStyleSheet.hpp"
#include "game/Screens/TextStyle.hpp"
#include "qklibrary/QKAudio.hpp"
#include "qklibrary/QKBackKeyListeners.hpp"
#include "qklibrary/QKGameObject.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKI18n.hpp"
#include "qklibrary/QKNotification.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKStyle.hpp"
#include "qklibrary/QKStyleButtons.hpp"
#include "qklibrary/QKStylePanels.hpp"
#include "qklibrary/QKTouchLocker.hpp"
#include "qklibrary/QKTransition.hpp"
#include "qklibrary/widgetLibrary/widget_button.hpp"

namespace qk::game {
namespace {

constexpr const char* kTitleFrame = "title_nomoremoves";

// The sound-table entry of a sound name: the bound `QKAudioConfig`, else its module.
Value sound(const char* name) {
    Value config = QKGlobals::get("QKAudioConfig");
    if (!config.isTable()) config = QKRequire::globalRequire(QKGlobals::libConfigPath() + QKAudioConfig::kModuleName);
    return config.isTable() ? config["sounds"][name] : Value();
}

void play(const char* name) {
    if (const Value s = sound(name); !s.isNil()) QKAudio::playSound(s);
}

}  // namespace

std::shared_ptr<ScreenNoMoves> ScreenNoMoves::new_() {
    std::shared_ptr<ScreenNoMoves> popup(new ScreenNoMoves());
    // build needs shared_from_this, which works only once a shared_ptr owns the object, so it
    // cannot run in the constructor.
    popup->build();
    return popup;
}

void ScreenNoMoves::build() {
    const auto self = std::static_pointer_cast<ScreenNoMoves>(shared_from_this());
    // The hooks, like the buttons and closures below, reach the popup weakly; the popup keeps
    // them, and strong pointers would keep it alive for good.
    const std::weak_ptr<ScreenNoMoves> weak = self;
    auto hooks = Table::make({
        {"onStart", Function::fromVoid(weakCall(weak, &ScreenNoMoves::onStart))},
        {"onStop", Function::fromVoid(weakCall(weak, &ScreenNoMoves::onStop))},
    });
    QKGameObject::addFeaturesTo(Value(self), Value(hooks));

    // The back key is consumed also when the popup has gone.
    backButtonEventClosure_ = Function([undo = weakCall(weak, &ScreenNoMoves::undoButtonEvent)](const Values&) {
        undo();
        return Values{Value(true)};
    });
    touchEventListenerClosure_ = Function::fromVoid(weakCall(weak, &ScreenNoMoves::touchEventListener));

    const QKGlobals::ScreenMetrics m = QKGlobals::screenMetrics();
    const double cx = m.centerX, cy = m.centerY;
    const TablePtr sheet = GeneralStyleSheet::get();
    // Without a style sheet each style is nil, instead of a null table being read.
    auto styleOf = [&](const char* kind, const Value& id) { return sheet ? sheet->get(kind)[id] : Value(); };

    dimmer_ = QKStyle::newBackground(Table::make({{"style", styleOf("background", 2)}})).as<DisplayObject>();
    if (dimmer_) {
        dimmer_->setPosition(cx, cy);
        insert(dimmer_);
    }
    box_ = QKStyle::newBox(Table::make(
        {{"style", styleOf("box", 1)}, {"width", kBoxWidth}, {"height", kBoxHeight}, {"x", cx}, {"y", cy}}));
    insert(box_);
    QKTouchLocker::lockLocalTouch(self, 0);

    title_ = QKStyle::newImage(Value(Table::make({{"name", kTitleFrame},
                                                  {"imageSheet", GeneralStyleSheet::kGameOverSheetImage},
                                                  {"sheetInfo", GeneralStyleSheet::kGameOverSheetInfo}})))
                 .as<DisplayObject>();
    if (title_) {
        // Half the box height up and half the title height down brings the two upper edges
        // together.
        title_->setPosition(cx, cy - kBoxHeight / 2 + title_->height() / 2);
        insert(title_);
    }
    message_ = QKStyle::newText(Table::make(
        {{"style", Value(TextStyle::style(1))}, {"label", QKI18n::t(Value("moves_text"))}, {"x", cx}, {"y", cy}}));
    insert(message_);

    // Both buttons sit on the box's lower edge and differ in label, x and action.
    auto button = [&](const char* key, double x, void (ScreenNoMoves::*action)()) {
        const Function onRelease = Function::fromVoid(weakCall(weak, action));
        auto b = QKStyle::newButton(Table::make({{"style", styleOf("button", "default")},
                                                 {"label", QKI18n::t(Value(key))},
                                                 {"x", x},
                                                 {"y", cy + kBoxHeight / 2},
                                                 {"onRelease", onRelease}}));
        insert(b);
        return b;
    };
    // The buttons stand a quarter of the box width left and right of the centre, so each is
    // centred on its half of the box.
    undoButton_ = button("moves_cancel", cx - kBoxWidth / 4, &ScreenNoMoves::undoButtonEvent);
    finishButton_ = button("moves_ok", cx + kBoxWidth / 4, &ScreenNoMoves::finishButtonEvent);
}

// Runs when the game object starts, which build does not do: until then the back key does not
// reach the popup.
void ScreenNoMoves::onStart() { backKey_ = QKBackKeyListeners::getSharedInstance()->insert(backButtonEventClosure_); }

void ScreenNoMoves::onStop() { backKey_.reset(); }

void ScreenNoMoves::undoButtonEvent() { closeAndSignal("continueGame"); }

void ScreenNoMoves::finishButtonEvent() { closeAndSignal("finishGame"); }

void ScreenNoMoves::closeAndSignal(const char* phase) {
    // Held here: leaving the display may drop the last other owner.
    const auto self = std::static_pointer_cast<ScreenNoMoves>(shared_from_this());
    play(QKAudioConfig::kSFXButton1);
    // The popup stops first, which gives up its back-key entry, then leaves the display, and only
    // then signals, so whoever handles the phase finds it closed already.
    QKGameObject::of(Value(self))->stop();
    // Lets touchEventListener show the popup again.
    showing_ = false;
    removeSelf();
    QKNotification::shared()->notify(Value("kGameNotification"), {Value(Table::make({{"phase", phase}}))});
}

void ScreenNoMoves::touchEventListener() {
    // A second call during or after the fade does nothing until the popup has been closed.
    if (showing_) return;
    showing_ = true;
    const auto self = std::static_pointer_cast<ScreenNoMoves>(shared_from_this());
    setVisible(true);
    // The popup can be closed during the fade, so the callback checks that it still exists.
    const std::weak_ptr<ScreenNoMoves> weak = self;
    const Function enableButtons = Function::fromVoid([weak](const Values&) {
        const auto popup = weak.lock();
        if (!popup) return;
        // A button that is not a WidgetButton is passed over.
        for (const auto& b : {popup->undoButton_, popup->finishButton_})
            if (const auto w = std::dynamic_pointer_cast<WidgetButton>(b)) w->setEnabled(true);
    });
    QKTransition::slots(Value(self))
        ->transitionTo(Value(self), Table::make({{"alpha", 1}, {"time", kFadeInTime}, {"onComplete", enableButtons}}),
                       Value("fadeIn"));
    play(QKAudioConfig::kSFXLevelClear);
}

Value ScreenNoMoves::module() {
    // Each call of "new" builds another popup.
    return Value(Table::make({{"new", Function::fromValue([](const Values&) { return Value(new_()); })}}));
}

void ScreenNoMoves::defineModule() {
    QKRequire::define(kModuleName, [](const std::string&) { return module(); });
}

}  // namespace qk::game
