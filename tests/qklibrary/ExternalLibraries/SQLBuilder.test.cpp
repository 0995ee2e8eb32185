/*
 * Checks the builder of SQL texts, first through its C++ functions and then through the module
 * table made for scripts. Statements with values come back as a text with question marks plus a
 * list of values, and the two must agree in order, since binding goes by position.
 */
#include "qklibrary/ExternalLibraries/SQLBuilder.hpp"

#include <gtest/gtest.h>

#include "platform/object/ObjectModel.hpp"

namespace qk::SQLBuilder {
namespace {

TEST(SQLBuilder, StatementTextsCarryPlaceholdersAndTheirValues) {
    EXPECT_EQ(select("*"), "select *");
    EXPECT_EQ(select("*", "t", "a=1", "order by a"), "select * from t where a=1 order by a");
    EXPECT_EQ(subselect("id", "t"), "(select id from t)");
    EXPECT_EQ(delete_("t").text, "delete from t");

    Sql ins = insert("t", {{"b", Value("x'y")}, {"a", Value(2)}});
    EXPECT_EQ(ins.text, "insert into t (b,a) values (?,?)");
    ASSERT_EQ(ins.parameters.size(), 2u);
    EXPECT_EQ(ins.parameters[0], Value("x'y"));

    // The set values come first and the condition's 7 last, matching the question marks from left
    // to right.
    Sql up = update("t", {{"b", Value(1)}, {"c", Value(2)}}, {"id=?", {Value(7)}});
    EXPECT_EQ(up.text, "update t set b=?,c=? where id=?");
    EXPECT_EQ(up.parameters, (Values{Value(1), Value(2), Value(7)}));

    // Conditions are sorted by name, so alpha precedes zeta and its value moves with it. The
    // insert above keeps the order it was given.
    Sql cond = AND({{"zeta", Value(1)}, {"alpha", Value("a")}});
    EXPECT_EQ(cond.text, "alpha=? AND zeta=?");
    EXPECT_EQ(cond.parameters, (Values{Value("a"), Value(1)}));
    Sql del = delete_("t", cond);
    EXPECT_EQ(del.text, "delete from t where alpha=? AND zeta=?");
}

TEST(SQLBuilder, QuoteAndEscapeForHandWrittenConditions) {
    struct Case {
        const char* label;
        Value value;
        std::string expected;
    };
    const Case cases[] = {
        {"plain", Value("abc"), "'abc'"},
        {"quote inside", Value("O'Brien"), "'O''Brien'"},
        {"parenthesised stays", Value("(select 1)"), "(select 1)"},
        {"null", objects::nullValue(), "NULL"},
        {"number", Value(5), "'5'"},
    };
    for (const Case& c : cases) EXPECT_EQ(quote(c.value), c.expected) << c.label;
    EXPECT_EQ(quote(Value("a\"b"), "\"", "\\"), "\"a\\\"b\"");
    // Just the character passed in is escaped: the percent sign gets a backslash, while the
    // underscore stays as it is.
    EXPECT_EQ(escape(std::string("50%_off"), "%", "\\"), std::optional<std::string>("50\\%_off"));
    EXPECT_EQ(escape(std::nullopt, "%", "\\"), std::nullopt);
}

TEST(SQLBuilder, TheModuleAnswersTextsAndTheValuesToBind) {
    Value m = makeModule();
    // A script table has no written order to keep, so the columns come out sorted as a, b and the
    // values follow as 1, "x". The call answers two results, the text and then the list.
    Values ins = m["insert"].asFunction()({Value("t"), Value(Table::make({{"b", "x"}, {"a", 1}}))});
    EXPECT_EQ(arg(ins, 0), Value("insert into t (a,b) values (?,?)"));
    EXPECT_EQ(arg(ins, 1).asTable()->listValues(), (Values{Value(1), Value("x")}));
    EXPECT_EQ(arg(m["select"].asFunction()({Value("*"), Value("t"), Value("a=1")}), 0),
              Value("select * from t where a=1"));
    EXPECT_EQ(arg(m["quote"].asFunction()({Value("it's")}), 0), Value("'it''s'"));
}

}  // namespace
}  // namespace qk::SQLBuilder
