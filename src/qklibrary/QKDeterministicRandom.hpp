#pragma once

// The debug tools' deterministic generator: every call site of the shared random generator gets a
// fixed sequence of its own, the same on every launch, so that a debug run repeats exactly. A site is
// the caller's source file and line; its state starts at 1414 and steps as
// state = (state * 17364 + 2047) mod 65521.

#include <string>
#include <unordered_map>

#include "platform/Value.hpp"

namespace qk::QKDeterministicRandom {

inline constexpr const char* kModuleName = "QKDeterministicRandom";
inline constexpr long long kStart = 1414;
inline constexpr long long kModulus = 65521;
inline constexpr long long kMultiplier = 17364;
inline constexpr long long kIncrement = 2047;

class Generator {
public:
    // The next number of the site: in [0, 1) without arguments, 1 to m with one, low to high with
    // two. Raises "QKDeterministicRandom: assertion failed: ..." for a range of fewer than 1 or more
    // than 65521 numbers, or for more than two arguments.
    double next(const std::string& site, const Values& args);

private:
    std::unordered_map<std::string, long long> states_;
};

// Replaces the running engine's random draws with a generator of its own for the run.
void install();

// Loading the module installs the generator; its table has no operations.
Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::QKDeterministicRandom
