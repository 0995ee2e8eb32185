/*
 * Builds SQL statements as text and runs none of them. Table names, column names and conditions
 * are joined in exactly as given, while insert, update and AND write a "?" for each value and
 * collect the values in a list beside the text. The n-th parameter belongs to the n-th mark, so
 * each function has to add both in the same order. The module table at the end offers the same
 * functions to dynamic callers, turning arguments into text and tables into sorted records.
 */
#include "qklibrary/ExternalLibraries/SQLBuilder.hpp"

#include <algorithm>

#include "platform/object/ObjectModel.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk::SQLBuilder {
namespace {

std::string replaceAll(std::string text, std::string_view what, std::string_view with) {
    // An empty search text is found at every position without moving forward, so the loop below
    // would not end.
    if (what.empty()) return text;
    std::string out;
    std::size_t start = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, start)) {
        out.append(text, start, at - start);
        out.append(with);
        // The search goes on after the matched part of the source and does not look at inserted
        // text, so replacing one quote by two cannot match its own output.
        start = at + what.size();
    }
    out.append(text, start);
    return out;
}

}  // namespace

// Empty parts are left out along with their keyword: columns "id", table "t", no condition and the
// extra "limit 1" give "select id from t limit 1".
std::string select(std::string_view columns, std::string_view table, std::string_view condition,
                   std::string_view extra) {
    std::string out = "select ";
    out += columns;
    if (!table.empty()) out.append(" from ").append(table);
    if (!condition.empty()) out.append(" where ").append(condition);
    if (!extra.empty()) out.append(" ").append(extra);
    return out;
}

std::string subselect(std::string_view columns, std::string_view table, std::string_view condition,
                      std::string_view extra) {
    return "(" + select(columns, table, condition, extra) + ")";
}

Sql insert(std::string_view table, const Record& record) {
    Sql sql;
    std::string columns, marks;
    // One loop fills columns, marks and parameters, which keeps them aligned: a = 1, b = 2 for
    // table t gives "insert into t (a,b) values (?,?)" with the parameters 1, 2.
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
        // The condition's values must follow the set values, because its marks come later in the
        // text: "update t set a=?,b=? where id=?" takes a, b, then id. With an empty condition
        // text its parameters are left out too.
        sql.parameters.insert(sql.parameters.end(), condition.parameters.begin(), condition.parameters.end());
    }
    return sql;
}

Sql delete_(std::string_view table, const Sql& condition) {
    Sql sql{"delete from " + std::string(table), condition.parameters};
    // Without a condition there is no where clause, which in SQL means every row of the table.
    if (!condition.text.empty()) sql.text += " where " + condition.text;
    return sql;
}

// Works on a sorted copy, so the same columns give the same text whatever their order: b = 2, a =
// 1 becomes "a=? AND b=?" with 1, 2. An empty record gives an empty text, which update and delete_
// take as no condition.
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
    // Each quote character inside the text gets the escape character in front, so with the
    // defaults it's becomes 'it''s'. Numbers are quoted as text as well: 5 becomes '5'.
    return q + replaceAll(text, q, e + q) + q;
}

// No text in gives no text out, which keeps it distinct from an empty string. With character "%"
// and prefix "!", "50%" becomes "50!%"; an empty character leaves the text unchanged.
std::optional<std::string> escape(const std::optional<std::string>& text, std::string_view character,
                                  std::string_view prefix) {
    if (!text) return std::nullopt;
    return replaceAll(*text, character, std::string(prefix) + std::string(character));
}

namespace {

// A nil argument becomes an empty string, which the builders read as a part to leave out.
std::string textArg(const Values& args, std::size_t i) {
    const Value& v = arg(args, i);
    return v.isString() ? v.asString() : v.isNil() ? std::string() : v.toString();
}

// A record table as columns in name order (a table's own order is its insertion order, which a
// caller of the dynamic interface does not control).
Record recordOf(const Value& value) {
    Record record;
    // Anything but a table counts as an empty record, and entries whose key is not a string are
    // skipped.
    if (!value.isTable()) return record;
    value.asTable()->forEach([&record](const Value& k, const Value& v) {
        if (k.isString()) record.emplace_back(k.asString(), v);
        return true;
    });
    std::stable_sort(record.begin(), record.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return record;
}

// Two results: the statement, then the list of its parameters in mark order.
Values answer(const Sql& sql) { return {Value(sql.text), Value(Table::list(sql.parameters))}; }

}  // namespace

Value makeModule() {
    TablePtr m = Table::make();
    m->set("select", Function([](const Values& a) -> Values {
               return {Value(select(textArg(a, 0), textArg(a, 1), textArg(a, 2), textArg(a, 3)))};
           }));
    m->set("subselect", Function([](const Values& a) -> Values {
               return {Value(subselect(textArg(a, 0), textArg(a, 1), textArg(a, 2), textArg(a, 3)))};
           }));
    m->set("insert",
           Function([](const Values& a) -> Values { return answer(insert(textArg(a, 0), recordOf(arg(a, 1)))); }));
    m->set("update", Function([](const Values& a) -> Values {
               // The condition arrives as finished text without parameters, so the returned list
               // holds the set values only.
               return answer(update(textArg(a, 0), recordOf(arg(a, 1)), {textArg(a, 2), {}}));
           }));
    m->set("delete", Function([](const Values& a) -> Values {
               return {Value(delete_(textArg(a, 0), {textArg(a, 1), {}}).text)};
           }));
    m->set("AND", Function([](const Values& a) -> Values { return answer(AND(recordOf(arg(a, 0)))); }));
    m->set("quote", Function([](const Values& a) -> Values {
               return {Value(quote(arg(a, 0), arg(a, 1).stringOr("'"), arg(a, 2).stringOr("'")))};
           }));
    m->set("escape", Function([](const Values& a) -> Values {
               // A first argument that is not a string returns no values. Past this test escape
               // has a text to work on, so its result can be dereferenced.
               if (!arg(a, 0).isString()) return {};
               return {Value(*escape(arg(a, 0).asString(), textArg(a, 1), textArg(a, 2)))};
           }));
    return Value(m);
}

void defineModule(const std::string& libPath) {
    QKRequire::define(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::SQLBuilder
