#pragma once

// The drop-down menu, the module "Screens.ScreenGame.Ribbon": a red ribbon hanging from the top left
// of the screen with the entries New, Options, Tutorial and More games and a tab at its lower end
// that opens and closes it. Whoever makes it inserts it (the HUD's `insertRibbon`).
//
// Every element is a frame of the Hud sheet ("assets/ScreenGame/Hud-sheet.png", descriptor
// "assets.ScreenGame.Hud-sheet"); the buttons take their size from their rest frame and have no
// label. All stand on the ribbon image's x (`screenLeft` + its width / 2 + 10); the ribbon image at
// `screenTop` + its height / 2 - 33, the buttons in an inner group moved 60 down, one under the
// other 7 units apart from `screenTop` + 7, and the tab h + 60 above the ribbon image's lower end
// before that move (h its own height). The ribbon's own y is -295 closed and -60 open.
//
// - The tab is a two-state button, state true ("bt_dropdown_open", the ribbon closed) first and
//   current, state false ("bt_dropdown_close", the ribbon open). Its press (`openCloseButtonEvent`)
//   plays the ribbon sound, moves the tab to its next state at once and tweens the ribbon's y in
//   300 ms: to -60 with "outBack" when it opens, putting `notifyClosedRibbon` on top of the back-key
//   stack; to -295 with "inBack" when it closes, taking that entry off.
// - The back key while it is open runs `notifyClosedRibbon`, which signals {"kRibbonClose"} on the
//   hub; the ribbon itself hears that signal while it is open and closes as its tab would, so the
//   back key closes it and the next back key reaches the listener beneath.
// - New: the click sound and {"kShowRestartGamePopup"} (as the HUD's New button).
// - Options: the click sound and the overlay named by the global `settingsScreenQuillFile`, modal,
//   "fade" over 400 ms. Tutorial: the same with `tutorialScreenQuillFile`, without parameters.
// - More games: nothing at all while the ribbon is closed; open, the click sound and the maker's
//   more-games offer (`open` of QKMoreGames).
// An overlay the scene manager cannot make is a warning in the log; the ribbon stays as it is.
//
// Ownership: the parent holds the ribbon; buttons, the back-key entry and the hub listener hold it
// weakly and end with it.

#include <memory>
#include <string>

#include "platform/Subscription.hpp"
#include "platform/Value.hpp"
#include "platform/display/DisplayObject.hpp"
#include "qklibrary/QKStateButton.hpp"
#include "qklibrary/QKTransitionImproved.hpp"

namespace qk::game {

class Ribbon : public Group {
public:
    static constexpr const char* kModuleName = "Screens.ScreenGame.Ribbon";
    static constexpr const char* kSheetImage = "assets/ScreenGame/Hud-sheet.png";
    static constexpr const char* kSheetInfo = "assets.ScreenGame.Hud-sheet";
    static constexpr const char* kCloseSignal = "kRibbonClose";
    static constexpr double kClosedY = -295;
    static constexpr double kOpenY = -60;
    static constexpr double kButtonsShift = 60;
    static constexpr double kSlideTime = 300;
    static constexpr double kOverlayTime = 400;

    // Built closed; not inserted anywhere.
    static std::shared_ptr<Ribbon> new_();
    // The module table {new}.
    static Value module();
    static void defineModule();

    std::string typeName() const override { return "Ribbon"; }

    // True while the tab stands in its false state (the ribbon open or opening).
    bool isOpen() const;

    void openCloseButtonEvent();
    void notifyClosedRibbon();
    void newButtonEvent();
    void optionsButtonEvent();
    void tutorialButtonEvent();
    void moreGamesButtonEvent();

    const DisplayObjectPtr& ribbonImage() const { return ribbonImage_; }
    const GroupPtr& buttons() const { return buttons_; }
    const DisplayObjectPtr& newButton() const { return newButton_; }
    const DisplayObjectPtr& optionsButton() const { return optionsButton_; }
    const DisplayObjectPtr& tutorialButton() const { return tutorialButton_; }
    const DisplayObjectPtr& moreGamesButton() const { return moreGamesButton_; }
    const QKStateButtonPtr& openCloseButton() const { return openCloseButton_; }
    // What the back-key stack holds while the ribbon is open.
    const Function& notifyClosedRibbonClosure() const { return notifyClosedRibbonClosure_; }

private:
    Ribbon() = default;
    void build();
    // Shows the overlay the global `global` names, modal, "fade" over 400 ms.
    void showOverlayNamedBy(const char* global);

    DisplayObjectPtr ribbonImage_;
    GroupPtr buttons_;
    DisplayObjectPtr newButton_, optionsButton_, tutorialButton_, moreGamesButton_;
    QKStateButtonPtr openCloseButton_;
    Function notifyClosedRibbonClosure_;
    QKTransitionImproved::TweenPtr slide_;
    // While open: the back-key entry and "kRibbonClose" on the hub.
    Subscription backKey_, closeSignal_;
};

}  // namespace qk::game
