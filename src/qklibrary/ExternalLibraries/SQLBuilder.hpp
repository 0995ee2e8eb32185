#pragma once

// Builders of SQL statement texts for the persistent classes. Values never enter the text: the
// builders that take a record answer the text with one "?" placeholder per value and the values in
// placeholder order, to be bound. Table and column names come from class declarations, not data.
// `quote` and `escape` are for condition texts that a caller writes by hand.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Value.hpp"

namespace qk::SQLBuilder {

inline constexpr const char* kModuleName = "ExternalLibraries.SQLBuilder";

// A statement text with the values of its placeholders.
struct Sql {
    std::string text;
    Values parameters;
};

// Column name and value, in the order the statement names them.
using Record = std::vector<std::pair<std::string, Value>>;

// "select %s%s%s%s": the columns, " from " and the table, " where " and the condition, " " and the
// extra text; each of the last three only when not empty.
std::string select(std::string_view columns, std::string_view table = {}, std::string_view condition = {},
                   std::string_view extra = {});
// The select text in parentheses.
std::string subselect(std::string_view columns, std::string_view table = {}, std::string_view condition = {},
                      std::string_view extra = {});
// "insert into t (a,b) values (?,?)".
Sql insert(std::string_view table, const Record& record);
// "update t set a=?,b=? where <condition>"; the condition's own values follow the record's.
Sql update(std::string_view table, const Record& record, const Sql& condition = {});
// "delete from %s%s".
Sql delete_(std::string_view table, const Sql& condition = {});
// One term "column=?" per field, in column-name order, joined by " AND ".
Sql AND(const Record& record);
// "NULL" for nullValue; a text in parentheses unchanged; otherwise the value between quote
// characters, each quote character inside preceded by the escape character.
std::string quote(const Value& value, std::string_view quoteChar = "'", std::string_view escapeChar = "'");
// The text with every occurrence of `character` preceded by `prefix`; nothing for no text.
std::optional<std::string> escape(const std::optional<std::string>& text, std::string_view character,
                                  std::string_view prefix);

// The module table: `select`, `subselect`, `delete`, `quote` and `escape` answer texts; `insert`,
// `update` and `AND` (records as tables, their columns in name order) answer the text and the list of
// values to bind. Registered under libPath .. kModuleName.
Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::SQLBuilder
