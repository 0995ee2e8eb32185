// The conventions that the text of the code shows, held by a test: every header and source file under
// src/ and app/ is read and each rule below runs over it. A rule is a function of a file's path (from
// the top of the repository) and its text, so the planted cases further down show that each rule fails
// where it must and stays quiet on the code it must accept.
//
// The rules read tokens, not what the compiler knows: comments are skipped and string literals are seen
// as literals, but types, overloads and macros are not resolved. What each rule can and cannot see is
// written beside it. A finding names the file and line, the rule, and what to write instead.

#include "resources/ResourceFiles.hpp"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string_view>

namespace qk::conventionstest {
namespace {

namespace fs = std::filesystem;
using resourcetest::readText;
using resourcetest::resourceDir;

struct Token {
    enum class Kind { Identifier, Number, String, Character, HeaderName, Punctuation };
    Kind kind;
    std::string text;  // a literal without its quotes and prefix, escapes as written
    int line;
};
using Tokens = std::vector<Token>;

bool isIdentifierStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// C++ tokens with their lines. Comments go; literals keep their contents (raw strings and prefixes
// included); a header name after `#include` is one token, whether it is written "..." or <...>.
Tokens tokenize(std::string_view s) {
    static constexpr std::string_view kLongPunctuation[] = {
        "<<=", ">>=", "<=>", "->*", "::", "->", "==", "!=", "<=", ">=", "&&", "||",
        "++",  "--",  "+=",  "-=",  "*=", "/=", "%=", "&=", "|=", "^=", "<<", ">>"};
    Tokens tokens;
    size_t i = 0;
    int line = 1;
    bool afterInclude = false;
    const auto moveTo = [&](size_t end) {
        end = std::min(end, s.size());
        line += static_cast<int>(
            std::count(s.begin() + static_cast<std::ptrdiff_t>(i), s.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
        i = end;
    };
    const auto push = [&](Token::Kind kind, std::string text, int at) {
        const bool include = kind == Token::Kind::Identifier &&
                             (text == "include" || text == "include_next" || text == "import") && !tokens.empty() &&
                             tokens.back().kind == Token::Kind::Punctuation && tokens.back().text == "#" &&
                             tokens.back().line == at;
        tokens.push_back({kind, std::move(text), at});
        afterInclude = include;
    };
    while (i < s.size()) {
        const char c = s[i];
        const char next = i + 1 < s.size() ? s[i + 1] : '\0';
        if (c == '\n') {
            afterInclude = false;
            moveTo(i + 1);
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        if (c == '/' && next == '/') {
            moveTo(s.find('\n', i));
            continue;
        }
        if (c == '/' && next == '*') {
            const size_t end = s.find("*/", i + 2);
            moveTo(end == std::string_view::npos ? s.size() : end + 2);
            continue;
        }
        const int at = line;
        if (c == '<' && afterInclude) {
            const size_t end = s.find_first_of(">\n", i);
            if (end != std::string_view::npos && s[end] == '>') {
                push(Token::Kind::HeaderName, std::string(s.substr(i + 1, end - i - 1)), at);
                i = end + 1;
                continue;
            }
        }
        if (isIdentifierStart(c)) {
            size_t j = i;
            while (j < s.size() && isIdentifierChar(s[j])) ++j;
            const std::string_view word = s.substr(i, j - i);
            const char after = j < s.size() ? s[j] : '\0';
            if (after == '"' && (word == "R" || word == "u8R" || word == "uR" || word == "UR" || word == "LR")) {
                // R"delimiter( ... )delimiter"
                const size_t open = s.find('(', j);
                const std::string close = ")" + std::string(s.substr(j + 1, open - j - 1)) + "\"";
                const size_t end = open == std::string_view::npos ? open : s.find(close, open);
                if (end == std::string_view::npos) {
                    moveTo(s.size());
                    break;
                }
                push(Token::Kind::String, std::string(s.substr(open + 1, end - open - 1)), at);
                moveTo(end + close.size());
                continue;
            }
            if ((after == '"' || after == '\'') && (word == "u8" || word == "u" || word == "U" || word == "L")) {
                i = j;  // the literal itself is read next
                continue;
            }
            push(Token::Kind::Identifier, std::string(word), at);
            i = j;
            continue;
        }
        if (std::isdigit(static_cast<unsigned char>(c)) ||
            (c == '.' && std::isdigit(static_cast<unsigned char>(next)))) {
            // A preprocessing number: digits, letters, dots, exponent signs and digit separators.
            size_t j = i + 1;
            while (j < s.size()) {
                const char d = s[j];
                if (isIdentifierChar(d) || d == '.') {
                    ++j;
                } else if ((d == '+' || d == '-') &&
                           std::string_view("eEpP").find(s[j - 1]) != std::string_view::npos) {
                    ++j;
                } else if (d == '\'' && j + 1 < s.size() && isIdentifierChar(s[j + 1])) {
                    j += 2;
                } else {
                    break;
                }
            }
            push(Token::Kind::Number, std::string(s.substr(i, j - i)), at);
            i = j;
            continue;
        }
        if (c == '"' || c == '\'') {
            size_t j = i + 1;
            while (j < s.size() && s[j] != c && s[j] != '\n') j += s[j] == '\\' ? 2 : 1;
            j = std::min(j, s.size());
            push(c == '"' ? Token::Kind::String : Token::Kind::Character, std::string(s.substr(i + 1, j - i - 1)), at);
            i = j < s.size() && s[j] == c ? j + 1 : j;
            continue;
        }
        size_t length = 1;
        for (const auto p : kLongPunctuation) {
            if (s.substr(i, p.size()) == p) {
                length = p.size();
                break;
            }
        }
        push(Token::Kind::Punctuation, std::string(s.substr(i, length)), at);
        i += length;
    }
    return tokens;
}

bool isPunctuation(const Tokens& t, size_t k, std::string_view text) {
    return k < t.size() && t[k].kind == Token::Kind::Punctuation && t[k].text == text;
}
bool isIdentifier(const Tokens& t, size_t k) { return k < t.size() && t[k].kind == Token::Kind::Identifier; }
bool isWord(const Tokens& t, size_t k, std::string_view word) { return isIdentifier(t, k) && t[k].text == word; }

// The token that closes the bracket opened at `open`, or the end when nothing closes it.
size_t closing(const Tokens& t, size_t open) {
    int depth = 0;
    for (size_t k = open; k < t.size(); ++k) {
        if (t[k].kind != Token::Kind::Punctuation) continue;
        const std::string& p = t[k].text;
        if (p == "(" || p == "[" || p == "{") ++depth;
        if ((p == ")" || p == "]" || p == "}") && --depth == 0) return k;
    }
    return t.size();
}

struct Finding {
    std::string path;
    int line;
    std::string rule;
    std::string advice;
};

std::string describe(const Finding& f) {
    return f.path + ":" + std::to_string(f.line) + ": " + f.rule + "; " + f.advice;
}

using Rule = std::vector<Finding> (*)(const std::string& path, std::string_view text);

bool isHeader(const std::string& path) { return fs::path(path).extension() == ".hpp"; }

// ---------------------------------------------------------------------------------------------------
// "bad argument" texts. The reader words a misused argument; anything else that spells the text in a
// string literal builds it by hand. Sees: every string literal, raw ones included, outside the reader's
// own two files. Cannot see: a text assembled from pieces that do not contain "bad argument" as a whole.

std::vector<Finding> handBuiltBadArgumentText(const std::string& path, std::string_view text) {
    if (path == "src/platform/OptionReader.hpp" || path == "src/platform/OptionReader.cpp") return {};
    std::vector<Finding> findings;
    for (const Token& token : tokenize(text)) {
        if (token.kind == Token::Kind::String && token.text.find("bad argument") != std::string::npos) {
            findings.push_back({path, token.line, "a \"bad argument\" text built by hand",
                                "raise qk::badArgumentType(n, \"f\", \"string\", got) or "
                                "qk::Error(qk::badArgument(n, \"f\", \"what\")) from platform/OptionReader.hpp"});
        }
    }
    return findings;
}

// ---------------------------------------------------------------------------------------------------
// Integer conversions of dynamic numbers. A number read from a Value may be NaN or beyond any integer,
// and converting such a double to an integer is undefined; it becomes an int only through the reader
// (`clampToInt`, `integer`, `integerOr`, `wholeNumber`) or `Value::asInteger`.
//
// Sees: a cast to an integer type (`static_cast<int>(...)`, `int(...)`, `(long)x`) or an integer variable
// initialised (`int n = ...`) from an expression that reads a number: a call of `asNumber`, `numberOr`,
// `toNumber`, `requiredNumber`, `finiteNumber`, `optionalNumber`, `fillNumber`, `numberArgument`,
// `numberFromText`, a member call `.number(`, or a variable assigned from such a read in the same
// statement (`if (auto n = finiteNumber(v)) last = static_cast<long long>(*n);`). A read inside
// `clampToInt(...)`, `wholeNumber(...)`, `integer(...)`, `integerOr(...)`, `asInteger(...)`,
// `std::isfinite(...)` and the like, or inside another integer cast, is not counted again.
// Cannot see: a number that reaches the cast from an earlier statement, a parameter, a member or a
// return value, nor an implicit conversion in a return or an argument. A checked cast of a read is
// still reported: write it `clampToInt`, which says it cannot overflow. The reader and the value type
// own the conversion, so their implementations are not read.

const std::set<std::string, std::less<>>& integerTypes() {
    static const std::set<std::string, std::less<>> names = [] {
        std::set<std::string, std::less<>> all = {"char",           "signed char",   "unsigned char",
                                                  "wchar_t",        "char8_t",       "char16_t",
                                                  "char32_t",       "short",         "short int",
                                                  "unsigned short", "int",           "signed",
                                                  "signed int",     "unsigned",      "unsigned int",
                                                  "long",           "long int",      "unsigned long",
                                                  "long long",      "long long int", "unsigned long long",
                                                  "size_t",         "ptrdiff_t",     "ssize_t",
                                                  "intptr_t",       "uintptr_t",     "intmax_t",
                                                  "uintmax_t",      "time_t",        "off_t",
                                                  "streamsize",     "streamoff",     "curl_off_t",
                                                  "Uint8",          "Uint16",        "Uint32",
                                                  "Uint64",         "Sint8",         "Sint16",
                                                  "Sint32",         "Sint64"};
        for (const char* width : {"8", "16", "32", "64"}) {
            all.insert(std::string("int") + width + "_t");
            all.insert(std::string("uint") + width + "_t");
        }
        return all;
    }();
    return names;
}

// The words of a type written between `begin` and `end`, without qualifiers and without `std::`.
std::string typeText(const Tokens& t, size_t begin, size_t end) {
    std::string out;
    bool lastWasWord = false;
    for (size_t k = begin; k < end; ++k) {
        if (isWord(t, k, "const") || isWord(t, k, "volatile") || isWord(t, k, "static") || isWord(t, k, "constexpr") ||
            isWord(t, k, "inline") || isWord(t, k, "thread_local")) {
            continue;
        }
        const bool word = isIdentifier(t, k);
        if (word && lastWasWord) out += ' ';
        out += t[k].text;
        lastWasWord = word;
    }
    if (out.rfind("std::", 0) == 0) out.erase(0, 5);
    return out;
}

bool isIntegerType(const Tokens& t, size_t begin, size_t end) {
    return integerTypes().count(typeText(t, begin, end)) > 0;
}

// An integer cast: its operand is [first, last) and the whole cast ends before `end`.
struct Cast {
    size_t first = 0;
    size_t last = 0;
    size_t end = 0;
};

// The end of the unary expression that starts at `k`, the operand of a C-style cast.
size_t unaryEnd(const Tokens& t, size_t k) {
    static const std::set<std::string_view> prefixes = {"-", "+", "!", "~", "*", "&", "++", "--"};
    while (k < t.size() && t[k].kind == Token::Kind::Punctuation && prefixes.count(t[k].text)) ++k;
    if (isPunctuation(t, k, "(")) {
        k = closing(t, k) + 1;
    } else if (k < t.size() && t[k].kind != Token::Kind::Punctuation) {
        ++k;
    } else {
        return k;
    }
    while (k < t.size()) {
        if ((isPunctuation(t, k, ".") || isPunctuation(t, k, "->") || isPunctuation(t, k, "::")) &&
            isIdentifier(t, k + 1)) {
            k += 2;
        } else if (isPunctuation(t, k, "(") || isPunctuation(t, k, "[")) {
            k = closing(t, k) + 1;
        } else {
            break;
        }
    }
    return std::min(k, t.size());
}

std::optional<Cast> integerCastAt(const Tokens& t, size_t k) {
    if (isWord(t, k, "static_cast") && isPunctuation(t, k + 1, "<")) {
        size_t close = k + 2;
        for (int depth = 1; close < t.size(); ++close) {
            if (isPunctuation(t, close, "<")) ++depth;
            if (isPunctuation(t, close, ">") && --depth == 0) break;
            if (isPunctuation(t, close, ">>") && (depth -= 2) <= 0) break;
        }
        if (!isIntegerType(t, k + 2, close) || !isPunctuation(t, close + 1, "(")) return std::nullopt;
        const size_t operandClose = closing(t, close + 1);
        return Cast{close + 2, operandClose, operandClose + 1};
    }
    // int(x), std::size_t(x): one word naming an integer type, not a member and not an operator.
    if (isIdentifier(t, k) && integerTypes().count(t[k].text) && isPunctuation(t, k + 1, "(") && k > 0 &&
        !isPunctuation(t, k - 1, ".") && !isPunctuation(t, k - 1, "->") && !isWord(t, k - 1, "operator") &&
        !(isPunctuation(t, k - 1, "::") && !isWord(t, k - 2, "std"))) {
        const size_t operandClose = closing(t, k + 1);
        return Cast{k + 2, operandClose, operandClose + 1};
    }
    // (int)x: a parenthesised integer type that is not the argument list of a call or a declaration
    // (`sizeof(int)`, `f(int)`, `std::function<void(int)>`).
    if (isPunctuation(t, k, "(")) {
        static const std::set<std::string_view> keywordsBeforeAnExpression = {"return",   "case", "throw", "co_return",
                                                                              "co_yield", "else", "do"};
        if (k > 0 && isIdentifier(t, k - 1) && !keywordsBeforeAnExpression.count(t[k - 1].text)) return std::nullopt;
        const size_t close = closing(t, k);
        for (size_t m = k + 1; m < close; ++m) {
            if (!isIdentifier(t, m) && !isPunctuation(t, m, "::")) return std::nullopt;
        }
        if (close == k + 1 || close >= t.size() || !isIntegerType(t, k + 1, close)) return std::nullopt;
        const size_t operandEnd = unaryEnd(t, close + 1);
        return Cast{close + 1, operandEnd, operandEnd};
    }
    return std::nullopt;
}

// Variables assigned from a read in the statement being read, with the brace depth of that statement.
using Tainted = std::map<std::string, int, std::less<>>;

// Whether [first, last) reads a dynamic number.
bool readsDynamicNumber(const Tokens& t, size_t first, size_t last, const Tainted& tainted) {
    static const std::set<std::string_view> reads = {"asNumber",       "numberOr",       "toNumber",
                                                     "requiredNumber", "finiteNumber",   "optionalNumber",
                                                     "fillNumber",     "numberArgument", "numberFromText"};
    static const std::set<std::string_view> safe = {"clampToInt", "wholeNumber", "integer", "integerOr",
                                                    "asInteger",  "isfinite",    "isnan",   "isinf"};
    for (size_t k = first; k < last && k < t.size(); ++k) {
        if (const auto inner = integerCastAt(t, k); inner && inner->end > k + 1) {
            k = inner->end - 1;  // reported on its own
            continue;
        }
        if (!isIdentifier(t, k)) continue;
        const bool call = isPunctuation(t, k + 1, "(");
        const bool member = k > 0 && (isPunctuation(t, k - 1, ".") || isPunctuation(t, k - 1, "->"));
        if (call && safe.count(t[k].text)) {
            k = closing(t, k + 1);
            continue;
        }
        if (call && (reads.count(t[k].text) || (member && t[k].text == "number"))) return true;
        if (!call && !member && tainted.count(t[k].text)) return true;
    }
    return false;
}

// The end of the right side of an assignment whose `=` is at `k`: the `;` or `,` that ends it, or the
// bracket that closes around it (`if (auto n = f(v))`).
size_t assignmentEnd(const Tokens& t, size_t k) {
    int depth = 0;
    for (++k; k < t.size(); ++k) {
        if (t[k].kind != Token::Kind::Punctuation) continue;
        const std::string& p = t[k].text;
        if (p == "(" || p == "[" || p == "{") ++depth;
        if ((p == ")" || p == "]" || p == "}") && --depth < 0) return k;
        if ((p == ";" || p == ",") && depth == 0) return k;
    }
    return t.size();
}

std::vector<Finding> integerConversionOfDynamicNumber(const std::string& path, std::string_view text) {
    if (path == "src/platform/OptionReader.cpp" || path == "src/platform/Value.cpp") return {};
    const Tokens t = tokenize(text);
    std::vector<Finding> findings;
    Tainted tainted;
    // Open parentheses and brackets of each open brace: a `;` inside `for (...)` ends no statement.
    std::vector<int> open{0};
    const auto statementEnds = [&] {
        const int depth = static_cast<int>(open.size()) - 1;
        std::erase_if(tainted, [&](const auto& entry) { return entry.second >= depth; });
    };
    for (size_t k = 0; k < t.size(); ++k) {
        if (isPunctuation(t, k, "(") || isPunctuation(t, k, "[")) ++open.back();
        if ((isPunctuation(t, k, ")") || isPunctuation(t, k, "]")) && open.back() > 0) --open.back();
        if (isPunctuation(t, k, "{")) open.push_back(0);
        if (isPunctuation(t, k, "}") && open.size() > 1) {
            open.pop_back();
            statementEnds();
        }
        if (isPunctuation(t, k, ";") && open.back() == 0) statementEnds();
        if (const auto cast = integerCastAt(t, k); cast && readsDynamicNumber(t, cast->first, cast->last, tainted)) {
            findings.push_back({path, t[k].line, "an integer cast of a dynamic number",
                                "use clampToInt (platform/OptionReader.hpp), or read the field with the reader's "
                                "integer, integerOr or wholeNumber: the cast is undefined for NaN and out-of-range "
                                "numbers"});
        }
        if (isIdentifier(t, k) && isPunctuation(t, k + 1, "=") &&
            !(k > 0 && (isPunctuation(t, k - 1, ".") || isPunctuation(t, k - 1, "->")))) {
            size_t typeBegin = k;
            while (typeBegin > 0 && (isIdentifier(t, typeBegin - 1) || isPunctuation(t, typeBegin - 1, "::"))) {
                --typeBegin;
            }
            const bool reads = readsDynamicNumber(t, k + 2, assignmentEnd(t, k + 1), tainted);
            if (reads && typeBegin < k && isIntegerType(t, typeBegin, k)) {
                findings.push_back({path, t[k].line, "an integer variable initialised from a dynamic number",
                                    "use clampToInt (platform/OptionReader.hpp), or read the field with the "
                                    "reader's integer, integerOr or wholeNumber"});
            } else if (reads) {
                tainted[t[k].text] = static_cast<int>(open.size()) - 1;
            } else {
                tainted.erase(t[k].text);
            }
        }
    }
    return findings;
}

// ---------------------------------------------------------------------------------------------------
// Layers. An include points down only: platform < qklibrary < qkskeleton < game < app, as the CMake
// targets link (qkskeleton links qklibrary; game links both; the app links game). Sees: every
// `#include` of a file of a layer, written from src/ ("game/Constants.hpp", <game/Constants.hpp>) or
// relative to the including file ("../../game/Constants.hpp"). Cannot see: a file that reaches a higher
// layer through a lower header that already breaks the rule (that header is reported itself).

const std::vector<std::pair<std::string, std::string>>& layers() {
    static const std::vector<std::pair<std::string, std::string>> order = {{"src/platform/", "the platform"},
                                                                           {"src/qklibrary/", "the library"},
                                                                           {"src/qkskeleton/", "the skeleton runtime"},
                                                                           {"src/game/", "the game"},
                                                                           {"app/", "the app"}};
    return order;
}

std::optional<size_t> layerOf(const std::string& path) {
    for (size_t i = 0; i < layers().size(); ++i) {
        if (path.rfind(layers()[i].first, 0) == 0) return i;
    }
    return std::nullopt;
}

std::vector<Finding> includeOfAHigherLayer(const std::string& path, std::string_view text) {
    const auto from = layerOf(path);
    if (!from) return {};
    const Tokens t = tokenize(text);
    std::vector<Finding> findings;
    for (size_t k = 0; k + 2 < t.size(); ++k) {
        if (!isPunctuation(t, k, "#") || !isWord(t, k + 1, "include") ||
            (t[k + 2].kind != Token::Kind::String && t[k + 2].kind != Token::Kind::HeaderName)) {
            continue;
        }
        const std::string& name = t[k + 2].text;
        // Written from src/ ("platform/Value.hpp") or relative to the including file.
        auto to = layerOf("src/" + name);
        if (!to && t[k + 2].kind == Token::Kind::String) {
            to = layerOf((fs::path(path).parent_path() / name).lexically_normal().generic_string());
        }
        if (to && *to > *from) {
            findings.push_back({path, t[k + 2].line,
                                layers()[*from].second + " includes \"" + name + "\" of " + layers()[*to].second,
                                "an include points down only (platform, library, skeleton, game, app): move what "
                                "both need down, or let the higher layer hand it in (a registration, a seam)"});
        }
    }
    return findings;
}

// ---------------------------------------------------------------------------------------------------
// Boolean accessors. A boolean state is asked for by `isX()`, `hasX()`, `canX()` or `shouldX()`; a few
// words need no prefix. Sees: `bool name() const` members declared in headers (an accessor takes no
// argument; a predicate over an argument such as `contains(p)` reads as its verb). Cannot see: a member
// defined in a .cpp file, a `bool` reached through an alias, or an accessor that is not const.

// Names of boolean state that need no prefix, each with where it is used.
const std::map<std::string, std::string, std::less<>>& booleanNamesWithoutPrefix() {
    static const std::map<std::string, std::string, std::less<>> names = {
        // The standard library's words for a container, a handle, a weak reference and a result.
        {"empty", "Table, Bounds, WeakRef"},
        {"valid", "a database Statement"},
        {"expired", "WeakRef"},
        {"ok", "DbResult"},
        // Fields that the system itself names, kept as its modules call them.
        {"active", "a content's `active` (QKContentBlockedVersion, QKContentLoading, QKDefaultContent)"},
        {"anchorChildren", "a display group's `anchorChildren`"},
        {"black", "the card's `black`"},
        {"red", "the card's `red`"},
        {"checkForWinCondition", "the game's `checkForWinCondition`"},
        {"disableFocus", "QKScrollList's `disableFocus`"},
        {"lazy", "QKScrollList's `lazy`"},
        {"machineIsOnTransition", "QKStateMachine's `machineIsOnTransition`"},
        {"showing", "a popup's `showing` (ScreenNoMoves)"},
        {"showingAutoCompleteButton", "the HUD's `showingAutoCompleteButton`"},
        {"started", "`started` of QKLeakDetector and of a particle emitter"},
    };
    return names;
}

// Accessors that stood before the rule was held, each in its own header: they keep their names
// until their module is next reworked, and a new header with the same name is still flagged.
const std::set<std::pair<std::string_view, std::string_view>>& booleanAccessorsBeforeTheRule() {
    static const std::set<std::pair<std::string_view, std::string_view>> accessors = {
        {"src/platform/Value.hpp", "truthy"},
        {"src/platform/Value.hpp", "asBool"},
        {"src/platform/backend/Backend.hpp", "quitRequested"},
        {"src/platform/backend/SdlBackend.hpp", "software"},
        {"src/platform/display/DisplayObject.hpp", "takesFillColor"},
        {"src/platform/graphics/Bitmap.hpp", "pixelsReleased"},
        {"src/platform/graphics/Geometry.hpp", "invertible"},
        {"src/platform/graphics/SdlCanvas.hpp", "software"},
        {"src/platform/native/Native.hpp", "activityIndicatorCallReplaced"},
        {"src/platform/native/Native.hpp", "exitRequested"},
        {"src/platform/native/Native.hpp", "idleTimer"},
        {"src/platform/scene/SceneManager.hpp", "purgeOnSceneChange"},
        {"src/platform/text/Pattern.hpp", "anchored"},
        {"src/platform/tween/Transitions.hpp", "alive"},
        {"src/qklibrary/ExternalLibraries/SQLitePersistent.hpp", "existsInDatabase"},
        {"src/qklibrary/QKMovingBackground.hpp", "vertical"},
        {"src/qklibrary/QKScrollList.hpp", "horizontal"},
        {"src/qklibrary/QKStyle.hpp", "takesFillColor"},
        {"src/qklibrary/QKText.hpp", "takesFillColor"},
        {"src/qklibrary/widgetLibrary/widget_button.hpp", "takesFillColor"},
        {"src/qkskeleton/QKSkeleton.hpp", "driven"},
    };
    return accessors;
}

bool hasBooleanPrefix(std::string_view name) {
    for (const std::string_view prefix : {"is", "has", "can", "should"}) {
        if (name.rfind(prefix, 0) == 0 &&
            (name.size() == prefix.size() || std::isupper(static_cast<unsigned char>(name[prefix.size()])) ||
             name[prefix.size()] == '_')) {
            return true;
        }
    }
    return false;
}

std::vector<Finding> booleanAccessorWithoutPrefix(const std::string& path, std::string_view text) {
    if (!isHeader(path)) return {};
    const Tokens t = tokenize(text);
    std::vector<Finding> findings;
    for (size_t k = 0; k + 4 < t.size(); ++k) {
        if (!isWord(t, k, "bool") || !isIdentifier(t, k + 1) || !isPunctuation(t, k + 2, "(")) continue;
        size_t close = k + 3;
        if (isWord(t, close, "void")) ++close;
        if (!isPunctuation(t, close, ")") || !isWord(t, close + 1, "const")) continue;
        const std::string& name = t[k + 1].text;
        if (name == "operator" || hasBooleanPrefix(name) || booleanNamesWithoutPrefix().count(name) ||
            booleanAccessorsBeforeTheRule().count({std::string_view(path), std::string_view(name)}))
            continue;
        findings.push_back({path, t[k + 1].line, "the boolean accessor `" + name + "()` has no is/has/can/should",
                            "name the state isX, hasX, canX or shouldX (isPaused, hasEnded); a field name that the "
                            "system gives stays, listed in booleanNamesWithoutPrefix of this test"});
    }
    return findings;
}

// ---------------------------------------------------------------------------------------------------
// The planted cases: code that each rule must flag, on the lines marked "// flagged", and code it must
// accept. The marker is a comment, which no rule reads.

struct Planted {
    const char* label;
    Rule rule;
    std::string path;
    std::string text;
};

std::vector<int> markedLines(const std::string& text) {
    std::vector<int> lines;
    int line = 1;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find('\n', start), text.size());
        if (text.substr(start, end - start).find("// flagged") != std::string::npos) lines.push_back(line);
        start = end + 1;
        ++line;
    }
    return lines;
}

std::vector<int> flaggedLines(const Planted& planted) {
    std::vector<int> lines;
    for (const Finding& f : planted.rule(planted.path, planted.text)) {
        EXPECT_EQ(f.path, planted.path);
        EXPECT_EQ(describe(f).rfind(planted.path + ":" + std::to_string(f.line) + ": ", 0), 0u) << describe(f);
        lines.push_back(f.line);
    }
    return lines;
}

void expectPlantedCases(const std::vector<Planted>& cases) {
    for (const Planted& planted : cases) {
        SCOPED_TRACE(planted.label);
        EXPECT_EQ(flaggedLines(planted), markedLines(planted.text)) << planted.text;
    }
}

TEST(Conventions, FlagsAHandBuiltBadArgumentText) {
    const Rule rule = handBuiltBadArgumentText;
    expectPlantedCases({
        {"the text thrown whole", rule, "src/platform/net/Http.cpp", R"cpp(
             void cancel(const Value& requestId) {
                 if (!requestId.isNumber())
                     throw Error("bad argument #1 to 'cancel' (request id expected, got " + requestId.toString() + ")");  // flagged
             }
         )cpp"},
        {"the text put together", rule, "src/qklibrary/ExternalLibraries/SQLitePersistent.cpp", R"cpp(
             std::string what = "bad argument #" + std::to_string(n) +  // flagged
                                " to 'find'";
         )cpp"},
        {"a raw literal, in the app", rule, "app/main.cpp", R"cpp(
             const char* text = R"(bad argument #2 to 'run')";  // flagged
         )cpp"},
        {"the reader's own words and comments", rule, "src/platform/system/Random.cpp", R"cpp(
             // Raises "bad argument #2 to 'random' (interval is empty)" when m > n.
             /* "bad argument #1 to 'random'" */
             if (m > n) throw Error(badArgument(2, "random", "interval is empty"));
             if (!name.isString()) throw badArgumentType(1, "persistent", "string", name);
             const char* apostrophe = "'";
             const char c = '"';  // quotes inside literals end nothing
         )cpp"},
        {"the reader itself", rule, "src/platform/OptionReader.cpp", R"cpp(
             std::string badArgument(int position) {
                 return "bad argument #" + std::to_string(position);
             }
         )cpp"},
    });
}

TEST(Conventions, FlagsAnIntegerCastOfADynamicNumber) {
    const Rule rule = integerConversionOfDynamicNumber;
    expectPlantedCases({
        {"casts of reads", rule, "src/qklibrary/QKScrollList.cpp", R"cpp(
             int property(const DisplayObject& object, const char* name) {
                 return static_cast<int>(object.getProperty(name).numberOr(0));  // flagged
             }
             std::size_t length(const Values& answer) { return static_cast<std::size_t>(arg(answer, 0).numberOr(0)); }  // flagged
             auto image = std::make_shared<ImageObject>(sheet, static_cast<int>(frame.asNumber()));   // flagged
             const auto width = int(reader.number("width", 0));                                       // flagged
             const long height = (long)options.number("height", 1);                                   // flagged
             const auto column = static_cast<unsigned char>(std::floor(value["column"].asNumber()));  // flagged
             const auto row = static_cast<std::int64_t>(                                              // flagged
                 toNumber(text));
         )cpp"},
        {"variables assigned from a read in the same statement", rule, "src/qklibrary/QKAudio.cpp", R"cpp(
             void remember(const Value& remembered, const OptionReader& reader) {
                 if (auto l = finiteNumber(remembered)) last = static_cast<long long>(*l);  // flagged
                 if (const auto n = reader.optionalNumber("count")) {
                     total += static_cast<int>(*n);  // flagged
                 }
                 for (double x = v.asNumber(); x < 10; x += 1) use(int(x));  // flagged
                 const int count = table->get("n").numberOr(0);              // flagged
                 long total = reader.optionalNumber("total").value_or(0);    // flagged
             }
         )cpp"},
        {"integers that are not dynamic numbers", rule, "src/game/Screens/ScreenGame/Card.cpp", R"cpp(
             // static_cast<int>(v.asNumber()) would be undefined for NaN: "static_cast<int>(v.asNumber())"
             const int kind = static_cast<int>(Kind::Card);
             const int count = static_cast<int>(items.size());
             const auto byte = static_cast<unsigned char>(c);
             const int index = clampToInt(QKSettingsFile::read(key, 1).numberOr(1));
             const auto cells = static_cast<std::size_t>(reader.integer("cells", 0));
             const auto big = static_cast<long>(static_cast<int>(clampToInt(v.numberOr(0))));
             const auto row = static_cast<long long>(v.asInteger());
             const double scale = static_cast<double>(v.asNumber());
             const bool finite = static_cast<int>(std::isfinite(v.asNumber()));
             const auto bytes = sizeof(int) * v.asNumber();
             std::function<void(int)> onAnswer;
             int twice(int n) { return static_cast<int>(n) * 2; }
         )cpp"},
        {"a read's variable ends with its statement", rule, "src/qklibrary/QKContentStack.cpp", R"cpp(
             std::optional<int> indexArg(const Value& v) {
                 const double n = v.asNumber();
                 if (!std::isfinite(n) || std::abs(n) > 1e9)
                     throw Error(
                         "QKContentStack: an index must be a finite "
                         "number");
                 return static_cast<int>(n);
             }
             void reset(const Value& v) {
                 double m = v.asNumber(), k = 3;
                 if (auto l = finiteNumber(v)) {
                     use(*l);
                 } else {
                     use(static_cast<int>(k));
                 }
                 use(static_cast<int>(m));
             }
             int cells(int n) { return static_cast<int>(n); }
         )cpp"},
        {"the reader and the value type own the conversion", rule, "src/platform/Value.cpp", R"cpp(
             long long Value::asInteger() const {
                 double d = std::trunc(asNumber());
                 return static_cast<long long>(d);
             }
         )cpp"},
    });
}

TEST(Conventions, FlagsAnIncludeOfAHigherLayer) {
    const Rule rule = includeOfAHigherLayer;
    expectPlantedCases({
        {"the platform", rule, "src/platform/display/Sprite.cpp", R"cpp(
#include "platform/display/Sprite.hpp"
#include "qklibrary/QKStyle.hpp"  // flagged
#include <nlohmann/json.hpp>
#include "../../game/Constants.hpp"  // flagged
         )cpp"},
        {"the library", rule, "src/qklibrary/QKAds/QKAds.cpp", R"cpp(
#include "QKAds/QKAdsModule.hpp"
#include "qklibrary/QKStyle.hpp"
#include "qkskeleton/QKSkeleton.hpp"  // flagged
#include <game/GameMain.hpp>          // flagged
         )cpp"},
        {"the skeleton runtime", rule, "src/qkskeleton/QKSkeleton.cpp", R"cpp(
#include "qklibrary/QKStyle.hpp"
#include "game/Constants.hpp"  // flagged
         )cpp"},
        {"pointing down", rule, "src/game/GameMain.cpp", R"cpp(
#include "game/Constants.hpp"
#include "qkskeleton/QKSkeleton.hpp"
#include "qklibrary/QKMain.hpp"
#include "platform/Value.hpp"
#include "Screens/ScreenGame/Game.hpp"
             // #include "app/main.cpp"
             const char* name = "game/Constants.hpp";
         )cpp"},
        {"the app", rule, "app/main.cpp", R"cpp(
#include "game/GameMain.hpp"
         )cpp"},
    });
}

TEST(Conventions, FlagsABooleanAccessorWithoutPrefix) {
    const Rule rule = booleanAccessorWithoutPrefix;
    expectPlantedCases({
        {"states without a prefix", rule, "src/qklibrary/QKAds/QKAdsModule.hpp", R"cpp(
             class QKAdsModule {
             public:
                 bool loaded() const { return loaded_; }  // flagged
                 virtual bool alive() const = 0;          // flagged
                 [[nodiscard]] bool island() const;       // flagged
                 bool ready(void) const noexcept;         // flagged
             };
         )cpp"},
        {"states that are well named", rule, "src/qklibrary/QKAds/QKAdsModule.hpp", R"cpp(
             class QKAdsModule {
             public:
                 bool isPaused() const;
                 bool hasEnded() const { return ended_; }
                 bool canShow() const;
                 bool shouldRetry_() const;
                 bool is() const;
                 bool empty() const;
                 bool active() const { return active_; }
                 bool contains(Point p) const;
                 explicit operator bool() const;
                 bool flush();
                 // bool loaded() const;
             };
             bool QKAdsModule::loaded() const;
         )cpp"},
        {"a name that stood before the rule, in its own header", rule, "src/platform/backend/SdlBackend.hpp", R"cpp(
             class SdlBackend {
             public:
                 bool software() const { return software_; }
                 bool fast() const;  // flagged
             };
         )cpp"},
        {"the same name in a new header", rule, "src/qklibrary/QKAds/QKAdsModule.hpp", R"cpp(
             class QKAdsModule {
             public:
                 bool software() const;  // flagged
             };
         )cpp"},
        {"only headers", rule, "src/qklibrary/QKAds/QKAdsModule.cpp", R"cpp(
             struct Local {
                 bool loaded() const { return true; }
             };
         )cpp"},
    });
}

// ---------------------------------------------------------------------------------------------------
// The tree.

struct SourceFile {
    std::string path;  // from the top of the repository, with '/'
    std::string text;
};

const std::vector<SourceFile>& sourceTree() {
    static const std::vector<SourceFile> files = [] {
        const fs::path root = resourceDir().parent_path();
        std::vector<SourceFile> all;
        for (const char* top : {"src", "app"}) {
            for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
                const auto extension = entry.path().extension();
                if (entry.is_regular_file() && (extension == ".hpp" || extension == ".cpp")) {
                    all.push_back({fs::relative(entry.path(), root).generic_string(), readText(entry.path())});
                }
            }
        }
        std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
        return all;
    }();
    return files;
}

void expectTreeFollows(Rule rule) {
    std::string report;
    size_t count = 0;
    for (const SourceFile& file : sourceTree()) {
        for (const Finding& f : rule(file.path, file.text)) {
            report += describe(f) + "\n";
            ++count;
        }
    }
    EXPECT_EQ(count, 0u) << report;
}

TEST(Conventions, ReadsTheWholeTree) {
    const auto& files = sourceTree();
    const auto has = [&](const std::string& path) {
        return std::any_of(files.begin(), files.end(), [&](const SourceFile& f) { return f.path == path; });
    };
    EXPECT_TRUE(has("src/platform/OptionReader.cpp"));
    EXPECT_TRUE(has("src/qklibrary/QKMain.hpp"));
    EXPECT_TRUE(has("app/main.cpp"));
    EXPECT_GT(files.size(), 300u);
}

TEST(Conventions, TheTreeBuildsNoBadArgumentTextByHand) { expectTreeFollows(handBuiltBadArgumentText); }
TEST(Conventions, TheTreeCastsNoDynamicNumberToAnInteger) { expectTreeFollows(integerConversionOfDynamicNumber); }
TEST(Conventions, TheTreeIncludesOnlyDownward) { expectTreeFollows(includeOfAHigherLayer); }
TEST(Conventions, TheTreeNamesBooleanAccessorsIsHasCanShould) { expectTreeFollows(booleanAccessorWithoutPrefix); }

}  // namespace
}  // namespace qk::conventionstest
