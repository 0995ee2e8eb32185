/*
 * Checks byte patterns and runs them over a subject by recursive backtracking. Making a `Pattern`
 * validates the whole text once and works out facts that later searches rely on. Each attempt at
 * an offset gets a fresh `MatchState`, which `doMatch` and its helpers advance and roll back as
 * alternatives fail. A successful attempt is copied into a `PatternMatch`, so results do not point
 * into the subject. Searching, listing and replacing repeat `matchAt` at successive offsets, and
 * the functions of `qk::pattern` wrap them with 1-based positions and `Value` results.
 */
#include "platform/text/Pattern.hpp"

#include <cstring>
#include <vector>

#include "platform/OptionReader.hpp"

namespace qk {

namespace {

// Sizes the array in `MatchState`; `validate` and `startCapture` both refuse a 33rd capture, so an
// index below `level` always lies inside the array.
constexpr std::size_t kMaxCaptures = 32;
// Recursion allowed while matching; deeper patterns are refused rather than overflowing the stack.
constexpr int kMaxMatchDepth = 200;
constexpr char kEscape = '%';
// Stored in a capture's `len` in place of a length. Both markers are negative, so they can't be
// confused with a real length, which is 0 or more.
constexpr std::ptrdiff_t kCapUnfinished = -1;
constexpr std::ptrdiff_t kCapPosition = -2;

// ASCII character classes, independent of the process locale.
bool isLower(int c) { return c >= 'a' && c <= 'z'; }
bool isUpper(int c) { return c >= 'A' && c <= 'Z'; }
bool isAlpha(int c) { return isLower(c) || isUpper(c); }
bool isDigit(int c) { return c >= '0' && c <= '9'; }
bool isAlnum(int c) { return isAlpha(c) || isDigit(c); }
// The range from '\t' to '\r' covers the codes 9 to 13: tab, newline, vertical tab, form feed and
// carriage return.
bool isSpace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isCntrl(int c) { return (c >= 0 && c < 32) || c == 127; }
bool isGraph(int c) { return c > 32 && c < 127; }
bool isPunct(int c) { return isGraph(c) && !isAlnum(c); }
bool isXDigit(int c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
int toLower(int c) { return isUpper(c) ? c - 'A' + 'a' : c; }

// `cl` is the byte after a "%". A class letter is looked up in lower case and the answer is
// inverted when it was upper case: for "%D" and 'x', isDigit gives false, so the result is true.
// Any other byte, letters without a class included, stands for itself and is never inverted.
bool classMatches(int c, int cl) {
    bool result;
    switch (toLower(cl)) {
        case 'a': result = isAlpha(c); break;
        case 'c': result = isCntrl(c); break;
        case 'd': result = isDigit(c); break;
        case 'g': result = isGraph(c); break;
        case 'l': result = isLower(c); break;
        case 'p': result = isPunct(c); break;
        case 's': result = isSpace(c); break;
        case 'u': result = isUpper(c); break;
        case 'w': result = isAlnum(c); break;
        case 'x': result = isXDigit(c); break;
        default: return cl == c;
    }
    return isUpper(cl) ? !result : result;
}

// Bytes are compared as 0 to 255. Where char is signed, the byte 0xE9 would otherwise be -23 and
// fall outside a range such as one from 0x80 to 0xFF.
unsigned char uc(char c) { return static_cast<unsigned char>(c); }

// The pattern is held in a std::string, so reading the byte at its end gives '\0' safely; the
// subject is a string_view and is never read at or past its end.
struct MatchState {
    // The pointers borrow the subject and the pattern's string, which must both outlive the
    // attempt.
    const char* srcInit;
    const char* srcEnd;
    const char* pEnd;
    // Levels of `doMatch` still allowed, counted down by `DepthGuard`.
    int depth = kMaxMatchDepth;
    // Number of captures opened on the path being tried. Entries at or past it are unset or left
    // from an abandoned path and must not be read.
    std::size_t level = 0;
    struct Capture {
        const char* init;
        // The length in bytes once the capture is closed, until then `kCapUnfinished`;
        // `kCapPosition` for "()".
        std::ptrdiff_t len;
    } capture[kMaxCaptures];
};

// One past the single-byte item starting at p (validated when the Pattern was made).
const char* classEnd(const MatchState& ms, const char* p) {
    switch (*p++) {
        case kEscape:
            if (p == ms.pEnd) throw Error("malformed pattern (ends with '%')");
            return p + 1;
        case '[':
            // The first byte after "[" or "[^" is consumed before the loop looks for a ']', so
            // "[]a]" is a set holding ']' and 'a' rather than an empty set followed by "a]".
            if (*p == '^') p++;
            do {
                if (p == ms.pEnd) throw Error("malformed pattern (missing ']')");
                // An escaped byte is stepped over with its '%', so the ']' in "[%]]" does not end
                // the set.
                if (*(p++) == kEscape && p < ms.pEnd) p++;
            } while (*p != ']');
            return p + 1;
        default: return p;
    }
}

// p points at '[', ec at the closing ']'.
bool matchBracketClass(int c, const char* p, const char* ec) {
    bool sig = true;
    if (*(p + 1) == '^') {
        sig = false;
        p++;
    }
    // The step comes before the test, so the walk begins after "[" or "[^" and stops short of the
    // closing ']'.
    while (++p < ec) {
        if (*p == kEscape) {
            p++;
            if (classMatches(c, uc(*p))) return sig;
        } else if (*(p + 1) == '-' && p + 2 < ec) {
            // A '-' makes a range only when a byte of the set follows it: in "[a-]" the position p
            // + 2 is already the closing bracket, so 'a' and '-' are two ordinary members.
            p += 2;
            if (uc(*(p - 2)) <= c && c <= uc(*p)) return sig;
        } else if (uc(*p) == c) {
            return sig;
        }
    }
    return !sig;
}

// Tests one subject byte against the item from p up to ep, ignoring any quantifier. At the end of
// the subject nothing matches, not even '.', which is what stops the repeat loops.
bool singleMatch(const MatchState& ms, const char* s, const char* p, const char* ep) {
    if (s >= ms.srcEnd) return false;
    const int c = uc(*s);
    switch (*p) {
        case '.': return true;
        case kEscape: return classMatches(c, uc(*(p + 1)));
        case '[': return matchBracketClass(c, p, ep - 1);
        default: return uc(*p) == c;
    }
}

// Declared ahead because the helpers below call it for the rest of the pattern while it calls them
// for single constructs. They return the end of the whole match, or nullptr when this path fails.
const char* doMatch(MatchState& ms, const char* s, const char* p);

// p points at the opening byte, just past "%b". Unlike the expanding helpers it only finds the end
// of the run and leaves the rest of the pattern to its caller. On "((x)y" the depth goes 1, 2, 1
// and the text runs out, so there is no match.
const char* matchBalance(MatchState& ms, const char* s, const char* p) {
    if (p >= ms.pEnd - 1) throw Error("malformed pattern (missing arguments to '%b')");
    if (s >= ms.srcEnd || *s != *p) return nullptr;
    const char open = *p;
    const char close = *(p + 1);
    int depth = 1;
    while (++s < ms.srcEnd) {
        // The closing byte is tested first so that equal delimiters work: "%b''" ends at the next
        // quote instead of nesting deeper at each one.
        if (*s == close) {
            if (--depth == 0) return s + 1;
        } else if (*s == open) {
            depth++;
        }
    }
    return nullptr;
}

// Counts how far the item can repeat, then gives back one byte at a time until the rest fits. For
// "a*ab" on "aaab", i starts at 3, where "ab" fails, and succeeds at 2. The count is a loop, so a
// long run costs no recursion depth.
const char* maxExpand(MatchState& ms, const char* s, const char* p, const char* ep) {
    std::ptrdiff_t i = 0;
    while (singleMatch(ms, s + i, p, ep)) i++;
    while (i >= 0) {
        if (const char* res = doMatch(ms, s + i, ep + 1)) return res;
        i--;
    }
    return nullptr;
}

// Tries the rest of the pattern before taking another byte, so the shortest run that lets the
// whole pattern succeed wins.
const char* minExpand(MatchState& ms, const char* s, const char* p, const char* ep) {
    for (;;) {
        if (const char* res = doMatch(ms, s, ep + 1)) return res;
        if (!singleMatch(ms, s, p, ep)) return nullptr;
        s++;
    }
}

// Matches the rest of the pattern inside the call, so that a failure can drop the capture again
// before the caller tries another path. `what` is the marker to store: unfinished for "(",
// position for "()".
const char* startCapture(MatchState& ms, const char* s, const char* p, std::ptrdiff_t what) {
    if (ms.level >= kMaxCaptures) throw Error("too many captures");
    ms.capture[ms.level].init = s;
    ms.capture[ms.level].len = what;
    ms.level++;
    const char* res = doMatch(ms, s, p);
    if (!res) ms.level--;
    return res;
}

// Closes the innermost capture still open, found by walking back from the newest. If the rest
// fails it is marked unfinished again, because another path may close it at a different place.
const char* endCapture(MatchState& ms, const char* s, const char* p) {
    std::ptrdiff_t l = static_cast<std::ptrdiff_t>(ms.level) - 1;
    while (l >= 0 && ms.capture[l].len != kCapUnfinished) l--;
    if (l < 0) throw Error("invalid pattern capture");
    ms.capture[l].len = s - ms.capture[l].init;
    const char* res = doMatch(ms, s, p);
    if (!res) ms.capture[l].len = kCapUnfinished;
    return res;
}

// `digit` is the character code, so '1' gives index 0. The remaining length is compared before
// memcmp, which keeps the comparison within the subject.
const char* matchCapture(MatchState& ms, const char* s, int digit) {
    const int l = digit - '1';
    if (l < 0 || static_cast<std::size_t>(l) >= ms.level || ms.capture[l].len == kCapUnfinished) {
        throw Error("invalid capture index %" + std::to_string(l + 1) + " in pattern");
    }
    // A position capture has no text to repeat: it never matches again.
    const std::ptrdiff_t len = ms.capture[l].len;
    if (len < 0) return nullptr;
    if (ms.srcEnd - s >= len && std::memcmp(ms.capture[l].init, s, static_cast<std::size_t>(len)) == 0) {
        return s + len;
    }
    return nullptr;
}

// Restores the depth budget whatever way a level of matching is left.
struct DepthGuard {
    MatchState& ms;
    explicit DepthGuard(MatchState& state) : ms(state) {
        if (ms.depth-- == 0) {
            // A constructor that throws gets no destructor call, so the count must be put back
            // here.
            ms.depth++;
            throw Error("pattern too complex");
        }
    }
    ~DepthGuard() { ms.depth++; }
};

// Returns the end of the match, or nullptr. Plain items advance s and p in the loop, so a long
// literal uses a single level; captures and quantifiers recurse, because they may have to come
// back and try something else.
const char* doMatch(MatchState& ms, const char* s, const char* p) {
    DepthGuard guard(ms);
    while (p != ms.pEnd) {
        switch (*p) {
            case '(':
                if (*(p + 1) == ')') return startCapture(ms, s, p + 2, kCapPosition);
                return startCapture(ms, s, p + 1, kCapUnfinished);
            case ')': return endCapture(ms, s, p + 1);
            case '$':
                if (p + 1 == ms.pEnd) return s == ms.srcEnd ? s : nullptr;
                break;  // a '$' elsewhere is an ordinary byte
            case kEscape:
                if (*(p + 1) == 'b') {
                    s = matchBalance(ms, s, p + 2);
                    if (!s) return nullptr;
                    // Steps over all four bytes of "%bxy". A '*' after it is therefore read as an
                    // item of its own, not as a quantifier.
                    p += 4;
                    continue;
                }
                if (*(p + 1) == 'f') {
                    p += 2;
                    if (*p != '[') throw Error("missing '[' after '%f' in pattern");
                    const char* ep = classEnd(ms, p);
                    // Both ends of the subject read as byte 0, so a frontier can hold there:
                    // "%f[%a]" matches before the 'c' of "cat", and "%f[%A]" after its 't'. No
                    // byte is consumed; only p moves on.
                    const int previous = s == ms.srcInit ? 0 : uc(*(s - 1));
                    const int current = s < ms.srcEnd ? uc(*s) : 0;
                    if (!matchBracketClass(previous, p, ep - 1) && matchBracketClass(current, p, ep - 1)) {
                        p = ep;
                        continue;
                    }
                    return nullptr;
                }
                if (isDigit(uc(*(p + 1)))) {
                    s = matchCapture(ms, s, uc(*(p + 1)));
                    if (!s) return nullptr;
                    p += 2;
                    continue;
                }
                break;
            default: break;
        }
        // A single-byte item, maybe followed by a quantifier.
        const char* ep = classEnd(ms, p);
        if (!singleMatch(ms, s, p, ep)) {
            // These quantifiers accept zero repeats, so the item is skipped and the same subject
            // byte is tried against what follows. A '+' or no quantifier fails the path.
            if (*ep == '*' || *ep == '?' || *ep == '-') {
                p = ep + 1;
                continue;
            }
            return nullptr;
        }
        switch (*ep) {
            case '?':
                // The path that takes the byte is tried first; only if the rest then fails does
                // the loop go on as if the item were absent.
                if (const char* res = doMatch(ms, s + 1, ep + 1)) return res;
                p = ep + 1;
                continue;
            // One byte has already matched, which satisfies the minimum of '+', so the expansion
            // starts after it and may go down to zero more.
            case '+': return maxExpand(ms, s + 1, p, ep);
            case '*': return maxExpand(ms, s, p, ep);
            case '-': return minExpand(ms, s, p, ep);
            default:
                s++;
                p = ep;
                continue;
        }
    }
    return s;
}

// Checks a whole pattern the way matching reads it, so that a malformed one is refused at once
// rather than only when a match happens to reach the faulty part.
std::size_t validate(const std::string& pattern) {
    const std::size_t n = pattern.size();
    std::size_t i = (n > 0 && pattern[0] == '^') ? 1 : 0;
    std::size_t count = 0;
    // Numbers of the captures not yet closed, innermost last, so that a ')' closes the latest one.
    std::vector<std::size_t> open;
    std::vector<bool> closed(1, false);  // closed[k]: capture k (1-based) has ended
    auto startOne = [&] {
        if (count >= kMaxCaptures) throw Error("too many captures");
        ++count;
        closed.push_back(false);
    };
    auto skipItem = [&](std::size_t at) -> std::size_t {
        if (pattern[at] == kEscape) {
            if (at + 1 >= n) throw Error("malformed pattern (ends with '%')");
            return at + 2;
        }
        if (pattern[at] == '[') {
            std::size_t k = at + 1;
            if (k < n && pattern[k] == '^') k++;
            do {
                if (k >= n) throw Error("malformed pattern (missing ']')");
                if (pattern[k++] == kEscape && k < n) k++;
            } while (k >= n || pattern[k] != ']');
            return k + 1;
        }
        return at + 1;
    };
    while (i < n) {
        const char c = pattern[i];
        if (c == '(') {
            startOne();
            if (i + 1 < n && pattern[i + 1] == ')') {
                closed[count] = true;
                i += 2;
            } else {
                open.push_back(count);
                i += 1;
            }
            continue;
        }
        if (c == ')') {
            if (open.empty()) throw Error("invalid pattern capture");
            closed[open.back()] = true;
            open.pop_back();
            i += 1;
            continue;
        }
        if (c == '$' && i + 1 == n) {
            i += 1;
            continue;
        }
        if (c == kEscape && i + 1 < n) {
            const char d = pattern[i + 1];
            if (d == 'b') {
                if (i + 3 >= n) throw Error("malformed pattern (missing arguments to '%b')");
                i += 4;
                continue;
            }
            if (d == 'f') {
                i += 2;
                if (i >= n || pattern[i] != '[') throw Error("missing '[' after '%f' in pattern");
                i = skipItem(i);
                continue;
            }
            if (isDigit(uc(d))) {
                const int index = d - '0';
                // A capture can be repeated only after it has closed: "(a)%1" is accepted, while
                // "(a%1)" and "%1(a)" are refused.
                if (index < 1 || static_cast<std::size_t>(index) > count || !closed[static_cast<std::size_t>(index)]) {
                    throw Error("invalid capture index %" + std::to_string(index) + " in pattern");
                }
                i += 2;
                continue;
            }
        }
        i = skipItem(i);
        if (i < n && (pattern[i] == '*' || pattern[i] == '+' || pattern[i] == '-' || pattern[i] == '?')) i++;
    }
    if (!open.empty()) throw Error("unfinished capture");
    return count;
}

// Whether the pattern, from `at`, opens only captures before a run of any byte (".-", ".*", ".+").
bool startsWithAnyRun(const std::string& pattern, std::size_t at) {
    while (at < pattern.size() && pattern[at] == '(') at += at + 1 < pattern.size() && pattern[at + 1] == ')' ? 2 : 1;
    return at + 1 < pattern.size() && pattern[at] == '.' &&
           (pattern[at + 1] == '-' || pattern[at + 1] == '*' || pattern[at + 1] == '+');
}

// Whether the pattern holds a "%1" .. "%9" (counted wherever it stands, sets included: this only
// ever turns a shortcut off).
bool repeatsACapture(const std::string& pattern) {
    for (std::size_t i = 0; i + 1 < pattern.size(); ++i) {
        if (pattern[i] != kEscape) continue;
        if (pattern[i + 1] >= '1' && pattern[i + 1] <= '9') return true;
        // Skips the escaped byte, so "%%1", a literal '%' followed by '1', does not count as a
        // repeat.
        ++i;
    }
    return false;
}

// A default-constructed string_view holds a null pointer; the empty literal gives matching a real
// address, since nullptr means failure there.
const char* subjectData(std::string_view subject) { return subject.data() ? subject.data() : ""; }

PatternMatch makeMatch(const MatchState& ms, const char* s, const char* e) {
    PatternMatch m;
    m.begin = static_cast<std::size_t>(s - ms.srcInit);
    m.end = static_cast<std::size_t>(e - ms.srcInit);
    m.text.assign(s, e);
    m.captures.reserve(ms.level);
    for (std::size_t i = 0; i < ms.level; ++i) {
        PatternCapture c;
        const auto& cap = ms.capture[i];
        if (cap.len == kCapPosition) {
            c.kind = PatternCapture::Kind::Position;
            // For a position capture `init` is the place where "()" stood; adding 1 turns the
            // offset into a 1-based position.
            c.position = static_cast<std::size_t>(cap.init - ms.srcInit) + 1;
        } else if (cap.len == kCapUnfinished) {
            throw Error("unfinished capture");
        } else {
            c.text.assign(cap.init, static_cast<std::size_t>(cap.len));
        }
        m.captures.push_back(std::move(c));
    }
    return m;
}

}  // namespace

Value PatternCapture::toValue() const {
    if (kind == Kind::Position) return Value(static_cast<double>(position));
    return Value(text);
}

Values PatternMatch::values() const {
    if (captures.empty()) return Values{Value(text)};
    Values out;
    out.reserve(captures.size());
    for (const auto& c : captures) out.push_back(c.toValue());
    return out;
}

Value PatternMatch::first() const { return captures.empty() ? Value(text) : captures.front().toValue(); }

Pattern::Pattern(std::string_view pattern) : pattern_(pattern) {
    captures_ = validate(pattern_);
    anchored_ = !pattern_.empty() && pattern_[0] == '^';
    // A repeated capture rules the shortcut out because its text depends on the start: "(.+)=%1$"
    // on "xa=a" fails from offset 0, where the capture is "xa", yet matches from offset 1 with
    // "a".
    failureHoldsOnward_ = startsWithAnyRun(pattern_, anchored_ ? 1 : 0) && !repeatsACapture(pattern_);
}

bool Pattern::isPlain(std::string_view pattern) {
    return pattern.find_first_of("^$*+?.([%-") == std::string_view::npos;
}

std::optional<PatternMatch> Pattern::matchAt(std::string_view subject, std::size_t at) const {
    if (at > subject.size()) return std::nullopt;
    MatchState ms;
    ms.srcInit = subjectData(subject);
    ms.srcEnd = ms.srcInit + subject.size();
    ms.pEnd = pattern_.data() + pattern_.size();
    // The leading '^' is skipped, not matched. Anchoring ties the match to `at`, so a search from
    // offset 3 matches an anchored pattern at 3, not at the start of the text.
    const char* p = pattern_.data() + (anchored_ ? 1 : 0);
    const char* s = ms.srcInit + at;
    if (const char* e = doMatch(ms, s, p)) return makeMatch(ms, s, e);
    return std::nullopt;
}

std::optional<PatternMatch> Pattern::find(std::string_view subject, std::size_t from) const {
    if (from > subject.size()) return std::nullopt;
    for (std::size_t at = from;; ++at) {
        if (auto m = matchAt(subject, at)) return m;
        // Tested after the attempt, so the offset equal to the size is tried too and a pattern
        // such as "$" can match the empty text there.
        if (anchored_ || failureHoldsOnward_ || at >= subject.size()) return std::nullopt;
    }
}

std::vector<PatternMatch> Pattern::findAll(std::string_view subject) const {
    std::vector<PatternMatch> out;
    std::optional<std::size_t> lastEnd;
    std::size_t at = 0;
    while (at <= subject.size()) {
        auto m = matchAt(subject, at);
        // A match ending where the last one ended must be empty, since it starts no earlier than
        // that; it is passed over by moving one byte. "%a*" on "ab c" gives "ab", rejects the
        // empty match at 2, gives "c" at 3, rejects the one at 4 and stops.
        if (m && m->end != lastEnd) {
            lastEnd = m->end;
            at = m->end;
            out.push_back(std::move(*m));
        } else {
            if (!m && failureHoldsOnward_) break;
            ++at;
        }
        if (anchored_) break;
    }
    return out;
}

std::string Pattern::replace(std::string_view subject, const Replacer& replacer,
                             std::optional<std::size_t> maxReplacements, std::size_t* count) const {
    std::string out;
    out.reserve(subject.size());
    std::size_t n = 0;
    std::size_t at = 0;
    std::optional<std::size_t> lastEnd;
    // Accepted matches all end at different offsets from 0 to the size, so size + 1 never cuts a
    // full replacement short. An empty pattern with "-" turns "abc" into "-a-b-c-", 4 matches for
    // 3 bytes.
    const std::size_t limit = maxReplacements.value_or(subject.size() + 1);
    while (n < limit) {
        auto m = matchAt(subject, at);
        if (m && m->end != lastEnd) {
            ++n;
            if (auto text = replacer(*m)) {
                out += *text;
            } else {
                out += m->text;
            }
            at = m->end;
            lastEnd = m->end;
        } else if (at < subject.size() && (m || !failureHoldsOnward_)) {
            // No match was accepted here, so one byte is copied through and the search moves on.
            // When failure holds for later starts too, the loop ends instead and the tail is
            // appended in one go below.
            out += subject[at++];
        } else {
            break;
        }
        if (anchored_) break;
    }
    out.append(subject.substr(std::min(at, subject.size())));
    if (count) *count = n;
    return out;
}

std::string Pattern::replace(std::string_view subject, std::string_view replacement,
                             std::optional<std::size_t> maxReplacements, std::size_t* count) const {
    // The replacement is checked before anything is matched, so a bad one fails the same way
    // whether or not the text holds a match.
    for (std::size_t i = 0; i < replacement.size(); ++i) {
        if (replacement[i] != kEscape) continue;
        ++i;
        if (i >= replacement.size() || (replacement[i] != kEscape && !isDigit(uc(replacement[i])))) {
            throw Error("invalid use of '%' in replacement string");
        }
        const int index = replacement[i] - '0';
        // "%1" is let through even when the pattern has no captures, as it then means the whole
        // match; "%2" and above need a capture of that number.
        if (replacement[i] != kEscape && index > 1 && static_cast<std::size_t>(index) > captures_) {
            throw Error("invalid capture index %" + std::to_string(index) + " in replacement string");
        }
    }
    return replace(
        subject,
        [&](const PatternMatch& m) -> std::optional<std::string> {
            std::string out;
            for (std::size_t i = 0; i < replacement.size(); ++i) {
                const char c = replacement[i];
                if (c != kEscape) {
                    out += c;
                    continue;
                }
                // A byte always follows the '%' here, and a digit above 1 always has its capture,
                // because the loop above has refused anything else.
                const char d = replacement[++i];
                if (d == kEscape) {
                    out += kEscape;
                } else if (d == '0' || m.captures.empty()) {
                    out += m.text;  // "%1" without captures is the whole match too
                } else {
                    out += m.captures[static_cast<std::size_t>(d - '1')].toValue().toString();
                }
            }
            return out;
        },
        maxReplacements, count);
}

namespace pattern {

namespace {
// The system's 1-based start position of a search, as a 0-based offset; nullopt past the end + 1.
std::optional<std::size_t> startOffset(long long init, std::size_t length) {
    const auto len = static_cast<long long>(length);
    long long pos;
    if (init > 0) {
        pos = init;
    } else if (init == 0 || init < -len) {
        pos = 1;
    } else {
        pos = len + init + 1;
    }
    if (pos > len + 1) return std::nullopt;
    return static_cast<std::size_t>(pos - 1);
}

// Unlike `PatternMatch::values`, stays empty when the pattern has no captures, instead of giving
// the whole match.
Values captureValues(const PatternMatch& m) {
    Values out;
    for (const auto& c : m.captures) out.push_back(c.toValue());
    return out;
}
}  // namespace

std::optional<Found> find(std::string_view subject, std::string_view pattern, long long init, bool plain) {
    const auto from = startOffset(init, subject.size());
    if (!from) return std::nullopt;
    if (plain || Pattern::isPlain(pattern)) {
        const std::size_t at = subject.find(pattern, *from);
        if (at == std::string_view::npos) return std::nullopt;
        // The 0-based offset one past the match equals the 1-based position of its last byte, so
        // only the start needs 1 added: "lo" in "hello" is at offset 3 and gives 4 and 5.
        return Found{at + 1, at + pattern.size(), {}};
    }
    const Pattern compiled(pattern);
    auto m = compiled.find(subject, *from);
    if (!m) return std::nullopt;
    return Found{m->begin + 1, m->end, captureValues(*m)};
}

Values match(std::string_view subject, std::string_view pattern, long long init) {
    const auto from = startOffset(init, subject.size());
    if (!from) return {};
    const Pattern compiled(pattern);
    auto m = compiled.find(subject, *from);
    if (!m) return {};
    return m->values();
}

std::vector<Values> gmatch(std::string_view subject, std::string_view pattern) {
    std::vector<Values> out;
    for (const auto& m : Pattern(pattern).findAll(subject)) out.push_back(m.values());
    return out;
}

std::pair<std::string, std::size_t> gsub(std::string_view subject, std::string_view pattern, const Value& replacement,
                                         std::optional<std::size_t> maxReplacements) {
    const Pattern compiled(pattern);
    std::size_t count = 0;
    if (replacement.isString() || replacement.isNumber()) {
        // A number is written out as text first, then goes through the same "%" handling as a
        // string.
        std::string text = compiled.replace(subject, replacement.toString(), maxReplacements, &count);
        return {std::move(text), count};
    }
    if (!replacement.isTable() && !replacement.isFunction()) {
        throw badArgumentType(3, "gsub", "string/function/table", replacement);
    }
    // Shared by the table and function cases: nullopt tells `replace` to keep the matched text. An
    // answer of another type raises an error, which abandons the whole replacement.
    auto answer = [&](const Value& v) -> std::optional<std::string> {
        if (!v.truthy()) return std::nullopt;
        if (v.isString() || v.isNumber()) return v.toString();
        throw Error("invalid replacement value (a " + std::string(v.typeName()) + ")");
    };
    Pattern::Replacer replacer;
    if (replacement.isTable()) {
        const TablePtr& table = replacement.asTable();
        replacer = [&](const PatternMatch& m) { return answer(table->get(m.first())); };
    } else {
        const Function& function = replacement.asFunction();
        replacer = [&](const PatternMatch& m) {
            const Values results = function(m.values());
            // A function that returns nothing counts as answering nil, so the match is kept;
            // results after the first are ignored.
            return answer(results.empty() ? Value() : results.front());
        };
    }
    std::string text = compiled.replace(subject, replacer, maxReplacements, &count);
    return {std::move(text), count};
}

}  // namespace pattern
}  // namespace qk
