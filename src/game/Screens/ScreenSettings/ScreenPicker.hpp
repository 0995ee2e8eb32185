#pragma once

// The card-back and table pickers, the modal overlay scenes "Screens.ScreenSettings.ScreenCards"
// (15 backs, 3 rows of 5, 48 x 100 units apart) and "Screens.ScreenSettings.ScreenTables" (9 tables,
// 3 x 3, 75 units apart): one design, two kinds. Each draws the dimmer, a 305 x 400 box, the Ok
// button (id "btClose") on the box's lower edge and a grid of cells numbered row by row from the top
// left, the middle cell on the screen centre; each cell is the choice's image, a button over it and,
// on the cell the setting names, the selection mark. A setting naming no cell marks none.
//
// Choosing cell n (its button; the number as two digits): the setting takes n at once, the picker
// shows itself again as a modal overlay without effect (a fresh view, the mark on n), the click
// sound plays, the hit {category, no action, n} goes out and the kind's signal reaches the game
// ("kCardBackChanged" {phase, index} or "kGameNotification" {phase "changedBackground"}). What
// follows the rebuild is held by the handler, never read from the view that went away.
// Ok and the back key: the click sound, then the settings overlay in the picker's place.
// Will-enter hides the banner; exit shows it again at the bottom centre. The back-key entry is on
// the stack from enter to exit, except while another overlay is over the picker.
// Loading either module loads the general sound group.

#include <memory>
#include <string>
#include <vector>

#include "platform/Subscription.hpp"
#include "platform/Value.hpp"
#include "platform/display/DisplayObject.hpp"
#include "platform/scene/SceneManager.hpp"

namespace qk::game {

class ScreenPicker : public Scene {
public:
    struct Kind {
        std::string moduleName;
        int choices, columns;
        double columnStep, rowStep;
        std::string imageSheet, sheetInfo, framePrefix;
        std::string buttonStyle;
        bool oldStyleButton;
        double buttonDx, buttonDy;
        std::string markFrame;
        std::string settingsKey;
        std::string hitCategory;
    };
    static const Kind& cards();
    static const Kind& tables();

    static constexpr double kBoxWidth = 305;
    static constexpr double kBoxHeight = 400;
    static constexpr const char* kSettingsScreen = "Screens.ScreenSettings.ScreenSettings";

    static std::shared_ptr<ScreenPicker> create(const Kind& kind);
    // Registers both picker modules (each one scene per run).
    static void defineModules();

    std::string typeName() const override { return "ScreenPicker"; }

    const Kind& kind() const { return kind_; }
    // The selection handler: `number` is two digits ("01"); anything else is ignored.
    void chooseButtonEvent(const std::string& number);
    void closeButtonEvent();

    // The built cells in number order: image, button, mark (null where unmarked).
    struct Cell {
        DisplayObjectPtr image, button, mark;
    };
    const std::vector<Cell>& cells() const { return cells_; }
    const DisplayObjectPtr& closeButton() const { return closeButton_; }
    // The cell centre of number n (1-based).
    std::pair<double, double> cellCentre(int n) const;

protected:
    void createScene(const TablePtr& event) override;
    void willEnterScene(const TablePtr& event) override;
    void enterScene(const TablePtr& event) override;
    void exitScene(const TablePtr& event) override;
    void overlayBegan(const TablePtr& event) override;
    void overlayEnded(const TablePtr& event) override;

private:
    explicit ScreenPicker(const Kind& kind) : kind_(kind) {}
    void pushBackKey();

    const Kind& kind_;
    std::vector<Cell> cells_;
    DisplayObjectPtr closeButton_;
    Function closeButtonEventClosure_;
    Subscription backKey_;
};

}  // namespace qk::game
