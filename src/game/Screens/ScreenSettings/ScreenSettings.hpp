#pragma once

// The settings overlay, the modal overlay scene "Screens.ScreenSettings.ScreenSettings" (the global
// `settingsScreenQuillFile`), laid over the game scene. Built from back to front: the dimmer and a
// 305 x 420 box centred on the screen; the social connector (the game's object signals) at the
// horizontal centre, 85 units below the top; "Smart moves" over its toggle and "Sound" over its
// toggle, both toggles labelled "off            on"; the close button on the box's top-right corner;
// a divider across the centre; below it, 55 units left and right of the centre, "Change Card Back"
// over the selected back ("back01".."back15" of the card-backs sheet) with a `cardback` button over
// it, and "Change Table" over the selected table ("icon_table01".."09" of the general sheet) with a
// `table` button over it; a second divider 141 units below the centre and the legal links 20
// units below that. A stored back or table naming no choice shows no preview; its button still
// opens the picker.
//
// - Smart moves: the switch of `Game::isSmartMoveEnabled` (absent is on). A press turns the toggle,
//   stores the new state under "kSmartMovesEnabled" in the settings store, then clicks.
// - Sound: the sound module's effects switch. A press turns the toggle, switches the effects, then
//   clicks, so switching off is silent and switching on is heard.
// - Close (the button or the back key): the click, "kCurrentGameMode" written
//   "kGameMode_Classic_FaceUp", and the overlay hides with "fade" over 400 ms.
// - Change Card Back / Change Table: the click, then the picker shown as a modal overlay without
//   effect in this overlay's place (no mode is written).
// - Scene events: will-enter hides the banner; enter starts the connector and puts the close action
//   on the back-key stack; exit stops the connector, takes the back key off and shows the banner at
//   the bottom centre again; another overlay over this one takes the back key off until it ends.
// Loading the module loads the game's constants, the connector's module (the run's social service)
// and the general sound group.

#include <memory>
#include <string>

#include "game/Screens/ScreenSettings/FacebookConnector.hpp"
#include "platform/Subscription.hpp"
#include "platform/Value.hpp"
#include "platform/display/DisplayObject.hpp"
#include "platform/scene/SceneManager.hpp"
#include "qklibrary/QKStateButton.hpp"

namespace qk::game {

class ScreenSettings : public Scene {
public:
    static constexpr const char* kModuleName = "Screens.ScreenSettings.ScreenSettings";
    static constexpr const char* kGlobal = "settingsScreenQuillFile";
    static constexpr const char* kToggleLabel = "off            on";
    static constexpr const char* kClosedGameMode = "kGameMode_Classic_FaceUp";
    static constexpr double kBoxWidth = 305;
    static constexpr double kBoxHeight = 420;
    static constexpr double kHideTime = 400;
    static constexpr double kConnectorY = 85;
    static constexpr double kColumnOffset = 55;
    static constexpr double kSecondDividerY = 141;
    static constexpr double kLegalLinksBelow = 20;

    static std::shared_ptr<ScreenSettings> create();
    static void defineModule();

    std::string typeName() const override { return "ScreenSettings"; }

    // The handlers the buttons and the back key reach.
    void closeButtonEvent();
    void smartMovesButtonEvent();
    void sfxButtonEvent();
    void cardBackButtonEvent();
    void tableButtonEvent();

    // The smart-move switch as read when the view was built.
    bool isSmartMoveOn() const { return smartMove_; }
    const DisplayObjectPtr& box() const { return box_; }
    const std::shared_ptr<FacebookConnector>& facebookConnector() const { return facebookConnector_; }
    const QKStateButtonPtr& smartMovesButton() const { return smartMovesButton_; }
    const QKStateButtonPtr& sfxButton() const { return sfxButton_; }
    const DisplayObjectPtr& closeButton() const { return closeButton_; }
    const DisplayObjectPtr& cardBackButton() const { return cardBackButton_; }
    const DisplayObjectPtr& tableButton() const { return tableButton_; }
    // Null when the stored choice names no back or table.
    const DisplayObjectPtr& cardBackPreview() const { return cardBackPreview_; }
    const DisplayObjectPtr& tablePreview() const { return tablePreview_; }
    const DisplayObjectPtr& legalLinks() const { return legalLinks_; }

protected:
    void createScene(const TablePtr& event) override;
    void willEnterScene(const TablePtr& event) override;
    void enterScene(const TablePtr& event) override;
    void exitScene(const TablePtr& event) override;
    void overlayBegan(const TablePtr& event) override;
    void overlayEnded(const TablePtr& event) override;

private:
    ScreenSettings() = default;
    std::weak_ptr<ScreenSettings> weakSelf() { return std::static_pointer_cast<ScreenSettings>(shared_from_this()); }
    void pushBackKey();
    void showPicker(const std::string& name);

    bool smartMove_ = true;
    DisplayObjectPtr box_, closeButton_, cardBackButton_, tableButton_, cardBackPreview_, tablePreview_, legalLinks_;
    std::shared_ptr<FacebookConnector> facebookConnector_;
    QKStateButtonPtr smartMovesButton_, sfxButton_;
    Function closeButtonEventClosure_, smartMovesButtonEventClosure_, sfxButtonEventClosure_;
    Subscription backKey_;
};

}  // namespace qk::game
