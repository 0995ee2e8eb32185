#pragma once

#include <cstdint>
#include <random>

namespace qk {

// The one shared pseudo-random generator of the engine (the system's math.random). The same seed
// always gives the same sequence on every machine: the reals and integers are made from the raw
// 64-bit output here, not by the standard library's distributions, whose results may differ between
// implementations.
class Random {
public:
    using Engine = std::mt19937_64;

    // Seeded from the system's entropy source until `seed` is called.
    Random();
    explicit Random(std::uint64_t seed);

    void seed(std::uint64_t seed);
    // A seed from a number of the system's code: a whole number seeds as that integer, any other
    // number by its bit pattern.
    void seed(double seed);
    // A fresh seed from the system's entropy source and the clock.
    void seedRandomly();

    // Uniform in [0, 1).
    double real();
    // Uniform whole number in [m, n], both included. Raises qk::Error
    // "bad argument #2 to 'random' (interval is empty)" when m > n.
    long long integer(long long m, long long n);
    // Uniform in [1, n]. Raises qk::Error "bad argument #1 to 'random' (interval is empty)" when
    // n < 1.
    long long integer(long long n);

    // The raw engine, for std::shuffle and the like.
    Engine& engine() { return engine_; }

private:
    std::uint64_t below(std::uint64_t bound);  // uniform in [0, bound], bound inclusive
    Engine engine_;
};

}  // namespace qk
