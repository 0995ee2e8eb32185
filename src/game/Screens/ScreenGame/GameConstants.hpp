#pragma once

// The table's fixed values. They are computed once, from the screen metrics of the moment, by
// `load`; whoever lays out the table keeps the answer, so a later resize does not move the stacks.

#include <array>
#include <string>

#include "platform/graphics/Geometry.hpp"
#include "qklibrary/QKGlobals.hpp"

namespace qk::game {

struct Size {
    double width = 0;
    double height = 0;
};

struct GameConstants {
    static constexpr Size kCardSize{41.25, 60.25};
    static constexpr Point kCardScale{0.85, 0.85};

    static inline const std::string kHearts = "hearts";
    static inline const std::string kDiamonds = "diamonds";
    static inline const std::string kSpades = "spades";
    static inline const std::string kClubs = "clubs";
    // The suits in the order the deck walks them.
    static inline const std::array<std::string, 4> kSuits{kHearts, kDiamonds, kSpades, kClubs};

    static constexpr int kNumberOfTableaus = 8;

    struct ObjectNotifications {
        std::string pause;
        std::string resume;
        std::string stop;
    };
    static inline const ObjectNotifications kGameObjectNotifications{"kPauseObjects", "kResumeObjects", "kStopObjects"};

    // The screen edges the layout was computed for.
    double screenLeft = 0;
    double screenRight = 0;
    double screenTop = 0;
    double screenWidth = 0;

    double kFoundationPositionY = 0;  // centre line of the foundations
    double kCardCellPositionY = 0;    // centre line of the free cells
    Point kDeckPosition;              // where undealt cards wait, below the visible screen

    static GameConstants fromMetrics(const QKGlobals::ScreenMetrics& metrics);
    // From the current screen metrics.
    static GameConstants load();

    // The drawn width of a card, w.
    static double scaledCardWidth() { return kCardSize.width * kCardScale.x; }
    // The gap between columns, g; the free cells and foundations use the same gap.
    double gap() const;

    Point tableauPosition(int index) const;
    Point cardCellPosition(int index) const;
    Point foundationPosition(int index) const;
};

bool isRedSuit(const std::string& suit);

}  // namespace qk::game
