#pragma once

// Buckets for reports: a value is put on a fixed ladder of steps (1, 2, ... 20, 25, 30, ... 1000) so
// that a report carries a few distinct values instead of every exact one. `QKScoreNormalizer` applies
// the ladder to scores (scaled by `scale` of the game table `configQKScore`) and play counts.

#include <string>
#include <vector>

#include "platform/Value.hpp"

namespace qk::QKNormalizer {

inline constexpr const char* kModuleName = "QKNormalizer";

// 1 to 20 by 1, 25 to 50 by 5, 60 to 100 by 10, 120 to 200 by 20, 300 to 1000 by 100: 44 steps.
const std::vector<double>& defaultLadder();

// The first step * scale with value / scale at or below the step; past the last, the last * scale.
double normalizeCeil(double value, double scale = 1, const std::vector<double>& ladder = defaultLadder());
// 0 below the first step; the last step at or below value / scale, times the scale.
double normalizeFloor(double value, double scale = 1, const std::vector<double>& ladder = defaultLadder());

// The module table {normalizeCeil, normalizeFloor}; registered under libPath .. "QKNormalizer".
Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::QKNormalizer

namespace qk::QKScoreNormalizer {

inline constexpr const char* kModuleName = "QKScoreNormalizer";

// 1 to 20 by 1, 25 to 50 by 5, then 100: 27 steps.
const std::vector<double>& playCountLadder();

// `normalizeCeil` of the score with the score scale (1 without `configQKScore` or its `scale`).
double normalize(double score);
// The play-count bucket: the number below 20; from 20 on the text of the bucket followed by "+".
Value normalizePlayCount(double count);

// The module table {normalize, normalizePlayCount}; registered under libPath .. "QKScoreNormalizer".
Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::QKScoreNormalizer
