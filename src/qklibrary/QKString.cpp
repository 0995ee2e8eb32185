#include "qklibrary/QKString.hpp"

#include "platform/text/Pattern.hpp"

namespace qk::QKString {

namespace {

// The shortest piece followed by a separator, found again and again from where the last separator
// ended: the form for separators that refer to the piece.
std::vector<std::string> splitByPattern(std::string_view text, std::string_view separator) {
    const Pattern pattern("(.-)" + std::string(separator));
    std::vector<std::string> pieces;
    std::size_t lastEnd = 0;
    while (auto m = pattern.find(text, lastEnd)) {
        if (m->end == m->begin) {
            throw Error("QKString : split - the separator '" + std::string(separator) + "' matches the empty text");
        }
        const std::string& piece = m->captures.front().text;
        if (m->begin != 0 || !piece.empty()) pieces.push_back(piece);
        lastEnd = m->end;
    }
    if (lastEnd < text.size()) pieces.emplace_back(text.substr(lastEnd));
    return pieces;
}

// Whether a separator repeats a capture ("%1"): with the piece's capture in front of it, such a
// separator refers to the piece and cannot be searched for on its own.
bool repeatsACapture(std::string_view separator) {
    for (std::size_t i = 0; i + 1 < separator.size(); ++i) {
        if (separator[i] != '%') continue;
        if (separator[i + 1] >= '1' && separator[i + 1] <= '9') return true;
        ++i;
    }
    return false;
}

}  // namespace

std::vector<std::string> split(std::string_view text, std::string_view separator) {
    // Each piece is the text up to the next match of the separator, as "(.-)" followed by the
    // separator would find it. The separator is searched for on its own, so a text without one is
    // walked once rather than once from every byte. A "^" at the start of the separator is a byte
    // in that combined pattern, not an anchor.
    if (repeatsACapture(separator)) return splitByPattern(text, separator);
    const std::string own =
        !separator.empty() && separator.front() == '^' ? "%" + std::string(separator) : std::string(separator);
    const Pattern pattern(own);
    std::vector<std::string> pieces;
    std::size_t lastEnd = 0;
    while (auto m = pattern.find(text, lastEnd)) {
        if (m->end == m->begin && m->begin == lastEnd) {
            throw Error("QKString : split - the separator '" + std::string(separator) + "' matches the empty text");
        }
        // A separator at the very start gives no empty piece before it.
        if (lastEnd != 0 || m->begin != 0) pieces.emplace_back(text.substr(lastEnd, m->begin - lastEnd));
        lastEnd = m->end;
    }
    if (lastEnd < text.size()) pieces.emplace_back(text.substr(lastEnd));
    return pieces;
}

TablePtr splitToList(std::string_view text, std::string_view separator) {
    const TablePtr list = Table::make();
    for (auto& piece : split(text, separator)) list->append(std::move(piece));
    return list;
}

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool endsWith(std::string_view text, std::string_view suffix) {
    return suffix.size() <= text.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::string extremes(std::string_view text, std::size_t length) {
    if (text.size() <= length) return std::string(text);
    const std::size_t head = (length + 1) / 2;
    const std::size_t tail = length / 2;
    std::string out(text.substr(0, head));
    out.append(text.substr(text.size() - tail));
    return out;
}

}  // namespace qk::QKString
