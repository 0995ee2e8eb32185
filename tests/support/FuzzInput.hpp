#pragma once

// Inputs for the small fuzz drivers: a seeded generator whose sequence is the same on every machine
// and standard library (the standard distributions are not), and a few ways of damaging bytes.

#include <cstddef>
#include <cstdint>
#include <string>

namespace qk::test {

class FuzzInput {
public:
    explicit FuzzInput(std::uint64_t seed) : state_(seed) {}

    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // A number in 0 .. n - 1 (0 when n is 0).
    std::size_t below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(next() % n); }
    bool chance(int percent) { return below(100) < static_cast<std::size_t>(percent); }
    char byte() { return static_cast<char>(next() & 0xff); }
    // One of the characters of `alphabet`.
    char from(const std::string& alphabet) { return alphabet[below(alphabet.size())]; }

    // The text with a few bytes changed, dropped, repeated or inserted, or cut short.
    std::string mutate(std::string text) {
        const std::size_t edits = 1 + below(4);
        for (std::size_t e = 0; e < edits; ++e) {
            const std::size_t at = below(text.size() + 1);
            switch (below(5)) {
                case 0:
                    if (at < text.size()) text[at] = byte();
                    break;
                case 1:
                    if (at < text.size()) text.erase(at, 1 + below(8));
                    break;
                case 2: text.insert(at, 1, byte()); break;
                case 3:
                    if (at < text.size()) text.insert(at, text.substr(at, 1 + below(16)));
                    break;
                default: text.resize(at); break;
            }
        }
        return text;
    }

private:
    std::uint64_t state_;
};

}  // namespace qk::test
