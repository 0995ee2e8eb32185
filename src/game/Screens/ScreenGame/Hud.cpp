#include "game/Screens/ScreenGame/Hud.hpp"

namespace qk::game {

// Placeholder until the HUD is built: an empty group.
std::shared_ptr<Hud> Hud::create(const TablePtr&) {
    std::shared_ptr<Hud> hud(new Hud());
    hud->group_ = std::make_shared<Group>();
    return hud;
}

Hud::~Hud() = default;

void Hud::start() {}
void Hud::stop() {}
void Hud::showEndOfGame() {}
bool Hud::hasCongratulations() const { return false; }
void Hud::hintButtonEvent() {}

}  // namespace qk::game
