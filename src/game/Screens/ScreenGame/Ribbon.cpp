/*
 * Builds a sliding menu whose open or closed state lives in its two-state tab button, not in a
 * flag of its own. A tab press first moves that button on, then reads isOpen to choose the slide
 * and to take or drop the back-key entry and the close signal. The back key closes the ribbon by a
 * detour: it sends a hub signal, which the open ribbon answers by running the tab's handler. The
 * other buttons send a signal, show an overlay or open the more-games offer. The layout is
 * computed from the frame sizes in the sheet.
 */
#include "game/Screens/ScreenGame/Ribbon.hpp"

#include "game/Constants.hpp"
#include "game/QKConfig/QKAudioConfig.hpp"
#include "platform/Log.hpp"
#include "platform/scene/SceneManager.hpp"
#include "qklibrary/QKAudio.hpp"
#include "qklibrary/QKBackKeyListeners.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKMoreGames.hpp"
#include "qklibrary/QKNotification.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKStyle.hpp"
#include "qklibrary/QKStyleButtons.hpp"

namespace qk::game {
namespace {

constexpr double kButtonGap = 7;
constexpr double kRibbonRaise = 33;
constexpr double kRibbonInset = 10;
constexpr double kTabRaise = 60;

void play(const char* name) {
    // Looked up at each press, so a config bound later is used. A missing sound ends in nil and
    // nothing is played.
    Value config = QKGlobals::get("QKAudioConfig");
    if (!config.isTable()) config = QKRequire::globalRequire(QKGlobals::libConfigPath() + QKAudioConfig::kModuleName);
    if (const Value s = config.isTable() ? config["sounds"][name] : Value(); !s.isNil()) QKAudio::playSound(s);
}

// A Hud sheet frame's untrimmed size; a frame the sheet lacks raises when its button is built.
std::pair<double, double> frameSize(const char* frame) {
    return QKStyle::getImageSize(Value(Table::make({{"name", frame}, {"sheetInfo", Ribbon::kSheetInfo}})))
        .value_or(std::pair<double, double>{0, 0});
}

// Both images come from the one sheet, so the arguments are frame names and not file paths.
Value buttonStyle(const char* rest, const char* pressed) {
    return Value(Table::make({{"defaultImage", rest},
                              {"overImage", pressed},
                              {"imageSheet", Ribbon::kSheetImage},
                              {"sheetInfo", Ribbon::kSheetInfo}}));
}

}  // namespace

std::shared_ptr<Ribbon> Ribbon::new_() {
    std::shared_ptr<Ribbon> ribbon(new Ribbon());
    ribbon->build();
    return ribbon;
}

void Ribbon::build() {
    const std::weak_ptr<Ribbon> weak = std::static_pointer_cast<Ribbon>(shared_from_this());
    const QKGlobals::ScreenMetrics m = QKGlobals::screenMetrics();

    ribbonImage_ = QKStyle::newImage(
                       Value(Table::make({{"name", "ribbon"}, {"imageSheet", kSheetImage}, {"sheetInfo", kSheetInfo}})))
                       .as<DisplayObject>();
    const auto [ribbonWidth, ribbonHeight] = frameSize("ribbon");
    // With the screen's corner at 0, 0 and a frame of 100 by 300, x is 0 + 50 + 10 = 60 and
    // ribbonY is 0 + 150 - 33 = 117. The image's left edge then stands 10 in and its top edge 33
    // above the corner, before the ribbon's own y is added.
    const double x = m.screenLeft + ribbonWidth / 2 + kRibbonInset;
    const double ribbonY = m.screenTop + ribbonHeight / 2 - kRibbonRaise;
    if (ribbonImage_) {
        ribbonImage_->setPosition(x, ribbonY);
        insert(ribbonImage_);
    }

    // A group of their own lets one shift move the entries and the tab together while the ribbon
    // image stays.
    buttons_ = std::make_shared<Group>();
    // Each entry's centre y from its own height h: the entries stand one under the other.
    const auto entry = [&](const char* rest, const char* pressed, const std::function<double(double)>& centreY,
                           void (Ribbon::*action)()) {
        const double h = frameSize(rest).second;
        DisplayObjectPtr b = QKStyle::newButton(Table::make({{"style", buttonStyle(rest, pressed)},
                                                             {"onRelease", Function::fromVoid(weakCall(weak, action))},
                                                             {"x", x},
                                                             {"y", centreY(h)}}));
        buttons_->insert(b);
        return b;
    };
    // With entries 50 high and the screen top at 0, New stands at 25 + 7 = 32, Options at 75 + 14
    // = 89 and Tutorial at 125 + 21 = 146, each 57 below the last. The factors 0.5, 1.5 and 2.5
    // give even gaps only while these three frames share one height.
    newButton_ = entry(
        "bt_new_notpressed", "bt_new_pressed", [&](double h) { return m.screenTop + 0.5 * h + kButtonGap; },
        &Ribbon::newButtonEvent);
    optionsButton_ = entry(
        "bt_options_notpressed", "bt_options_pressed", [&](double h) { return m.screenTop + 1.5 * h + 2 * kButtonGap; },
        &Ribbon::optionsButtonEvent);
    // Computed outside the entry because More games is placed from the same two values.
    const double tutorialHeight = frameSize("bt_tutorial_notpressed").second;
    const double tutorialY = m.screenTop + 2.5 * tutorialHeight + 3 * kButtonGap;
    tutorialButton_ = entry(
        "bt_tutorial_notpressed", "bt_tutorial_pressed", [&](double) { return tutorialY; },
        &Ribbon::tutorialButtonEvent);
    // Measured from Tutorial's lower edge, so this frame may have another height. With Tutorial 50
    // high at 146 and h = 80, the centre is 146 + 25 + 40 + 7 = 218 and the top edge 178, which is
    // 7 below Tutorial's edge at 171.
    moreGamesButton_ = entry(
        "bt_moregames_notpressed", "bt_moregames_pressed",
        [&](double h) { return tutorialY + tutorialHeight / 2 + h / 2 + kButtonGap; }, &Ribbon::moreGamesButtonEvent);

    const Function onTab = Function::fromVoid(weakCall(weak, &Ribbon::openCloseButtonEvent));
    // Both states share one handler and use the same frame at rest and pressed, so only a change
    // of state changes the picture.
    const auto state = [&](bool value, const char* frame) {
        return Value(Table::make({{"state", value}, {"style", buttonStyle(frame, frame)}, {"onRelease", onTab}}));
    };
    const double tabHeight = frameSize("bt_dropdown_open").second;
    // The raise of 60 cancels the shift given to the group below. With ribbonY 117, a ribbon 300
    // high and a tab 40 high, y is 267 - 40 - 60 = 167, and 227 after the shift: one tab height
    // above the image's lower end. Change kTabRaise and kButtonsShift together.
    openCloseButton_ = QKStyle::newStateButton(Table::make(
        {{"states", Value(Table::list({state(true, "bt_dropdown_open"), state(false, "bt_dropdown_close")}))},
         {"initialState", true},
         {"x", x},
         {"y", ribbonY + ribbonHeight / 2 - tabHeight - kTabRaise}}));
    buttons_->insert(openCloseButton_);

    buttons_->setY(buttons_->y() + kButtonsShift);
    insert(buttons_);
    // Must agree with the tab's initial state true, which stands for closed.
    setY(kClosedY);

    // Made once and kept, so each opening registers the same function.
    notifyClosedRibbonClosure_ = Function::fromVoid(weakCall(weak, &Ribbon::notifyClosedRibbon));
}

// The tab's state reads the other way round: false means open. A ribbon without a tab counts as
// closed.
bool Ribbon::isOpen() const { return openCloseButton_ && openCloseButton_->currentState() == Value(false); }

void Ribbon::openCloseButtonEvent() {
    play(QKAudioConfig::kSFXRibbon);
    // Done before isOpen is read below, so isOpen tells where the ribbon is going and not where it
    // was.
    openCloseButton_->goToNextState();
    // Otherwise a second press during the slide would leave two tweens driving y at once.
    if (slide_) QKTransitionImproved::cancel(slide_);
    ImprovedTweenOptions tween;
    tween.time = kSlideTime;
    if (!isOpen()) {
        // On a back-key closing this runs inside closeSignal_'s own callback, whose locked pointer
        // keeps the ribbon alive meanwhile.
        backKey_.reset();
        closeSignal_.reset();
        tween.target(TweenProperty::y, kClosedY);
        tween.transition = "inBack";
    } else {
        backKey_ = QKBackKeyListeners::getSharedInstance()->insert(notifyClosedRibbonClosure_, 1);
        // Heard while open: the back key's signal closes the ribbon as the tab would.
        const std::weak_ptr<Ribbon> weak = std::static_pointer_cast<Ribbon>(shared_from_this());
        closeSignal_ = QKNotification::shared()->subscribe(kCloseSignal, Function::fromVoid([weak](const Values&) {
                                                               // The handler toggles, so without the isOpen test a
                                                               // close signal could open the ribbon.
                                                               if (const auto r = weak.lock(); r && r->isOpen())
                                                                   r->openCloseButtonEvent();
                                                           }));
        tween.target(TweenProperty::y, kOpenY);
        tween.transition = "outBack";
    }
    slide_ = QKTransitionImproved::to(Value(shared_from_this()), tween);
}

// Sends the signal and changes nothing itself; the closing is done by the subscription that
// openCloseButtonEvent makes.
void Ribbon::notifyClosedRibbon() { QKNotification::shared()->notify(Value(Table::list({kCloseSignal}))); }

void Ribbon::newButtonEvent() {
    play(QKAudioConfig::kSFXButton1);
    QKNotification::shared()->notify(Value(Table::list({"kShowRestartGamePopup"})));
}

void Ribbon::optionsButtonEvent() {
    play(QKAudioConfig::kSFXButton1);
    showOverlayNamedBy("settingsScreenQuillFile");
}

void Ribbon::tutorialButtonEvent() {
    play(QKAudioConfig::kSFXButton1);
    showOverlayNamedBy("tutorialScreenQuillFile");
}

void Ribbon::moreGamesButtonEvent() {
    if (!isOpen()) return;
    play(QKAudioConfig::kSFXButton1);
    QKMoreGames::open();
}

void Ribbon::showOverlayNamedBy(const char* global) {
    Value name = QKGlobals::get(global);
    // The path constants are globals once their module has loaded.
    if (!name.isString()) {
        QKRequire::globalRequire(Constants::kModuleName);
        name = QKGlobals::get(global);
    }
    SceneManager* scenes = SceneManager::current();
    // Catches a name that is still no string after the module has loaded, so asString below is
    // called on strings only.
    if (!name.isString() || !scenes) {
        logWarning(std::string("Ribbon: nothing to show for ") + global);
        return;
    }
    if (!scenes->showOverlay(name.asString(),
                             SceneOptions{.effect = "fade", .time = kOverlayTime, .params = Value(), .isModal = true}))
        logWarning("Ribbon: could not show " + name.asString());
}

Value Ribbon::module() {
    // Arguments are ignored, and the caller has to insert the result.
    return Value(Table::make({{"new", Function::fromValue([](const Values&) { return Value(new_()); })}}));
}

void Ribbon::defineModule() {
    QKRequire::define(kModuleName, [](const std::string&) { return module(); });
}

}  // namespace qk::game
