/*
 * Turns the raw 64-bit output of one engine into reals and ranged integers. Each draw first asks
 * replacedFor whether a substitute function answers it; otherwise it consumes engine output, the
 * integers through below. Seeding touches only the engine, so an installed substitute stays in
 * place.
 */
#include "platform/system/Random.hpp"

#include <bit>
#include <chrono>
#include <cmath>

#include "platform/Error.hpp"
#include "platform/OptionReader.hpp"

namespace qk {

Random::Random() { seedRandomly(); }

Random::Random(std::uint64_t seed) : engine_(seed) {}

void Random::seed(std::uint64_t seed) { engine_.seed(seed); }

void Random::seed(double seed) {
    // The bound keeps the cast inside int64_t, whose limit is about 9.22e18. Going through the
    // signed type gives negative seeds a defined value: -1 seeds as 2^64 - 1.
    if (std::isfinite(seed) && seed == std::trunc(seed) && std::fabs(seed) < 9.2e18) {
        engine_.seed(static_cast<std::uint64_t>(static_cast<std::int64_t>(seed)));
    } else {
        engine_.seed(std::bit_cast<std::uint64_t>(seed));
    }
}

void Random::seedRandomly() {
    std::random_device device;
    const std::uint64_t entropy = (static_cast<std::uint64_t>(device()) << 32) ^ device();
    const auto ticks = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    engine_.seed(entropy ^ (ticks * 0x9E3779B97F4A7C15ull));
}

Random::Draw Random::replaceDraw(Draw draw) {
    Draw previous = std::move(draw_);
    draw_ = std::move(draw);
    return previous;
}

const Random::Draw* Random::replacedFor(const SourceLocation& site) const {
    if (!draw_ || !site.file_name() || !*site.file_name()) return nullptr;
    return &draw_;
}

double Random::real(SourceLocation site) {
    if (const Draw* draw = replacedFor(site)) return (*draw)({site, 0, 0, 0});
    // The top 53 bits as a fraction: every result is a multiple of 2^-53 below 1.
    return static_cast<double>(engine_() >> 11) * 0x1.0p-53;
}

std::uint64_t Random::below(std::uint64_t bound) {
    // Here bound + 1 would wrap to 0 and the modulo below would divide by zero.
    if (bound == UINT64_MAX) return engine_();
    const std::uint64_t range = bound + 1;
    // Rejects the few raw values past the last whole multiple of the range, so every result is
    // equally likely.
    const std::uint64_t limit = UINT64_MAX - (UINT64_MAX % range + 1) % range;
    // With bound 2 the range is 3 and limit is UINT64_MAX - 1, so a single raw value is redrawn.
    std::uint64_t x;
    do {
        x = engine_();
    } while (x > limit);
    return x % range;
}

long long Random::integer(long long m, long long n, SourceLocation site) {
    if (const Draw* draw = replacedFor(site)) return std::llround((*draw)({site, 2, m, n}));
    if (m > n) throw Error(badArgument(2, "random", "interval is empty"));
    // Unsigned arithmetic keeps the distance right where n - m would overflow long long.
    const std::uint64_t span = static_cast<std::uint64_t>(n) - static_cast<std::uint64_t>(m);
    return static_cast<long long>(static_cast<std::uint64_t>(m) + below(span));
}

long long Random::integer(long long n, SourceLocation site) {
    if (const Draw* draw = replacedFor(site)) return std::llround((*draw)({site, 1, n, n}));
    if (n < 1) throw Error(badArgument(1, "random", "interval is empty"));
    // The default argument would name this line as the site and let an installed draw answer a
    // caller that gave none.
    return integer(1, n, SourceLocation());
}

}  // namespace qk
