#pragma once

// A plain card for the stack and deck tests, named the way a player reads it: "KS", "10H", "AD".

#include <stdexcept>
#include <string>
#include <vector>

#include "game/Screens/ScreenGame/CardModel.hpp"
#include "game/Screens/ScreenGame/GameConstants.hpp"
#include "platform/display/DisplayObject.hpp"

namespace qk::game::testing {

class TestCard : public CardModel {
public:
    TestCard(std::string suit, int value) : CardModel(std::move(suit), value) {}
    void start() override { started = true; }
    GroupPtr group() const override { return group_; }
    // Moves at once and runs the callbacks: the stack tests need no tweens.
    void snapToPosition(Point pos, std::vector<std::function<void()>> callbacks, const GroupPtr&) override {
        group_->setPosition(pos.x, pos.y);
        for (const auto& callback : callbacks) callback();
    }
    void snapBackToInitialCardPosition() override {}
    void pickUp() override {}
    void turnToFace() override { faceUp = true; }
    void toFront() override {}
    void gameOver(int) override {}
    bool started = false;

private:
    GroupPtr group_ = std::make_shared<Group>();
};

inline std::shared_ptr<TestCard> card(const std::string& name) {
    const std::string rank = name.substr(0, name.size() - 1);
    int value = 0;
    if (rank == "A") value = 1;
    else if (rank == "J") value = 11;
    else if (rank == "Q") value = 12;
    else if (rank == "K") value = 13;
    else value = std::stoi(rank);
    switch (name.back()) {
        case 'H': return std::make_shared<TestCard>(GameConstants::kHearts, value);
        case 'D': return std::make_shared<TestCard>(GameConstants::kDiamonds, value);
        case 'S': return std::make_shared<TestCard>(GameConstants::kSpades, value);
        case 'C': return std::make_shared<TestCard>(GameConstants::kClubs, value);
    }
    throw std::invalid_argument("no such card: " + name);
}

inline std::string nameOf(const CardModel& c) {
    static const char* ranks[] = {"", "A", "2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K"};
    return std::string(ranks[c.value()]) + static_cast<char>(std::toupper(c.suit().front()));
}

// The metrics of a 320 x 480 screen with its origin at the top left.
inline QKGlobals::ScreenMetrics screen320() {
    QKGlobals::ScreenMetrics m;
    m.screenWidth = 320;
    m.screenHeight = 480;
    m.screenLeft = 0;
    m.screenRight = 320;
    m.screenTop = 0;
    m.screenBottom = 480;
    m.centerX = 160;
    m.centerY = 240;
    return m;
}

}  // namespace qk::game::testing
