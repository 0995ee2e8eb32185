/*
 * Gives each call site of the engine's random draws a repeatable sequence. The installed closure
 * turns a draw's source file, line and arguments into a call of Generator::next, which steps that
 * site's stored state and maps it to the wanted range. Loading the module is what puts the closure
 * in place.
 */
#include "qklibrary/QKDeterministicRandom.hpp"

#include <memory>

#include "platform/Engine.hpp"
#include "platform/OptionReader.hpp"
#include "platform/system/Random.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk::QKDeterministicRandom {
namespace {

// From the start state 1414 this gives 24554743 mod 65521 = 49889; a stepped state lies within 0
// to 65520.
long long step(long long state) { return (state * kMultiplier + kIncrement) % kModulus; }

Error assertion(const std::string& what) { return Error("QKDeterministicRandom: assertion failed: " + what); }

}  // namespace

double Generator::next(const std::string& site, const Values& args) {
    if (args.size() > 2) throw assertion("random takes at most two arguments");
    long long low = 1;
    long long high = 0;
    if (args.size() >= 1) {
        const OptionReader reader("random", Value());
        const double first = reader.numberOf(args[0], "m");
        if (args.size() == 1) {
            high = static_cast<long long>(first);
        } else {
            low = static_cast<long long>(first);
            high = static_cast<long long>(reader.numberOf(args[1], "n"));
        }
    }
    // A site met for the first time starts at kStart; the reference below makes each step update
    // the stored state.
    const auto [it, fresh] = states_.try_emplace(site, kStart);
    long long& state = it->second;
    state = step(state);
    if (args.empty()) return static_cast<double>(state) / static_cast<double>(kModulus);
    const long long size = high - low + 1;
    if (size < 1 || size > kModulus)
        throw assertion("the range must hold 1 to 65521 numbers, got " + std::to_string(size));
    // Past the last whole multiple of the size the remainders would not be equally likely.
    while (state >= kModulus - kModulus % size) state = step(state);
    // For 1 to 6 the first state 49889 leaves the remainder 5, so the answer is 6.
    return static_cast<double>(low + state % size);
}

void install() {
    auto generator = std::make_shared<Generator>();
    // The closure shares ownership of the generator, which keeps the states alive between draws.
    // Two draws on the same line share one sequence.
    Engine::current().random().replaceDraw([generator](const Random::DrawRequest& request) {
        const std::string site = std::string(request.site.file_name()) + ":" + std::to_string(request.site.line());
        Values args;
        if (request.count == 1) args = {Value(static_cast<double>(request.m))};
        if (request.count == 2) args = {Value(static_cast<double>(request.m)), Value(static_cast<double>(request.n))};
        return generator->next(site, args);
    });
}

Value makeModule() {
    install();
    return Value(Table::make());
}

void defineModule(const std::string& libPath) {
    QKRequire::define(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::QKDeterministicRandom
