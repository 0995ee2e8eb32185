#pragma once

// High scores by category: for each category the latest scores (newest first) and the best scores
// (best first), both cut to the category's size, ordered by "kSortDescending" (larger is better),
// "kSortAscending" (smaller is better) or a comparison function. The categories live in one table:
// the value of a settings key of the settings store ("kHighScoresSettingsKey" by default), or a
// logical table of the table store when the configuration names a `filename`. A manager keeps no
// scores itself: every operation reads the store. A category with a `leaderboard` posts each added
// score to the game network (loaded only then).
//
// The store is outside data. With the two named orders a best list holds numbers only: when it is
// sorted (a score added, a category created) an entry that is not a number (NaN included) is dropped
// and the drop is reported by one warning, "WARNING : QKHighScoresManager : sortScore - dropped <n>
// score(s) of category '<category>' that are not numbers"; the other scores are kept and ordered.

#include <memory>
#include <string>

#include "platform/Value.hpp"

namespace qk {

class QKHighScoresManager : public Object {
public:
    static constexpr const char* kModuleName = "QKHighScoresManager";
    static constexpr const char* kDefaultSettingsKey = "kHighScoresSettingsKey";
    static constexpr const char* kSortDescending = "kSortDescending";
    static constexpr const char* kSortAscending = "kSortAscending";
    static constexpr int kDefaultSize = 10;

    // `new`: a manager over a deep copy of the configuration {categories, filename, settingsKey}.
    static std::shared_ptr<QKHighScoresManager> new_(const TablePtr& config = nullptr);
    std::string typeName() const override { return "QKHighScoresManager"; }

    // The manager's copy of its configuration.
    const TablePtr& config() const { return config_; }

    // The category's configuration, its missing fields filled in (size 10, "kSortDescending", no
    // initial scores).
    TablePtr getConfigForCategory(const std::string& category);
    // The category record {scores, highScores}; a category the store lacks is created from its
    // initial scores and stored first.
    TablePtr getInfoForCategory(const std::string& category);
    TablePtr getScoresForCategory(const std::string& category);
    TablePtr getHighScoresForCategory(const std::string& category);
    void addScoreToCategory(const std::string& category, const Value& score);
    void resetCategory(const std::string& category);

    // The dynamic face: the operations called on the manager (with the manager first), and `config`.
    TablePtr dynamicTable();

    // The module table {new}; registered under libPath .. "QKHighScoresManager".
    static Value makeModule();
    static void defineModule(const std::string& libPath);

    explicit QKHighScoresManager(TablePtr config);

private:
    TablePtr readStore();
    void writeStore(const TablePtr& store);
    TablePtr newRecord(const std::string& category);
    void sortScores(const TablePtr& list, const TablePtr& categoryConfig, const std::string& category);
    std::size_t sizeOf(const TablePtr& categoryConfig);

    TablePtr config_;
};

}  // namespace qk
