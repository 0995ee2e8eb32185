// A bounded fuzz run of the JSON reader: documents built from the grammar's pieces, damaged copies
// of them and of a real document, from a fixed seed. Reading answers a value or an error, never a
// crash; what it answers writes back (when JSON can hold it) and reads back equal.

#include <gtest/gtest.h>

#include <string>

#include "platform/Json.hpp"
#include "platform/Value.hpp"
#include "support/FuzzInput.hpp"

namespace qk {
namespace {

std::string generateValue(test::FuzzInput& in, int depth) {
    const std::size_t kind = depth > 40 ? in.below(4) : in.below(7);
    switch (kind) {
        case 0: {
            static const char* literals[] = {"null",
                                             "true",
                                             "false",
                                             "0",
                                             "-0",
                                             "1e400",
                                             "-1.5e-7",
                                             "12345678901234567890",
                                             "0.1",
                                             "9007199254740993",
                                             "-9223372036854775809",
                                             "1E2",
                                             "tru",
                                             "01"};
            return literals[in.below(std::size(literals))];
        }
        case 1: return std::to_string(static_cast<long long>(in.next() >> in.below(64)));
        case 2:
        case 3: {
            std::string s = "\"";
            for (std::size_t n = in.below(8); n > 0; --n) {
                static const std::string pieces[] = {"a",       "2",    "\\n",      "\\u00e9", "\\ud83d\\ude00",
                                                     "\\ud800", "\\\"", "\xc3\xa9", "\xff",    "\\x",
                                                     " ",       "-",    "\t"};
                s += pieces[in.below(std::size(pieces))];
            }
            return s + "\"";
        }
        case 4:
        case 5: {
            std::string s = "[";
            for (std::size_t n = in.below(5); n > 0; --n) s += generateValue(in, depth + 1) + (n > 1 ? "," : "");
            return s + "]";
        }
        default: {
            std::string s = "{";
            for (std::size_t n = in.below(5); n > 0; --n) {
                static const char* names[] = {"\"a\"", "\"1\"", "\"2\"", "\"-3\"", "\"02\"", "\"\"", "\"1.0\""};
                s += std::string(names[in.below(std::size(names))]) + ":" + generateValue(in, depth + 1);
                if (n > 1) s += ",";
            }
            return s + "}";
        }
    }
}

TEST(JsonFuzz, GeneratedDocumentsReadOrFailCleanlyAndRoundTrip) {
    const std::string sample =
        R"({"cards":[{"suit":1,"rank":2,"faceUp":true,"name":"card1"},{"suit":2}],"moves":12,"time":4.5,)"
        R"("nested":{"1":[null,{"x":-0.0}],"s":"\u00e9\n"}})";
    test::FuzzInput in(20241229);
    int read = 0;
    for (int i = 0; i < 4000; ++i) {
        std::string text;
        switch (in.below(4)) {
            case 0: text = in.mutate(sample); break;
            case 1: text = in.mutate(generateValue(in, 0)); break;
            case 2: text = std::string(in.below(2) ? 600 : 3 + in.below(20), '[') + generateValue(in, 0); break;
            default: text = generateValue(in, 0); break;
        }
        std::string error;
        const std::optional<Value> value = json::decode(text, &error);
        // The same bytes as the head of a longer byte string: the same value, ending where the
        // document's value ends, whatever follows; never a crash on damaged bytes.
        const std::string tail("\0\xff]}\"", 5);
        const auto prefix = json::decodePrefix(text + tail);
        if (!value) {
            EXPECT_FALSE(error.empty()) << text;
            continue;
        }
        ASSERT_TRUE(prefix) << text;
        EXPECT_TRUE(deepEqual(prefix->value, *value)) << text;
        EXPECT_EQ(text.find_first_not_of(" \t\n\r", prefix->end), std::string::npos) << text;
        ++read;
        std::string written;
        if (!json::tryEncode(*value, written, &error)) continue;
        const std::optional<Value> again = json::decode(written, &error);
        ASSERT_TRUE(again) << written << ": " << error;
        EXPECT_TRUE(deepEqual(*again, *value)) << text << " wrote " << written;
    }
    EXPECT_GT(read, 500);
    EXPECT_LT(read, 4000);
}

}  // namespace
}  // namespace qk
