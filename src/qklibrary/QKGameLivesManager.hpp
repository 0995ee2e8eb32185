#pragma once

// A lives counter in memory, clamped to [minLives, maxLives], that announces changes and the end of
// the lives as the global event "lives" (`kLivesEvent`) {phase, target, lives, initialLives}: phase
// "changed" (`kLivesEventPhaseChanged`) with `increased` when the count changed, then "ended"
// (`kLivesEventPhaseEnded`) whenever the clamped count is the minimum, changed or not.
//
// Configuration (completed in the given table): lives 1, maxLives unbounded, minLives 0. Creating a
// manager sets `lives` to the configured value, then runs `setLives` with it. A count that is NaN
// (nothing to clamp) raises "ERROR : QKGameLivesManager : setLives - the count must be a number,
// got nan"; infinities are clamped as any count is.

#include <memory>
#include <string>

#include "platform/Value.hpp"

namespace qk {

inline constexpr const char* kLivesEvent = "lives";
inline constexpr const char* kLivesEventPhaseChanged = "changed";
inline constexpr const char* kLivesEventPhaseEnded = "ended";

class QKGameLivesManager : public Object {
public:
    static constexpr const char* kModuleName = "QKGameLivesManager";

    static std::shared_ptr<QKGameLivesManager> new_(const TablePtr& config = nullptr);
    std::string typeName() const override { return "QKGameLivesManager"; }

    double lives() const { return lives_; }
    double initialLives() const { return initialLives_; }
    double maxLives() const { return maxLives_; }
    double minLives() const { return minLives_; }

    void setLives(double count);
    void increaseLives(double amount = 1);
    void decreaseLives(double amount = 1);
    void resetLives();

    // The dynamic face: the operations (manager first) and the fields lives, initialLives, maxLives
    // and minLives, brought up to date after every operation. Keeps the manager alive.
    TablePtr dynamicTable();
    static Value makeModule();
    static void defineModule(const std::string& libPath);

    QKGameLivesManager() = default;

private:
    void dispatch(const char* phase, const Value& increased = {});
    void refreshFace();

    double lives_ = 1;
    double initialLives_ = 1;
    double maxLives_ = 0;
    double minLives_ = 0;
    std::weak_ptr<Table> dynamic_;
};

using QKGameLivesManagerPtr = std::shared_ptr<QKGameLivesManager>;

}  // namespace qk
