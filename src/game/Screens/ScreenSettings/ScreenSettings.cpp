/*
 * Builds the settings overlay's view in one pass and turns presses into stored settings, sound
 * switching and scene changes. Loading the module creates the scene object; createScene then makes
 * the closures and fills the view from back to front. A press runs a closure, which finds the
 * scene through a weak pointer and calls one handler. The two toggle handlers advance their button
 * first and take the new value from its current state, so the button holds the live value. The
 * back-key entry uses a closure made in createScene, so that must run before enterScene.
 */
#include "game/Screens/ScreenSettings/ScreenSettings.hpp"

#include <cmath>
#include <cstdio>
#include <optional>

#include "game/Constants.hpp"
#include "game/QKConfig/QKAudioConfig.hpp"
#include "game/Screens/GeneralStyleSheet.hpp"
#include "game/Screens/ScreenGame/GameConstants.hpp"
#include "game/Screens/ScreenGame/Game.hpp"
#include "game/Screens/ScreenGame/ScreenGame.hpp"
#include "game/Screens/ScreenSettings/ScreenPicker.hpp"
#include "game/Screens/TextStyle.hpp"
#include "platform/Log.hpp"
#include "platform/OptionReader.hpp"
#include "qklibrary/QKAds/QKAds.hpp"
#include "qklibrary/QKAudio.hpp"
#include "qklibrary/QKBackKeyListeners.hpp"
#include "qklibrary/QKGameObject.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKLegalLinks.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKSettingsFile.hpp"
#include "qklibrary/QKStyle.hpp"
#include "qklibrary/QKStyleButtons.hpp"
#include "qklibrary/QKStylePanels.hpp"

namespace qk::game {
namespace {

// Where the titles and toggles stand, from the screen centre.
constexpr double kSmartMovesTitleY = -115;
constexpr double kSmartMovesToggleY = -90;
constexpr double kSoundTitleY = -55;
constexpr double kSoundToggleY = -30;
constexpr double kColumnTitleY = 22;
// Shared by the previews and the buttons over them, so changing it moves both together. It has to
// stay between the dividers at 0 and 141.
constexpr double kPreviewY = 80;
constexpr double kCardBackTitleWidth = 80;
constexpr double kTableTitleWidth = 100;
// Upper bounds for storedChoice: a stored number beyond them gets no preview, so they have to grow
// along with the frames in the sheets.
constexpr int kTables = 9;
constexpr int kCardBacks = 15;

// Prefers the table bound to the global and loads the module by path only when there is none. The
// load may still answer something other than a table, so callers test the result again.
Value audioConfig() {
    Value config = QKGlobals::get("QKAudioConfig");
    if (!config.isTable()) config = QKRequire::globalRequire(QKGlobals::libConfigPath() + QKAudioConfig::kModuleName);
    return config;
}

void playClick() {
    const Value config = audioConfig();
    // A missing configuration or a missing sound entry both end as nil here, and the press goes on
    // silently.
    if (const Value s = config.isTable() ? config["sounds"][QKAudioConfig::kSFXButton1] : Value(); !s.isNil())
        QKAudio::playSound(s);
}

// The stored choice as a number from 1 to `choices`, or nothing when it names none.
std::optional<int> storedChoice(const char* key, int choices) {
    // The fallback of 1 makes a store without the key show the first choice.
    const std::optional<double> n = numberIn(QKSettingsFile::read(key, Value(1)));
    // With 15 choices, 15 passes while 0, 16 and 2.5 give nothing. NaN is refused too, since it
    // never equals its own floor.
    if (!n || *n != std::floor(*n) || *n < 1 || *n > choices) return std::nullopt;
    return asWhole(*n, Whole::Exact);
}

// Frame names carry padded numbers: 3 gives "03" and 12 gives "12".
std::string twoDigits(int n) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d", n);
    return text;
}

// The answer may be null, so callers test it before placing or inserting the image.
DisplayObjectPtr frameImage(const std::string& name, const std::string& sheet, const std::string& info) {
    return QKStyle::newImage(Value(Table::make({{"name", name}, {"imageSheet", sheet}, {"sheetInfo", info}})))
        .as<DisplayObject>();
}

DisplayObjectPtr title(const char* label, double x, double y, std::optional<double> width = std::nullopt) {
    auto options =
        Table::make({{"style", Value(TextStyle::style(Value("SettingsTitle")))}, {"label", label}, {"x", x}, {"y", y}});
    // Only the two column titles pass a width. Their centres are 110 units apart and their half
    // widths are 40 and 50, which leaves 20 units between them.
    if (width) {
        options->set("width", *width);
        options->set("align", "center");
    }
    return QKStyle::newText(options);
}

// A toggle of two states, each labelled "off            on" and drawn by its style.
QKStateButtonPtr toggle(const Value& first, const char* firstStyle, const Value& second, const char* secondStyle,
                        int initial, const Function& onRelease, double x, double y) {
    // Capturing by reference is fine because both calls happen before toggle returns. The state's
    // name is the Boolean that the handlers later read back through currentState.
    auto state = [&](const Value& name, const char* style) {
        return Value(Table::make({{"state", name},
                                  {"style", Value(GeneralStyleSheet::style("button", Value(style)))},
                                  {"label", ScreenSettings::kToggleLabel},
                                  {"onRelease", onRelease}}));
    };
    return QKStyle::newStateButton(
        Table::make({{"states", Value(Table::list({state(first, firstStyle), state(second, secondStyle)}))},
                     {"initialState", initial},
                     {"x", x},
                     {"y", y}}));
}

}  // namespace

std::shared_ptr<ScreenSettings> ScreenSettings::create() {
    // The constructor is private, which rules out std::make_shared; a static member may still call
    // new.
    return std::shared_ptr<ScreenSettings>(new ScreenSettings());
}

void ScreenSettings::defineModule() {
    // The loader answers with a scene object, not a factory, so createScene has to cope with
    // running again on the same object.
    QKRequire::define(kModuleName, [](const std::string&) {
        QKRequire::globalRequire(Constants::kModuleName);
        QKRequire::globalRequire(FacebookConnector::kModuleName);
        const Value config = audioConfig();
        if (config.isTable()) QKAudio::loadSoundGroup(config["groups"][QKAudioConfig::kGeneralSoundGroup]);
        return Value(create());
    });
}

void ScreenSettings::createScene(const TablePtr&) {
    // The closures end up in this scene's own members and in buttons it holds. A strong pointer in
    // them would form a cycle and keep the scene alive for good.
    const std::weak_ptr<ScreenSettings> weak = weakSelf();
    // What the buttons and the back-key stack hold; each answers true, so the press goes no further.
    auto closure = [&weak](void (ScreenSettings::*handler)()) {
        // The inner function copies the weak pointer because it outlives createScene, while the
        // outer one merely borrows it. Locking keeps the scene alive during the handler; once the
        // scene is gone, the press does nothing but is still taken.
        return Function([weak, handler](const Values&) -> Values {
            if (const auto self = weak.lock()) (self.get()->*handler)();
            return {Value(true)};
        });
    };
    // Made before the buttons, whose options take these closures. The close closure also serves
    // pushBackKey.
    closeButtonEventClosure_ = closure(&ScreenSettings::closeButtonEvent);
    smartMovesButtonEventClosure_ = closure(&ScreenSettings::smartMovesButtonEvent);
    sfxButtonEventClosure_ = closure(&ScreenSettings::sfxButtonEvent);

    const QKGlobals::ScreenMetrics m = QKGlobals::screenMetrics();
    const double cx = m.centerX, cy = m.centerY;
    if (const auto dimmer =
            QKStyle::newBackground(Table::make({{"style", Value(GeneralStyleSheet::style("background", Value(2)))}}))
                .as<DisplayObject>()) {
        dimmer->setPosition(cx, cy);
        view()->insert(dimmer);
    }
    box_ = QKStyle::newBox(Table::make({{"style", Value(GeneralStyleSheet::style("box", Value(1)))},
                                        {"width", kBoxWidth},
                                        {"height", kBoxHeight},
                                        {"x", cx},
                                        {"y", cy}}));
    view()->insert(box_);

    const auto& names = GameConstants::kGameObjectNotifications;
    facebookConnector_ = FacebookConnector::create(
        Value(Table::make({{"pause", names.pause}, {"resume", names.resume}, {"stop", names.stop}})));
    // The height is measured from the top of the screen, not from cy like the rest, so the
    // connector does not follow the box when the screen height changes.
    facebookConnector_->setPosition(cx, kConnectorY);
    view()->insert(facebookConnector_);

    // smartMovesButtonEvent leaves this member alone; after a press, the button's state is the
    // current value.
    smartMove_ = Game::isSmartMoveEnabled();
    if (const auto t = title("Smart moves", cx, cy + kSmartMovesTitleY)) view()->insert(t);
    // Off is listed first here, so an enabled switch starts at state 2. The sound toggle lists on
    // first and therefore starts at state 1 when enabled; the index must match the list order.
    smartMovesButton_ = toggle(Value(false), "toggle_left", Value(true), "toggle_right", smartMove_ ? 2 : 1,
                               smartMovesButtonEventClosure_, cx, cy + kSmartMovesToggleY);
    view()->insert(smartMovesButton_);
    if (const auto t = title("Sound", cx, cy + kSoundTitleY)) view()->insert(t);
    sfxButton_ = toggle(Value(true), "toggle_right", Value(false), "toggle_left", QKAudio::getEnableSfx() ? 1 : 2,
                        sfxButtonEventClosure_, cx, cy + kSoundToggleY);
    view()->insert(sfxButton_);

    closeButton_ = QKStyle::newButton(Table::make({{"style", Value(GeneralStyleSheet::style("button", Value("close")))},
                                                   {"onRelease", closeButtonEventClosure_}}));
    // Needs the finished button, as its size enters the sum. For a button 40 units wide, x is cx +
    // 152.5 - 10, which is 142.5 right of the centre and 10 inside the box's edge.
    closeButton_->setPosition(cx + kBoxWidth / 2 - closeButton_->contentWidth() / 4,
                              cy - kBoxHeight / 2 + closeButton_->contentHeight() / 4);
    view()->insert(closeButton_);

    auto divider = [&](double y) {
        if (const auto d =
                frameImage("divider", GeneralStyleSheet::kGeneralSheetImage, GeneralStyleSheet::kGeneralSheetInfo)) {
            d->setPosition(cx, y);
            view()->insert(d);
        }
    };
    divider(cy);

    // The card back: its preview (none when the stored back names no frame) under its button.
    const double left = cx - kColumnOffset, right = cx + kColumnOffset;
    if (const auto t = title("Change Card Back", left, cy + kColumnTitleY, kCardBackTitleWidth)) view()->insert(t);
    // Cleared first, so that a rebuilt view whose stored choice names no back does not keep the
    // image of the earlier view.
    cardBackPreview_ = nullptr;
    if (const auto back = storedChoice("kSelectedCardBackIndex", kCardBacks)) {
        const ScreenPicker::Kind& cards = ScreenPicker::cards();
        cardBackPreview_ = frameImage(cards.framePrefix + twoDigits(*back), cards.imageSheet, cards.sheetInfo);
        if (cardBackPreview_) {
            cardBackPreview_->setPosition(left, cy + kPreviewY);
            view()->insert(cardBackPreview_);
        }
    }
    // Inserted after the preview so that it lies over it, and built whether or not there is a
    // preview.
    cardBackButton_ =
        QKStyle::newButton(Table::make({{"style", Value(GeneralStyleSheet::style("button", Value("cardback")))},
                                        {"onRelease", closure(&ScreenSettings::cardBackButtonEvent)},
                                        {"x", left},
                                        {"y", cy + kPreviewY}}));
    view()->insert(cardBackButton_);

    if (const auto t = title("Change Table", right, cy + kColumnTitleY, kTableTitleWidth)) view()->insert(t);
    tablePreview_ = nullptr;
    if (const auto table = storedChoice("kSelectedTableIndex", kTables)) {
        // A stored 4 asks for "icon_table04".
        tablePreview_ = frameImage("icon_table" + twoDigits(*table), GeneralStyleSheet::kGeneralSheetImage,
                                   GeneralStyleSheet::kGeneralSheetInfo);
        if (tablePreview_) {
            tablePreview_->setPosition(right, cy + kPreviewY);
            view()->insert(tablePreview_);
        }
    }
    tableButton_ = QKStyle::newButton(Table::make({{"style", Value(GeneralStyleSheet::style("button", Value("table")))},
                                                   {"onRelease", closure(&ScreenSettings::tableButtonEvent)},
                                                   {"x", right},
                                                   {"y", cy + kPreviewY}}));
    view()->insert(tableButton_);

    divider(cy + kSecondDividerY);
    // Components run from 0 to 1, so 229 becomes about 0.898 and 9 about 0.035. The divisor's
    // .0-style operands matter: whole-number division would give 0 for both.
    const Value yellow(Table::list({1, 229.0 / 255, 9.0 / 255, 1}));
    const auto stylesheet = Table::make(
        {{"text", Table::make({{"ExternalLink",
                                Table::make({{"font", TextStyle::kFont}, {"size", 10}, {"color", yellow}})}})}});
    legalLinks_ = QKLegalLinks::newPrivacyPolicyAndTermsOfService(
        Table::make({{"alignPolicy", "center"}, {"breakLine", false}, {"stylesheet", stylesheet}}));
    legalLinks_->setPosition(cx, cy + kSecondDividerY + kLegalLinksBelow);
    view()->insert(legalLinks_);
}

void ScreenSettings::willEnterScene(const TablePtr&) { QKAds::hideBanner(); }

void ScreenSettings::pushBackKey() {
    // The entry lasts as long as backKey_ holds its subscription; exitScene and overlayBegan
    // remove it by resetting that member.
    backKey_ = QKBackKeyListeners::getSharedInstance()->insert(closeButtonEventClosure_, 1);
}

void ScreenSettings::enterScene(const TablePtr&) {
    if (const auto object = QKGameObject::of(Value(facebookConnector_))) object->start();
    pushBackKey();
}

void ScreenSettings::exitScene(const TablePtr&) {
    if (const auto object = QKGameObject::of(Value(facebookConnector_))) object->stop();
    backKey_.reset();
    // Anchor and position are set before the banner is shown, so it appears in its place at once.
    QKAds::setBannerAnchorPoint(QKAds::anchorNamed("bottomCenter"));
    const QKGlobals::ScreenMetrics m = QKGlobals::screenMetrics();
    QKAds::setBannerPosition(m.centerX, m.screenBottom);
    QKAds::showBanner();
}

// While a picker lies on top, the back key must not close the settings beneath it.
void ScreenSettings::overlayBegan(const TablePtr&) { backKey_.reset(); }

void ScreenSettings::overlayEnded(const TablePtr&) { pushBackKey(); }

void ScreenSettings::smartMovesButtonEvent() {
    if (!smartMovesButton_) return;
    // Advancing has to come before the write, or the old value would be stored. From off, the
    // state named false gives way to the one named true, and true is written.
    smartMovesButton_->goToNextState();
    QKSettingsFile::write(Game::kSmartMovesEnabledKey, Value(smartMovesButton_->currentState().truthy()));
    playClick();
}

void ScreenSettings::sfxButtonEvent() {
    if (!sfxButton_) return;
    sfxButton_->goToNextState();
    // Switched first, so the click that follows is heard only when the effects are on.
    QKAudio::setEnableSfx(sfxButton_->currentState().truthy());
    playClick();
}

void ScreenSettings::closeButtonEvent() {
    // Held for the whole handler: hiding the overlay may drop the scene manager's hold on it.
    const auto self = shared_from_this();
    playClick();
    // Written before hiding starts, and even when there is no current scene manager. The back key
    // takes this same path.
    QKSettingsFile::write(ScreenGame::kCurrentGameModeKey, Value(kClosedGameMode));
    if (SceneManager* scenes = SceneManager::current()) {
        SceneOptions fade;
        fade.effect = "fade";
        fade.time = kHideTime;
        scenes->hideOverlay(fade);
    }
}

void ScreenSettings::showPicker(const std::string& name) {
    // Held because showing another overlay may release this one while the handler is still
    // running.
    const auto self = shared_from_this();
    playClick();
    if (SceneManager* scenes = SceneManager::current()) {
        SceneOptions modal;
        modal.isModal = true;
        // A refusal is only logged; nothing here closes or changes the settings.
        if (!scenes->showOverlay(name, modal)) logWarning("ScreenSettings: could not show " + name);
    }
}

void ScreenSettings::cardBackButtonEvent() { showPicker(ScreenPicker::cards().moduleName); }

void ScreenSettings::tableButtonEvent() { showPicker(ScreenPicker::tables().moduleName); }

}  // namespace qk::game
