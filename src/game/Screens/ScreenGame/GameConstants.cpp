#include "game/Screens/ScreenGame/GameConstants.hpp"

#include <algorithm>

namespace qk::game {

GameConstants GameConstants::fromMetrics(const QKGlobals::ScreenMetrics& metrics) {
    GameConstants c;
    c.screenLeft = metrics.screenLeft;
    c.screenRight = metrics.screenRight;
    c.screenTop = metrics.screenTop;
    c.screenWidth = metrics.screenWidth;
    c.kFoundationPositionY = metrics.screenTop + 85;
    c.kCardCellPositionY = metrics.screenTop + 85;
    c.kDeckPosition = Point{metrics.centerX, metrics.screenBottom + 100};
    return c;
}

GameConstants GameConstants::load() { return fromMetrics(QKGlobals::screenMetrics()); }

double GameConstants::gap() const { return std::max(0.0, (screenWidth - kNumberOfTableaus * scaledCardWidth()) / 9); }

Point GameConstants::tableauPosition(int index) const {
    const double w = scaledCardWidth();
    return Point{screenLeft + index * gap() + (2 * index - 1) * w / 2, screenTop + 150};
}

// The upper row splits the half screen into four cards and four and a half gaps, which is the
// columns' gap again, so the cells stand above columns 1 to 4 and the foundations above 8 to 5.
static double halfRowGap(double screenWidth) {
    return std::max(0.0, (screenWidth / 2 - 4 * GameConstants::scaledCardWidth()) / 4.5);
}

Point GameConstants::cardCellPosition(int index) const {
    const double w = scaledCardWidth();
    return Point{screenLeft + index * halfRowGap(screenWidth) + (2 * index - 1) * w / 2, kCardCellPositionY};
}

Point GameConstants::foundationPosition(int index) const {
    const double w = scaledCardWidth();
    return Point{screenRight - index * halfRowGap(screenWidth) - (2 * index - 1) * w / 2, kFoundationPositionY};
}

bool isRedSuit(const std::string& suit) { return suit == GameConstants::kHearts || suit == GameConstants::kDiamonds; }

}  // namespace qk::game
