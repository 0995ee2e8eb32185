#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <version>
#if defined(__cpp_lib_source_location)
#include <source_location>
#endif

namespace qk {

// Where a call comes from: std::source_location where the standard library has it, else the same
// face over the compiler's builtins (which both compilers offer as default arguments).
#if defined(__cpp_lib_source_location)
using SourceLocation = std::source_location;
#else
class SourceLocation {
public:
    constexpr SourceLocation() = default;
    static constexpr SourceLocation current(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE(),
                                            const char* function = __builtin_FUNCTION()) {
        SourceLocation site;
        site.file_ = file;
        site.line_ = line;
        site.function_ = function;
        return site;
    }
    constexpr const char* file_name() const { return file_; }
    constexpr const char* function_name() const { return function_; }
    constexpr unsigned line() const { return line_; }
    constexpr unsigned column() const { return 0; }

private:
    const char* file_ = "";
    const char* function_ = "";
    unsigned line_ = 0;
};
#endif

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

    // What a replaced draw is asked: the caller's site and its arguments as the system's random
    // takes them (none, n for 1 to n, or m and n).
    struct DrawRequest {
        SourceLocation site;
        int count = 0;
        long long m = 0;
        long long n = 0;
    };
    // A draw answering a number in [0, 1) for no arguments, else a whole number of the range.
    using Draw = std::function<double(const DrawRequest&)>;

    // Replaces the draws of callers that say where they call from (the deterministic generator of
    // the debug tools); an empty draw puts the generator back. Answers the draw it replaced. A caller
    // without a site (an empty file name) and the raw engine always get the generator.
    Draw replaceDraw(Draw draw);

    // Uniform in [0, 1).
    double real(SourceLocation site = SourceLocation::current());
    // Uniform whole number in [m, n], both included. Raises qk::Error
    // "bad argument #2 to 'random' (interval is empty)" when m > n.
    long long integer(long long m, long long n, SourceLocation site = SourceLocation::current());
    // Uniform in [1, n]. Raises qk::Error "bad argument #1 to 'random' (interval is empty)" when
    // n < 1.
    long long integer(long long n, SourceLocation site = SourceLocation::current());

    // The raw engine, for std::shuffle and the like.
    Engine& engine() { return engine_; }

private:
    std::uint64_t below(std::uint64_t bound);  // uniform in [0, bound], bound inclusive
    const Draw* replacedFor(const SourceLocation& site) const;
    Engine engine_;
    Draw draw_;
};

}  // namespace qk
