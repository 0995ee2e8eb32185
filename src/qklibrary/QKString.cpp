#include "qklibrary/QKString.hpp"

#include "platform/text/Pattern.hpp"

namespace qk::QKString {

std::vector<std::string> split(std::string_view text, std::string_view separator) {
    // The shortest piece followed by a separator, found again and again from where the last
    // separator ended.
    const Pattern pattern("(.-)" + std::string(separator));
    std::vector<std::string> pieces;
    std::size_t lastEnd = 0;
    while (auto m = pattern.find(text, lastEnd)) {
        if (m->end == m->begin) {
            throw Error("QKString : split - the separator '" + std::string(separator) +
                        "' matches the empty text");
        }
        const std::string& piece = m->captures.front().text;
        if (m->begin != 0 || !piece.empty()) pieces.push_back(piece);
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
