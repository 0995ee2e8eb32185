#include "platform/text/Format.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include <fmt/args.h>
#include <fmt/printf.h>

#include "platform/OptionReader.hpp"

namespace qk {

namespace {

using PrintfContext = fmt::printf_context;
using ArgStore = fmt::dynamic_format_arg_store<PrintfContext>;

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
    // The format is rebuilt from checked pieces, so fmt only ever sees conversions it was given an
    // argument of the right type for.
    std::string checked;
    checked.reserve(format.size() + 8);
    ArgStore store;
    std::size_t argIndex = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c != '%') {
            checked += c;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            checked += "%%";
            ++i;
            continue;
        }
        const std::size_t specStart = i;
        std::size_t k = i + 1;
        std::size_t flags = 0;
        while (k < format.size() && std::string_view("-+ #0").find(format[k]) != std::string_view::npos) {
            ++k;
            ++flags;
        }
        if (flags > 5) throw Error("invalid format (repeated flags)");
        std::size_t digits = 0;
        while (k < format.size() && isDigit(format[k]) && digits < 2) ++k, ++digits;
        if (k < format.size() && format[k] == '.') {
            ++k;
            digits = 0;
            while (k < format.size() && isDigit(format[k]) && digits < 2) ++k, ++digits;
        }
        if (k < format.size() && isDigit(format[k])) throw Error("invalid format (width or precision too long)");
        const std::string_view modifiers = format.substr(specStart + 1, k - specStart - 1);
        const char conversion = k < format.size() ? format[k] : '\0';
        const std::string spec(format.substr(specStart, k < format.size() ? k - specStart + 1 : k - specStart));
        auto invalid = [&] { return Error("invalid conversion '" + spec + "' to 'format'"); };
        std::string piece = "%" + std::string(modifiers);
        switch (conversion) {
            case 'd':
            case 'i':
                store.push_back(integerArgument(args, argIndex++));
                piece += 'd';
                break;
            case 'o':
            case 'u':
            case 'x':
            case 'X':
                store.push_back(integerArgument(args, argIndex++));
                piece += conversion;
                break;
            case 'c': {
                const long long code = integerArgument(args, argIndex++);
                store.push_back(static_cast<char>(static_cast<unsigned char>(code & 0xff)));
                piece += 'c';
                break;
            }
            case 'a':
            case 'A':
            case 'e':
            case 'E':
            case 'f':
            case 'F':
            case 'g':
            case 'G':
                store.push_back(numberArgument(args, argIndex++));
                piece += conversion;
                break;
            case 's':
                store.push_back(argumentAt(args, argIndex++).toString());
                piece += 's';
                break;
            case 'q':
                if (!modifiers.empty()) throw Error("specifier '%q' cannot have modifiers");
                store.push_back(quotedLiteral(args, argIndex++));
                piece += 's';
                break;
            default: throw invalid();
        }
        checked += piece;
        i = k;
    }
    try {
        return fmt::vsprintf(fmt::string_view(checked), fmt::basic_format_args<PrintfContext>(store));
    } catch (const fmt::format_error& e) {
        throw Error("invalid format '" + std::string(format) + "' (" + e.what() + ")");
    }
}

}  // namespace qk
