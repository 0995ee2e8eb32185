/*
 * Builds a modal question from library style parts and brings its three ways out together in one
 * closing path. The object is created first and build runs second, because the buttons, the touch
 * listener and the back-key closure are made from weak references to it. Ok, Cancel and the back
 * key each test showing_, so the first to run closes the popup and a later one returns early. Ok
 * alone goes on to signal a restart, after the closing is done. Styles and sounds are looked up
 * through globals when they are needed, with the module as the fallback.
 */
#include "game/Screens/ScreenGame/NewGamePopup.hpp"

#include "game/Managers/AnalyticsManager.hpp"
#include "game/QKConfig/QKAudioConfig.hpp"
#include "game/Screens/GeneralStyleSheet.hpp"
#include "game/Screens/TextStyle.hpp"
#include "platform/Engine.hpp"
#include "platform/OptionReader.hpp"
#include "platform/display/Stage.hpp"
#include "qklibrary/QKAudio.hpp"
#include "qklibrary/QKBackKeyListeners.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKNotification.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKStyle.hpp"
#include "qklibrary/QKStylePanels.hpp"
#include "qklibrary/QKWidget/Core/ButtonOld.hpp"

namespace qk::game {
namespace {

constexpr const char* kGeneralStyleGlobal = "generalStyle";

// The bound general style sheet; before the game has bound it, the module itself.
Value generalStyle(const char* kind, const Value& id) {
    // Read on each call, so a sheet bound later is used by the next popup. If neither source gives
    // a table, the result is nil.
    Value sheet = QKGlobals::get(kGeneralStyleGlobal);
    if (!sheet.isTable()) sheet = Value(GeneralStyleSheet::get());
    return sheet.isTable() ? sheet[kind][id] : Value();
}

void playClick() {
    // A config that is no table, or one without this sound, ends in nil and nothing is played.
    Value config = QKGlobals::get("QKAudioConfig");
    if (!config.isTable()) config = QKRequire::globalRequire(QKGlobals::libConfigPath() + QKAudioConfig::kModuleName);
    if (const Value s = config.isTable() ? config["sounds"][QKAudioConfig::kSFXButton1] : Value(); !s.isNil())
        QKAudio::playSound(s);
}

}  // namespace

std::shared_ptr<NewGamePopup> NewGamePopup::new_(const std::string& popupText) {
    // The constructor is private, so make_shared cannot reach it. build must wait for this
    // pointer: shared_from_this throws bad_weak_ptr while no shared_ptr owns the object.
    std::shared_ptr<NewGamePopup> popup(new NewGamePopup());
    popup->build(popupText);
    return popup;
}

void NewGamePopup::build(const std::string& popupText) {
    const auto self = std::static_pointer_cast<NewGamePopup>(shared_from_this());
    const std::weak_ptr<NewGamePopup> weak = self;
    const QKGlobals::ScreenMetrics m = QKGlobals::screenMetrics();
    const double cx = m.centerX, cy = m.centerY;

    // Inserted before the box, the buttons and the message, so it lies beneath them.
    dimmer_ =
        QKStyle::newBackground(Table::make({{"style", generalStyle("background", Value(2))}})).as<DisplayObject>();
    if (dimmer_) {
        dimmer_->setPosition(cx, cy);
        insert(dimmer_);
        touch_ = dimmer_->listen("touch", Function([](const Values&) -> Values { return {Value(true)}; }));
    }
    box_ = QKStyle::newBox(Table::make({{"style", generalStyle("box", Value(1))},
                                        {"width", kBoxWidth},
                                        {"height", kBoxHeight},
                                        {"x", cx},
                                        {"y", cy}}));
    insert(box_);

    // Each button stands with its inner edge on the centre line.
    const auto button = [&](const char* label, const char* style, double side, void (NewGamePopup::*action)()) {
        // The popup owns the button and the button owns this function; a strong reference here
        // would close a cycle and keep the popup alive.
        const Function onRelease = Function::fromVoid(weakCall(weak, action));
        GroupPtr b = ButtonOld::compatible(Table::make({{"label", label},
                                                        {"style", generalStyle("button", Value(style))},
                                                        {"onRelease", onRelease},
                                                        {"x", cx},
                                                        {"y", cy + kBoxHeight / 2}}));
        // The width is known only once the button is built, so x is set a second time. With a
        // width of 100, side 1 gives cx + 50 and side -1 gives cx - 50, so the two buttons meet at
        // cx.
        b->setX(cx + side * b->width() / 2);
        insert(b);
        return b;
    };
    okButton_ = button("Ok", "default", 1, &NewGamePopup::okButtonEvent);
    cancelButton_ = button("Cancel", "alternative", -1, &NewGamePopup::cancelButtonEvent);

    // An offset that is unset or no number counts as 0, which leaves the message 10 above the
    // centre.
    const double offset = QKGlobals::get(GeneralStyleSheet::kOffsetGlobal).numberOr(0);
    message_ = QKStyle::newText(Table::make({{"style", Value(TextStyle::style(1))},
                                             {"label", popupText},
                                             {"width", kMessageWidth},
                                             {"align", "center"},
                                             {"x", cx},
                                             {"y", cy - 10 + offset}}));
    insert(message_);

    // The back key is consumed also once the popup has gone.
    backButtonEventClosure_ = Function([back = weakCall(weak, &NewGamePopup::backButtonEvent)](const Values&) {
        back();
        return Values{Value(true)};
    });
    backKey_ = QKBackKeyListeners::getSharedInstance()->insert(backButtonEventClosure_, 1);
    // Without an engine the popup joins no stage, and the caller's pointer alone keeps it alive.
    if (Engine::exists()) Engine::current().stage().insert(self);
    showing_ = true;
}

// removeSelf comes last because it may drop the last owner. Callers must hold their own shared_ptr
// across this call.
void NewGamePopup::close() {
    backKey_.reset();
    touch_.reset();
    showing_ = false;
    removeSelf();
}

void NewGamePopup::okButtonEvent() {
    // Held here: leaving the stage drops the last other owner.
    const auto self = std::static_pointer_cast<NewGamePopup>(shared_from_this());
    if (!showing_) return;
    playClick();
    close();
    // Sent after close, so a listener that rebuilds the game finds the popup off the stage and its
    // back-key entry gone.
    QKNotification::shared()->notify(Value(Table::list({"kRestartGame"})));
    AnalyticsManager::sendNewGame();
}

void NewGamePopup::cancelButtonEvent() {
    // Needed for the same reason as in okButtonEvent: close takes the popup off the stage.
    const auto self = std::static_pointer_cast<NewGamePopup>(shared_from_this());
    if (!showing_) return;
    playClick();
    close();
}

void NewGamePopup::backButtonEvent() {
    // Keeps the popup and its closure member alive until this returns, although close drops the
    // back-key entry that led here.
    const auto self = std::static_pointer_cast<NewGamePopup>(shared_from_this());
    if (!showing_) return;
    close();
}

Value NewGamePopup::module() {
    return Value(Table::make({{"new", Function::fromValue([](const Values& a) {
                                   const Value& params = arg(a, 0);
                                   // Checked before new_ runs, so a bad argument leaves nothing on
                                   // the stage.
                                   if (!params.isTable()) throw badArgumentType(1, "new", "table", params);
                                   const OptionReader read(kModuleName, params);
                                   return Value(new_(read.optionalString("popupText").value_or(kDefaultText)));
                               })}}));
}

void NewGamePopup::defineModule() {
    // Registers a function that makes the table; nothing is built until QKRequire calls it.
    QKRequire::define(kModuleName, [](const std::string&) { return module(); });
}

}  // namespace qk::game
