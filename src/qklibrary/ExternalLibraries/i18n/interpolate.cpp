#include "qklibrary/ExternalLibraries/i18n/interpolate.hpp"

#include <cstring>

#include "platform/text/Format.hpp"

namespace qk::i18n {

namespace {

bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isFlag(char c) { return std::strchr("-+ #0", c) != nullptr && c != '\0'; }
bool isConversion(char c) { return c != '\0' && std::strchr("cdiouxXeEfFgGaAsq", c) != nullptr; }
bool isNamedConversion(char c) { return c != '\0' && std::strchr("cdEefgGiouXxsq", c) != nullptr; }

Value field(const TablePtr& values, std::string_view name) {
    return values ? values->get(Value(std::string(name))) : Value();
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// One value under a single conversion; its text form when the conversion cannot take it.
std::string formatOne(const std::string& conversion, const Value& value) {
    try {
        return formatString(conversion, Values{value});
    } catch (const Error&) {
        return value.toString();
    }
}

// Walks the pattern once. The translation's own text and its directives are formatted here, piece
// by piece, so that no filled-in value is ever read as a format.
class Interpolation {
public:
    Interpolation(std::string_view pattern, const TablePtr& values)
        : p_(pattern), values_(values), positional_(values ? values->listValues() : Values{}) {}

    std::string run() {
        while (i_ < p_.size()) {
            const char c = p_[i_];
            if (c != '%') {
                out_ += c;
                ++i_;
            } else if (!named() && !escape() && !directive()) {
                out_ += c;
                ++i_;
            }
        }
        return out_;
    }

private:
    char at(std::size_t k) const { return k < p_.size() ? p_[k] : '\0'; }

    // "%%": a "%"; before "{" or "<" it keeps the brace literal too ("%%{x}" is "%{x}").
    bool escape() {
        if (at(i_ + 1) != '%') return false;
        out_ += '%';
        i_ += 2;
        return true;
    }

    bool named() {
        const char open = at(i_ + 1);
        if (open == '{') {
            const std::size_t close = nextBrace(i_ + 2);
            if (close == std::string_view::npos) return false;
            out_ += field(values_, trimmed(p_.substr(i_ + 2, close - i_ - 2))).toString();
            i_ = close + 1;
            return true;
        }
        if (open == '<') {
            // The name is the shortest run after "%<" that a ">" and ".X" follow.
            const std::size_t close = nextNamedClose(i_ + 2);
            if (close == std::string_view::npos) return false;
            const Value v = field(values_, p_.substr(i_ + 2, close - i_ - 2));
            out_ += formatOne(std::string("%") + at(close + 2), v);
            i_ = close + 3;
            return true;
        }
        return false;
    }

    // The searches for the end of a name remember what they found. The walk only moves forward, so
    // an answer stays good for every later start up to it, and "none" stays good for the rest of the
    // pattern: each part of the pattern is searched once, however many unfinished "%{" or "%<" it
    // holds.
    std::size_t nextBrace(std::size_t from) {
        if (!(braceFrom_ <= from && (brace_ == std::string_view::npos || from <= brace_))) {
            brace_ = p_.find('}', from);
            braceFrom_ = from;
        }
        return brace_;
    }

    // The first ">" at or after `from` that ".X" follows, X a named conversion.
    std::size_t nextNamedClose(std::size_t from) {
        if (!(closeFrom_ <= from && (close_ == std::string_view::npos || from <= close_))) {
            std::size_t close = p_.find('>', from);
            while (close != std::string_view::npos && !(at(close + 1) == '.' && isNamedConversion(at(close + 2))))
                close = p_.find('>', close + 1);
            close_ = close;
            closeFrom_ = from;
        }
        return close_;
    }

    // A printf directive of the translation: "%" flags width ["." precision] conversion, taking the
    // next positional value.
    bool directive() {
        std::size_t k = i_ + 1;
        while (isFlag(at(k))) ++k;
        while (isDigit(at(k))) ++k;
        if (at(k) == '.') {
            ++k;
            while (isDigit(at(k))) ++k;
        }
        if (!isConversion(at(k))) return false;
        const std::string spec(p_.substr(i_, k + 1 - i_));
        const std::size_t argument = next_++;
        try {
            if (argument >= positional_.size()) throw Error("no value");
            out_ += formatString(spec, Values{positional_[argument]});
        } catch (const Error&) {
            out_ += spec;
        }
        i_ = k + 1;
        return true;
    }

    std::string_view p_;
    TablePtr values_;
    Values positional_;
    std::size_t i_ = 0;
    std::size_t next_ = 0;
    // The last answers of nextBrace and nextNamedClose and the starts they were searched from; none
    // is searched yet.
    std::size_t brace_ = 0, braceFrom_ = std::string_view::npos;
    std::size_t close_ = 0, closeFrom_ = std::string_view::npos;
    std::string out_;
};

}  // namespace

std::string interpolate(std::string_view pattern, const TablePtr& values) {
    return Interpolation(pattern, values).run();
}

}  // namespace qk::i18n
