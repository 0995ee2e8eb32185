#include "qklibrary/ExternalLibraries/SQLBuilder.hpp"

#include <algorithm>

#include "platform/object/ObjectModel.hpp"

namespace qk::SQLBuilder {
namespace {

std::string replaceAll(std::string text, std::string_view what, std::string_view with) {
    if (what.empty()) return text;
    std::string out;
    std::size_t start = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, start)) {
        out.append(text, start, at - start);
        out.append(with);
        start = at + what.size();
    }
    out.append(text, start);
    return out;
}

}  // namespace

std::string select(std::string_view columns, std::string_view table, std::string_view condition, std::string_view extra) {
    std::string out = "select ";
    out += columns;
    if (!table.empty()) out.append(" from ").append(table);
    if (!condition.empty()) out.append(" where ").append(condition);
    if (!extra.empty()) out.append(" ").append(extra);
    return out;
}

std::string subselect(std::string_view columns, std::string_view table, std::string_view condition, std::string_view extra) {
    return "(" + select(columns, table, condition, extra) + ")";
}

Sql insert(std::string_view table, const Record& record) {
    Sql sql;
    std::string columns, marks;
    for (const auto& [column, value] : record) {
        if (!columns.empty()) {
            columns += ",";
            marks += ",";
        }
        columns += column;
        marks += "?";
        sql.parameters.push_back(value);
    }
    sql.text = "insert into " + std::string(table);
    // A record without columns still inserts a row, with every column at its default.
    sql.text += record.empty() ? std::string(" default values") : " (" + columns + ") values (" + marks + ")";
    return sql;
}

Sql update(std::string_view table, const Record& record, const Sql& condition) {
    Sql sql;
    sql.text = "update " + std::string(table);
    std::string terms;
    for (const auto& [column, value] : record) {
        if (!terms.empty()) terms += ",";
        terms += column + "=?";
        sql.parameters.push_back(value);
    }
    if (!terms.empty()) sql.text += " set " + terms;
    if (!condition.text.empty()) {
        sql.text += " where " + condition.text;
        sql.parameters.insert(sql.parameters.end(), condition.parameters.begin(), condition.parameters.end());
    }
    return sql;
}

Sql delete_(std::string_view table, const Sql& condition) {
    Sql sql{"delete from " + std::string(table), condition.parameters};
    if (!condition.text.empty()) sql.text += " where " + condition.text;
    return sql;
}

Sql AND(const Record& record) {
    Record sorted = record;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    Sql sql;
    for (const auto& [column, value] : sorted) {
        if (!sql.text.empty()) sql.text += " AND ";
        sql.text += column + "=?";
        sql.parameters.push_back(value);
    }
    return sql;
}

std::string quote(const Value& value, std::string_view quoteChar, std::string_view escapeChar) {
    if (objects::isNullValue(value)) return "NULL";
    const std::string text = value.isString() ? value.asString() : value.toString();
    if (text.size() >= 2 && text.front() == '(' && text.back() == ')') return text;
    const std::string q = quoteChar.empty() ? "'" : std::string(quoteChar);
    const std::string e = escapeChar.empty() ? "'" : std::string(escapeChar);
    return q + replaceAll(text, q, e + q) + q;
}

std::optional<std::string> escape(const std::optional<std::string>& text, std::string_view character, std::string_view prefix) {
    if (!text) return std::nullopt;
    return replaceAll(*text, character, std::string(prefix) + std::string(character));
}

}  // namespace qk::SQLBuilder
