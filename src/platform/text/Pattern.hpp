#pragma once

// Text patterns, the syntax the system's code writes its searches in (`split`, `stringSplit`,
// `makeTimeStamp`, ...). Patterns work on bytes:
//
//   .          any byte
//   %a %c %d %g %l %p %s %u %w %x   letters, control bytes, digits, printable bytes but space, lower
//              case, punctuation, white space, upper case, letters and digits, hex digits (ASCII, in
//              the "C" locale); the upper-case letter is the complement (%A: not a letter)
//   %x         (x not a letter or digit) the byte x itself: %% %. %[ %( ...
//   [set]      any byte of the set: bytes, ranges a-z and classes %d; [^set] the complement
//   item*      0 or more, longest first;  item+ 1 or more, longest first
//   item-      0 or more, shortest first; item? 0 or 1
//   ^ $        at the very start (end) of the pattern: anchor the match to the start (end)
//   ( )        a capture of what matched inside; () captures the position (1-based) instead
//   %1 .. %9   what capture n matched, again
//   %bxy       a balanced run from x to its matching y: %b() matches "(a(b)c)"
//   %f[set]    a frontier: the empty text between a byte not in set and one in set (the start and
//              end of the text count as "\0")
//
// A malformed pattern raises qk::Error with the system's message ("malformed pattern (missing ']')",
// "unfinished capture", "invalid pattern capture", ...) when the Pattern is made, before anything is
// matched; a pattern that recurses too deeply while matching raises "pattern too complex".
//
// Positions in `Pattern` are 0-based byte offsets; the functions of `qk::pattern` below speak the
// system's 1-based positions.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Value.hpp"

namespace qk {

struct PatternCapture {
    enum class Kind { Text, Position };
    Kind kind = Kind::Text;
    std::string text;          // Kind::Text
    std::size_t position = 0;  // Kind::Position: 1-based byte position

    // The capture as the system hands it out: a string, or the position as a number.
    Value toValue() const;
};

struct PatternMatch {
    std::size_t begin = 0;  // 0-based offset of the first byte matched
    std::size_t end = 0;    // 0-based offset one past the last byte matched
    std::string text;       // the bytes matched
    // The pattern's explicit captures, in the order their "(" appear; empty without any.
    std::vector<PatternCapture> captures;

    // What the system's `match` answers for it: the captures, or the whole match without any.
    Values values() const;
    // The first of `values()`: the first capture, or the whole match.
    Value first() const;
};

class Pattern {
public:
    // Raises qk::Error for a malformed pattern.
    explicit Pattern(std::string_view pattern);

    const std::string& source() const { return pattern_; }
    // The pattern begins with "^".
    bool anchored() const { return anchored_; }
    // Number of "(" in the pattern.
    std::size_t captureCount() const { return captures_; }

    // The first match starting at `from` or after (only at `from` when anchored); nullopt when none
    // or when `from` is past the end.
    std::optional<PatternMatch> find(std::string_view subject, std::size_t from = 0) const;
    // A match starting exactly at `at`.
    std::optional<PatternMatch> matchAt(std::string_view subject, std::size_t at) const;

    // The successive matches as the system's `gmatch` walks them: after a match the search goes on
    // where it ended, and an empty match is not taken where the previous match ended. An anchored
    // pattern matches at most once, at the start.
    std::vector<PatternMatch> findAll(std::string_view subject) const;

    // A replacement: the text to put in place of a match, or nullopt to keep the match as it was.
    using Replacer = std::function<std::optional<std::string>(const PatternMatch&)>;
    // Replaces the matches (at most `maxReplacements`, every one by default) as `gsub` does, the
    // matches found the way `findAll` finds them. `count`, when given, receives how many matches
    // were found (kept ones included, as the system counts them).
    std::string replace(std::string_view subject, const Replacer& replacer,
                        std::optional<std::size_t> maxReplacements = std::nullopt, std::size_t* count = nullptr) const;
    // With a replacement text: "%0" is the whole match, "%1" .. "%9" the captures (a position as its
    // number), "%%" a "%". Any other "%" raises qk::Error "invalid use of '%' in replacement string";
    // a capture the pattern lacks raises "invalid capture index %n in replacement string".
    std::string replace(std::string_view subject, std::string_view replacement,
                        std::optional<std::size_t> maxReplacements = std::nullopt, std::size_t* count = nullptr) const;

    // Whether a text holds none of the pattern special characters (a plain search is then enough).
    static bool isPlain(std::string_view pattern);

private:
    std::string pattern_;
    bool anchored_ = false;
    std::size_t captures_ = 0;
    // The pattern starts with a run of any byte (".-", ".*" or ".+", maybe inside captures) and
    // repeats no capture: such a run tries the rest of the pattern at every later place of the
    // text, so when it fails from one start it fails from every later one, and a search can stop.
    bool failureHoldsOnward_ = false;
};

// The system's string functions over patterns, with 1-based positions. `init` counts from the end
// when negative (-1 is the last byte); 0 counts as 1.
namespace pattern {

struct Found {
    std::size_t start = 0;  // 1-based position of the first byte
    std::size_t end = 0;    // 1-based position of the last byte (start - 1 for an empty match)
    Values captures;        // the explicit captures only
};

// `find`: the first match at init or after. With `plain` the pattern is a plain text.
std::optional<Found> find(std::string_view subject, std::string_view pattern, long long init = 1, bool plain = false);
// `match`: the captures (or the whole match) of the first match; empty when none.
Values match(std::string_view subject, std::string_view pattern, long long init = 1);
// `gmatch`: the values of every match in turn.
std::vector<Values> gmatch(std::string_view subject, std::string_view pattern);
// `gsub` with a replacement that is a text (as Pattern::replace), a table (looked up by the first
// capture or the whole match) or a function (called with the captures or the whole match). A
// table's or function's answer that is nil or false keeps the match; a string or a number replaces
// it; anything else raises qk::Error "invalid replacement value (a table)". Answers the new text and
// the number of matches.
std::pair<std::string, std::size_t> gsub(std::string_view subject, std::string_view pattern, const Value& replacement,
                                         std::optional<std::size_t> maxReplacements = std::nullopt);

}  // namespace pattern
}  // namespace qk
