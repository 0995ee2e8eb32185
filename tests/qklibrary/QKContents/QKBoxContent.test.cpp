#include "qklibrary/QKContents/QKBoxContent.hpp"

#include <gtest/gtest.h>

namespace qk {
namespace {

// A place read from a style sheet keeps the fallback for whatever the sheet leaves out.
TEST(QKBoxContentTest, APlaceFallsBackCoordinateByCoordinate) {
    struct Case {
        const char* label;
        Value place;
        Point fallback;
        Point expected;
    };
    const Case cases[] = {
        {"no such place", Value(), {3, 4}, {3, 4}},
        {"a place that is no table", Value("left"), {3, 4}, {3, 4}},
        {"only x given", Value(Table::make({{"x", 10}})), {3, 4}, {10, 4}},
        {"only y given", Value(Table::make({{"y", -7}})), {0, 0}, {0, -7}},
        {"both given", Value(Table::make({{"x", 10}, {"y", -7}})), {3, 4}, {10, -7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto sheet = Table::make({{"positions", Table::make({{"Title", c.place}})}});
        const Point at = QKBoxContent::position(sheet, "Title", c.fallback);
        EXPECT_DOUBLE_EQ(at.x, c.expected.x);
        EXPECT_DOUBLE_EQ(at.y, c.expected.y);
    }
    // A sheet with no positions at all.
    const Point at = QKBoxContent::position(Table::make(), "Title");
    EXPECT_DOUBLE_EQ(at.x, 0);
    EXPECT_DOUBLE_EQ(at.y, 0);
}

}  // namespace
}  // namespace qk
