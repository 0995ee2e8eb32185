/*
 * Runs both picker scenes from one class, with their layout, art and setting names held in a
 * static Kind. createScene reads the stored selection and builds the view from it; the cell
 * buttons lead to chooseButtonEvent, which stores the new number and shows the scene again so that
 * the mark is redrawn. The view is not patched in place: the setting is the one source of the
 * selection. The back-key entry uses the function createScene makes, so the scene has to be
 * created before it is entered.
 */
#include "game/Screens/ScreenSettings/ScreenPicker.hpp"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "game/QKConfig/QKAudioConfig.hpp"
#include "game/Screens/GeneralStyleSheet.hpp"
#include "platform/Log.hpp"
#include "platform/OptionReader.hpp"
#include "qklibrary/QKAds/QKAds.hpp"
#include "qklibrary/QKAnalytics.hpp"
#include "qklibrary/QKAudio.hpp"
#include "qklibrary/QKBackKeyListeners.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKNotification.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKSettingsFile.hpp"
#include "qklibrary/QKStyle.hpp"
#include "qklibrary/QKStyleButtons.hpp"
#include "qklibrary/QKStylePanels.hpp"
#include "qklibrary/QKWidget/Core/ButtonOld.hpp"

namespace qk::game {
namespace {

constexpr const char* kCardBacksImage = "assets/ScreenGame/CardBacks-sheet.png";
constexpr const char* kCardBacksInfo = "assets.ScreenGame.CardBacks-sheet";

// Takes the configuration from the global and loads its module only when the global holds no
// table. The result may still not be a table, so callers test it before indexing.
Value audioConfig() {
    Value config = QKGlobals::get("QKAudioConfig");
    if (!config.isTable()) config = QKRequire::globalRequire(QKGlobals::libConfigPath() + QKAudioConfig::kModuleName);
    return config;
}

void playClick() {
    const Value config = audioConfig();
    // A missing configuration or sound entry ends in nil, and the click is then skipped.
    if (const Value s = config.isTable() ? config["sounds"][QKAudioConfig::kSFXButton1] : Value(); !s.isNil())
        QKAudio::playSound(s);
}

// Pads to at least two characters: 7 gives "07" and 15 gives "15". The cell code cuts exactly two
// characters from the frame name, so a kind must stay below 100 choices.
std::string twoDigits(int n) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d", n);
    return text;
}

// The stored selection as a cell number, or 0 when it names none (no cell is marked then).
int storedSelection(const ScreenPicker::Kind& kind) {
    const std::optional<double> n = numberIn(QKSettingsFile::read(kind.settingsKey, Value(1)));
    // With 15 choices, 0, 2.5 and 16 all give 0. The range test also makes the cast below well
    // defined, since huge values and NaN are turned away first.
    if (!n || *n != std::floor(*n) || *n < 1 || *n > kind.choices) return 0;
    return static_cast<int>(*n);
}

}  // namespace

const ScreenPicker::Kind& ScreenPicker::cards() {
    // The values follow the field order of Kind, so a field added or moved there must be added or
    // moved in both kinds. The object is static because scenes keep a reference to it, and its
    // address also tells the kinds apart in chooseButtonEvent; a copy would be taken for the
    // tables.
    static const Kind kind{"Screens.ScreenSettings.ScreenCards",
                           15,
                           5,
                           48,
                           100,
                           kCardBacksImage,
                           kCardBacksInfo,
                           "back",
                           "cardback",
                           true,
                           0.5,
                           -3,
                           "bt_cardback_selected",
                           "kSelectedCardBackIndex",
                           "ChangedCardBack"};
    return kind;
}

const ScreenPicker::Kind& ScreenPicker::tables() {
    static const Kind kind{"Screens.ScreenSettings.ScreenTables",
                           9,
                           3,
                           75,
                           75,
                           GeneralStyleSheet::kGeneralSheetImage,
                           GeneralStyleSheet::kGeneralSheetInfo,
                           "icon_table",
                           "table",
                           false,
                           0,
                           -4,
                           "bt_table_selected",
                           "kSelectedTableIndex",
                           "ChangedBackground"};
    return kind;
}

std::shared_ptr<ScreenPicker> ScreenPicker::create(const Kind& kind) {
    // Plain `new`, because make_shared cannot reach the private constructor.
    return std::shared_ptr<ScreenPicker>(new ScreenPicker(kind));
}

void ScreenPicker::defineModules() {
    for (const Kind* kind : {&cards(), &tables()}) {
        // The captured pointer stays valid for as long as the module can be loaded, since both
        // kinds are statics.
        QKRequire::define(kind->moduleName, [kind](const std::string&) {
            const Value config = audioConfig();
            if (config.isTable()) QKAudio::loadSoundGroup(config["groups"][QKAudioConfig::kGeneralSoundGroup]);
            return Value(create(*kind));
        });
    }
}

std::pair<double, double> ScreenPicker::cellCentre(int n) const {
    const QKGlobals::ScreenMetrics m = QKGlobals::screenMetrics();
    // Rounds up, so that a last row only partly filled still counts: (15 + 5 - 1) / 5 = 3 rows.
    const int rows = (kind_.choices + kind_.columns - 1) / kind_.columns;
    const int row = (n - 1) / kind_.columns, column = (n - 1) % kind_.columns;
    // Offsets are counted from the middle of the grid; dividing by 2.0 keeps the half step that an
    // even number of columns or rows needs. Card 7 has row 1 and column 1, so it lies (1 - 2) * 48
    // = -48 across and (1 - 1) * 100 = 0 down from the screen centre. Table 9 lies 75 right and 75
    // down. The number is not checked here.
    return {m.centerX + (column - (kind_.columns - 1) / 2.0) * kind_.columnStep,
            m.centerY + (row - (rows - 1) / 2.0) * kind_.rowStep};
}

void ScreenPicker::createScene(const TablePtr&) {
    const auto self = std::static_pointer_cast<ScreenPicker>(shared_from_this());
    const std::weak_ptr<ScreenPicker> weak = self;
    // One function serves both the Ok button and the back key. It holds the scene weakly, as the
    // scene owns the view whose button keeps the function.
    closeButtonEventClosure_ = Function([weak](const Values&) -> Values {
        if (const auto s = weak.lock()) s->closeButtonEvent();
        return {Value(true)};
    });
    // The scene can be created more than once, and cells of an earlier view must not stay in the
    // list.
    cells_.clear();

    const QKGlobals::ScreenMetrics m = QKGlobals::screenMetrics();
    const double cx = m.centerX, cy = m.centerY;
    // The dimmer goes in first, then the box, the button and the cells, because later inserts are
    // drawn over earlier ones.
    if (const auto dimmer =
            QKStyle::newBackground(Table::make({{"style", Value(GeneralStyleSheet::style("background", Value(2)))}}))
                .as<DisplayObject>()) {
        dimmer->setPosition(cx, cy);
        view()->insert(dimmer);
    }
    view()->insert(QKStyle::newBox(Table::make({{"style", Value(GeneralStyleSheet::style("box", Value(1)))},
                                                {"width", kBoxWidth},
                                                {"height", kBoxHeight},
                                                {"x", cx},
                                                {"y", cy}})));
    closeButton_ =
        ButtonOld::compatible(Table::make({{"label", "Ok"},
                                           {"id", "btClose"},
                                           {"style", Value(GeneralStyleSheet::style("button", Value("default")))},
                                           {"onRelease", Value(closeButtonEventClosure_)},
                                           {"x", cx},
                                           {"y", cy + kBoxHeight / 2}}));
    view()->insert(closeButton_);

    // Read once per build, so a change of the setting shows only when the view is built again.
    const int selected = storedSelection(kind_);
    for (int n = 1; n <= kind_.choices; ++n) {
        const auto [x, y] = cellCentre(n);
        // Cell 7 of the cards asks for the frame "back07", and its button then passes "07".
        const std::string frame = kind_.framePrefix + twoDigits(n);
        Cell cell;
        cell.image =
            QKStyle::newImage(
                Value(Table::make({{"name", frame}, {"imageSheet", kind_.imageSheet}, {"sheetInfo", kind_.sheetInfo}})))
                .as<DisplayObject>();
        // An image that cannot be made leaves a null in the cell, but its button is still built
        // and can be pressed.
        if (cell.image) {
            cell.image->setPosition(x, y);
            view()->insert(cell.image);
        }
        // The button passes the last two characters of its frame name.
        const std::string number = frame.substr(frame.size() - 2);
        const Function onRelease = Function::fromVoid([weak, number](const Values&) {
            if (const auto s = weak.lock()) s->chooseButtonEvent(number);
        });
        const TablePtr options =
            Table::make({{"style", Value(GeneralStyleSheet::style("button", Value(kind_.buttonStyle)))},
                         {"onRelease", onRelease},
                         {"x", x + kind_.buttonDx},
                         {"y", y + kind_.buttonDy}});
        // The two button makers take the same options; the kind decides which one is used, the old
        // one for cards and the other for tables.
        cell.button =
            kind_.oldStyleButton ? DisplayObjectPtr(ButtonOld::compatible(options)) : QKStyle::newButton(options);
        if (cell.button) view()->insert(cell.button);
        if (n == selected) {
            // The mark comes from the general sheet for both kinds, even where the images use a
            // sheet of their own.
            cell.mark = QKStyle::newImage(Value(Table::make({{"name", kind_.markFrame},
                                                             {"imageSheet", GeneralStyleSheet::kGeneralSheetImage},
                                                             {"sheetInfo", GeneralStyleSheet::kGeneralSheetInfo}})))
                            .as<DisplayObject>();
            if (cell.mark) {
                cell.mark->setPosition(x, y);
                view()->insert(cell.mark);
            }
        }
        // Added even when parts of it are null, so that cell n is found at index n - 1.
        cells_.push_back(cell);
    }
}

void ScreenPicker::willEnterScene(const TablePtr&) { QKAds::hideBanner(); }

void ScreenPicker::pushBackKey() {
    backKey_ = QKBackKeyListeners::getSharedInstance()->insert(closeButtonEventClosure_, 1);
}

void ScreenPicker::enterScene(const TablePtr&) { pushBackKey(); }

void ScreenPicker::exitScene(const TablePtr&) {
    // Released first, so that the back key no longer reaches a picker that is leaving.
    backKey_.reset();
    // Anchor and position are set before the banner is shown, so that it does not appear at an
    // earlier place.
    QKAds::setBannerAnchorPoint(QKAds::anchorNamed("bottomCenter"));
    const QKGlobals::ScreenMetrics m = QKGlobals::screenMetrics();
    QKAds::setBannerPosition(m.centerX, m.screenBottom);
    QKAds::showBanner();
}

void ScreenPicker::overlayBegan(const TablePtr&) { backKey_.reset(); }

void ScreenPicker::overlayEnded(const TablePtr&) { pushBackKey(); }

void ScreenPicker::chooseButtonEvent(const std::string& number) {
    int n = 0;
    // Both characters must be digits before stoi runs, so it cannot throw. The cast is needed
    // because isdigit is undefined for negative char values. Other text leaves n at 0, which the
    // range test rejects together with "00" and, for the cards, "16".
    if (number.size() == 2 && std::isdigit(static_cast<unsigned char>(number[0])) &&
        std::isdigit(static_cast<unsigned char>(number[1])))
        n = std::stoi(number);
    if (n < 1 || n > kind_.choices) {
        logWarning("ScreenPicker: no choice numbered '" + number + "'");
        return;
    }
    // Held for the whole handler: showing the picker again rebuilds its view under this call.
    const auto self = std::static_pointer_cast<ScreenPicker>(shared_from_this());
    const Kind& kind = kind_;

    // Must come before the overlay is shown: createScene reads this setting to place the mark, and
    // would otherwise mark the former choice.
    QKSettingsFile::write(kind.settingsKey, Value(n));
    if (SceneManager* scenes = SceneManager::current()) {
        // A failure is only logged. The choice is already stored, so the sound, the hit and the
        // signal still follow.
        if (!scenes->showOverlay(kind.moduleName, SceneOptions{.isModal = true}))
            logWarning("ScreenPicker: could not show " + kind.moduleName + " again");
    }
    playClick();
    QKAnalytics::sendEventHit(Value(kind.hitCategory), Value(), Value(number));
    // Kinds are compared by address. The card signal carries the number as `index`, while the
    // table signal carries only its phase, with the chosen number already in the setting.
    if (&kind == &cards())
        QKNotification::shared()->notify(Value("kCardBackChanged"),
                                         {Value(Table::make({{"phase", "kCardBackChanged"}, {"index", n}}))});
    else
        QKNotification::shared()->notify(Value("kGameNotification"),
                                         {Value(Table::make({{"phase", "changedBackground"}}))});
}

void ScreenPicker::closeButtonEvent() {
    // Keeps the scene alive until the handler returns, as showing the settings overlay may release
    // the picker. There is nothing to save here, because each choice was stored when it was made.
    const auto self = std::static_pointer_cast<ScreenPicker>(shared_from_this());
    playClick();
    if (SceneManager* scenes = SceneManager::current()) {
        if (!scenes->showOverlay(kSettingsScreen, SceneOptions{.isModal = true}))
            logWarning(std::string("ScreenPicker: could not show ") + kSettingsScreen);
    }
}

}  // namespace qk::game
