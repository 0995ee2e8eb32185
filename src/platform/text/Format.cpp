#include "platform/text/Format.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

#include "platform/OptionReader.hpp"

namespace qk {

namespace {

bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Arguments count from the format, which is argument #1.
std::string badFormatArgument(std::size_t index, const std::string& what) {
    return badArgument(static_cast<int>(index) + 2, "format", what);
}

const Value& argumentAt(const Values& args, std::size_t index) {
    if (index >= args.size()) throw Error(badFormatArgument(index, "no value"));
    return args[index];
}

double numberArgument(const Values& args, std::size_t index) {
    const Value& v = argumentAt(args, index);
    if (v.isNumber()) return v.asNumber();
    if (v.isString()) {
        if (auto n = numberFromText(v.asString())) return *n;
    }
    throw Error(badFormatArgument(index, "number expected, got " + std::string(v.typeName())));
}

long long integerArgument(const Values& args, std::size_t index) {
    const double d = std::trunc(numberArgument(args, index));
    // 2^63 is the first double outside the 64-bit range.
    if (!std::isfinite(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0) {
        throw Error(badFormatArgument(index, "number has no integer representation"));
    }
    return static_cast<long long>(d);
}

std::string wholeNumberText(double d) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.0f", d);
    return buf;
}

// The %q form of a value: a string quoted so that the system reads it back as the same bytes.
std::string quotedLiteral(const Values& args, std::size_t index) {
    const Value& v = argumentAt(args, index);
    if (v.isString()) {
        const std::string& s = v.asString();
        std::string out = "\"";
        for (std::size_t i = 0; i < s.size(); ++i) {
            const auto c = static_cast<unsigned char>(s[i]);
            if (c == '"' || c == '\\' || c == '\n') {
                out += '\\';
                out += static_cast<char>(c);
            } else if (c == '\r') {
                out += "\\r";
            } else if (c == '\0' || (c < 32 || c == 127)) {
                const bool digitFollows = i + 1 < s.size() && isDigit(s[i + 1]);
                out += digitFollows ? fmt::format("\\{:03d}", c) : fmt::format("\\{:d}", c);
            } else {
                out += static_cast<char>(c);
            }
        }
        return out + "\"";
    }
    if (v.isNumber()) {
        const double d = v.asNumber();
        if (v.isInteger() && std::fabs(d) < 9007199254740992.0) return wholeNumberText(d);
        if (std::isnan(d)) return "(0/0)";
        if (std::isinf(d)) return d > 0 ? "1e9999" : "-1e9999";
        return fmt::format("{}", d);  // the shortest text that reads back to the same number
    }
    if (v.isNil() || v.isBool()) return v.toString();
    throw Error(badFormatArgument(index, "value has no literal form"));
}

// One conversion's flags, width and precision, already checked.
struct Spec {
    bool left = false;
    bool plus = false;
    bool space = false;
    bool alt = false;
    bool zero = false;
    std::size_t width = 0;
    std::optional<int> precision;
};

// Pads a converted text to the width as C does: spaces before it, or after it with '-'; with '0'
// (where the conversion allows it) zeros between its sign or radix prefix, the first
// `prefixLength` bytes, and its digits.
std::string padded(std::string text, const Spec& spec, bool zeroAllowed, std::size_t prefixLength) {
    if (text.size() >= spec.width) return text;
    const std::size_t n = spec.width - text.size();
    if (spec.left) return text + std::string(n, ' ');
    if (spec.zero && zeroAllowed) {
        text.insert(prefixLength, n, '0');
        return text;
    }
    return std::string(n, ' ') + text;
}

void toUpper(std::string& text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

// d i o u x X as C writes them. Signed conversions take `negative` and the magnitude; the unsigned
// ones the 64-bit pattern. A precision is the least number of digits (so 0 with precision 0 has
// none), and it turns the '0' flag off.
std::string integerText(unsigned long long magnitude, bool negative, char conversion, const Spec& spec) {
    const int base = conversion == 'o' ? 8 : (conversion == 'x' || conversion == 'X') ? 16 : 10;
    char buf[32];
    const auto end = std::to_chars(buf, buf + sizeof buf, magnitude, base).ptr;
    std::string digits(buf, end);
    if (conversion == 'X') toUpper(digits);
    if (spec.precision) {
        const auto least = static_cast<std::size_t>(*spec.precision);
        if (least == 0 && magnitude == 0) digits.clear();
        if (digits.size() < least) digits.insert(0, least - digits.size(), '0');
    }
    std::string prefix;
    if (conversion == 'd') {
        prefix = negative ? "-" : spec.plus ? "+" : spec.space ? " " : "";
    } else if (conversion == 'o') {
        if (spec.alt && (digits.empty() || digits.front() != '0')) digits.insert(0, 1, '0');
    } else if (base == 16 && spec.alt && magnitude != 0) {
        prefix = conversion == 'X' ? "0X" : "0x";
    }
    return padded(prefix + digits, spec, !spec.precision, prefix.size());
}

// e E f F g G a A as C writes them; the digits are std::to_chars', which are printf's.
std::string floatText(double d, char conversion, const Spec& spec) {
    const bool upper = conversion >= 'A' && conversion <= 'Z';
    const char kind = upper ? static_cast<char>(conversion - 'A' + 'a') : conversion;
    const std::string sign = std::signbit(d) ? "-" : spec.plus ? "+" : spec.space ? " " : "";
    const double a = std::fabs(d);
    if (!std::isfinite(a)) {
        std::string body = std::isnan(a) ? "nan" : "inf";
        if (upper) toUpper(body);
        return padded(sign + body, spec, false, 0);
    }
    // The longest is a fixed 1e308 with 99 decimals.
    char buf[512];
    auto write = [&](std::chars_format format, int precision) {
        return std::string(buf, std::to_chars(buf, buf + sizeof buf, a, format, precision).ptr);
    };
    // Where the alternate form adds the decimal point a text without one lacks: before the
    // exponent (of `exponentMark`) or at the end.
    auto withPoint = [](std::string text, char exponentMark) {
        if (text.find('.') != std::string::npos) return text;
        const std::size_t at = text.find(exponentMark);
        text.insert(at == std::string::npos ? text.size() : at, 1, '.');
        return text;
    };
    std::string body;
    std::size_t prefixLength = sign.size();
    switch (kind) {
        case 'f':
            body = write(std::chars_format::fixed, spec.precision.value_or(6));
            if (spec.alt) body = withPoint(std::move(body), 'e');
            break;
        case 'e':
            body = write(std::chars_format::scientific, spec.precision.value_or(6));
            if (spec.alt) body = withPoint(std::move(body), 'e');
            break;
        case 'g': {
            const int p = spec.precision ? std::max(*spec.precision, 1) : 6;
            if (!spec.alt) {
                body = write(std::chars_format::general, p);
                break;
            }
            // The alternate form keeps the trailing zeros: p significant digits, in the style the
            // exponent of the rounded value picks.
            const std::string scientific = write(std::chars_format::scientific, p - 1);
            const int exponent = std::atoi(scientific.c_str() + scientific.find('e') + 1);
            body = exponent < p && exponent >= -4 ? write(std::chars_format::fixed, p - 1 - exponent) : scientific;
            body = withPoint(std::move(body), 'e');
            break;
        }
        default: {
            std::string digits =
                spec.precision ? write(std::chars_format::hex, *spec.precision)
                               : std::string(buf, std::to_chars(buf, buf + sizeof buf, a, std::chars_format::hex).ptr);
            if (spec.alt) digits = withPoint(std::move(digits), 'p');
            body = "0x" + digits;
            prefixLength += 2;
            break;
        }
    }
    if (upper) toUpper(body);
    return padded(sign + body, spec, true, prefixLength);
}

// s and c: bytes, as C counts them; a precision cuts a text to that many bytes.
std::string textField(std::string text, const Spec& spec) {
    if (spec.precision && text.size() > static_cast<std::size_t>(*spec.precision))
        text.resize(static_cast<std::size_t>(*spec.precision));
    return padded(std::move(text), spec, false, 0);
}

}  // namespace

std::optional<double> numberFromText(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    if (text.empty() || text.find_first_of("nN") != std::string_view::npos) return std::nullopt;
    bool negative = false;
    if (text.front() == '-' || text.front() == '+') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || text.front() == '-' || text.front() == '+') return std::nullopt;
    auto format = std::chars_format::general;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        format = std::chars_format::hex;
        text.remove_prefix(2);
    }
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, format);
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return negative ? -value : value;
}

std::string formatString(std::string_view format, const Values& args) {
    // Each conversion is checked whole, then written by the rules of C's printf from an argument
    // of the type it asked for; the format itself never reaches a variadic function.
    std::string out;
    out.reserve(format.size() + 8);
    std::size_t argIndex = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c != '%') {
            out += c;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        const std::size_t specStart = i;
        std::size_t k = i + 1;
        std::size_t flags = 0;
        Spec spec;
        while (k < format.size() && std::string_view("-+ #0").find(format[k]) != std::string_view::npos) {
            switch (format[k]) {
                case '-': spec.left = true; break;
                case '+': spec.plus = true; break;
                case ' ': spec.space = true; break;
                case '#': spec.alt = true; break;
                default: spec.zero = true; break;
            }
            ++k;
            ++flags;
        }
        if (flags > 5) throw Error("invalid format (repeated flags)");
        std::size_t digits = 0;
        while (k < format.size() && isDigit(format[k]) && digits < 2) {
            spec.width = spec.width * 10 + static_cast<std::size_t>(format[k] - '0');
            ++k, ++digits;
        }
        if (k < format.size() && format[k] == '.') {
            ++k;
            digits = 0;
            int precision = 0;
            while (k < format.size() && isDigit(format[k]) && digits < 2) {
                precision = precision * 10 + (format[k] - '0');
                ++k, ++digits;
            }
            spec.precision = precision;
        }
        if (k < format.size() && isDigit(format[k])) throw Error("invalid format (width or precision too long)");
        const std::string_view modifiers = format.substr(specStart + 1, k - specStart - 1);
        const char conversion = k < format.size() ? format[k] : '\0';
        const std::string specText(format.substr(specStart, k < format.size() ? k - specStart + 1 : k - specStart));
        switch (conversion) {
            case 'd':
            case 'i': {
                const long long n = integerArgument(args, argIndex++);
                const bool negative = n < 0;
                // The magnitude of the most negative number is one past the largest positive one.
                const unsigned long long magnitude =
                    negative ? 0ULL - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
                out += integerText(magnitude, negative, 'd', spec);
                break;
            }
            case 'o':
            case 'u':
            case 'x':
            case 'X':
                out += integerText(static_cast<unsigned long long>(integerArgument(args, argIndex++)), false,
                                   conversion, spec);
                break;
            case 'c': {
                const long long code = integerArgument(args, argIndex++);
                spec.precision.reset();
                out += textField(std::string(1, static_cast<char>(static_cast<unsigned char>(code & 0xff))), spec);
                break;
            }
            case 'a':
            case 'A':
            case 'e':
            case 'E':
            case 'f':
            case 'F':
            case 'g':
            case 'G': out += floatText(numberArgument(args, argIndex++), conversion, spec); break;
            case 's': out += textField(argumentAt(args, argIndex++).toString(), spec); break;
            case 'q':
                if (!modifiers.empty()) throw Error("specifier '%q' cannot have modifiers");
                out += quotedLiteral(args, argIndex++);
                break;
            default: throw Error("invalid conversion '" + specText + "' to 'format'");
        }
        i = k;
    }
    return out;
}

}  // namespace qk
