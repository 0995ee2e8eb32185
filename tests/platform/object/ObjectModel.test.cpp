/*
 * Checks classes that are described at run time: fields are declared from tables, instances are
 * made from a table of starting values, and each later set is checked against the declaration.
 * Named types can be added with a parent type and a conversion, and a field refers to them by
 * name. A derived class takes over its parent's fields and may add accessors, which look like
 * fields from outside but run functions.
 */
#include "platform/object/ObjectModel.hpp"

#include <gtest/gtest.h>

namespace qk::objects {
namespace {

// Gives one field of each kind the tests need: rank must be supplied, suit falls back to its
// default, and serial can be given only while the instance is being made.
ClassPtr makeCard() {
    auto cls = std::make_shared<ClassInfo>("TestCard");
    cls->declareField(
        FieldSpec::fromValue("rank", Value(Table::make({{"is", "rw"}, {"isa", "number"}, {"required", true}}))));
    cls->declareField(FieldSpec::fromValue("suit", Value(Table::make({{"isa", "string"}, {"default", "spades"}}))));
    cls->declareField(FieldSpec::fromValue("serial", Value(Table::make({{"is", "ro"}, {"isa", "string"}}))));
    return cls;
}

TEST(ObjectModel, FieldsAreCheckedWhenSetAndFilledWhenMade) {
    ClassPtr card = makeCard();
    // Construction may write the read-only serial, and it passes over the undeclared key without
    // an error. A later set is stricter and throws in both situations.
    InstancePtr c = card->make(Table::make({{"rank", 12}, {"serial", "A1"}, {"unknown", 1}}));
    EXPECT_EQ(c->typeName(), "TestCard");
    EXPECT_EQ(c->get("rank"), Value(12));
    EXPECT_EQ(c->get("suit"), Value("spades"));
    EXPECT_EQ(c->get("unknown"), Value());
    EXPECT_THROW(c->set("rank", "twelve"), Error);
    EXPECT_THROW(c->set("rank", Value()), Error) << "required";
    EXPECT_THROW(c->set("serial", "B2"), Error) << "read-only after construction";
    EXPECT_THROW(c->set("colour", "red"), Error) << "undeclared";
    EXPECT_THROW(card->make(Table::make({{"suit", "hearts"}})), Error) << "required rank missing";
    c->set("suit", nullValue());
    EXPECT_TRUE(isNullValue(c->get("suit"))) << "nullValue passes every type";
    // Compares the whole message, which names the field, the type that refused and the value.
    try {
        c->set("rank", "x");
    } catch (const Error& e) {
        EXPECT_EQ(e.message(),
                  "Attribute (rank) does not pass the type constraint because: Validation failed for 'number' with "
                  "value 'x'");
    }
}

TEST(ObjectModel, RegisteredTypesCheckTheirParentAndConvertWithCoerce) {
    // The test for evenness can call asNumber without looking first, because the parent type
    // number has already turned away anything else.
    registerType("TestEven", "number", [](const Value& v) { return static_cast<long long>(v.asNumber()) % 2 == 0; });
    registerCoercion("TestEven", [](const Value& v) -> std::optional<Value> {
        // The conversion gives twice the length of the text, so "abc" becomes 6, which then passes
        // as even. Returning nullopt means that no conversion applies.
        if (v.isString()) return Value(static_cast<double>(v.asString().size() * 2));
        return std::nullopt;
    });
    EXPECT_TRUE(checkType("TestEven", Value(4)));
    EXPECT_FALSE(checkType("TestEven", Value(3)));
    EXPECT_FALSE(checkType("TestEven", Value("4"))) << "the parent's check comes first";
    EXPECT_THROW(checkType("NoSuchType", Value(1)), Error);

    auto cls = std::make_shared<ClassInfo>("TestEvenHolder");
    cls->declareField(FieldSpec::fromValue("plain", Value(Table::make({{"isa", "TestEven"}}))));
    cls->declareField(FieldSpec::fromValue("coerced", Value(Table::make({{"isa", "TestEven"}, {"coerce", true}}))));
    InstancePtr o = cls->make();
    o->set("coerced", "abc");
    EXPECT_EQ(o->get("coerced"), Value(6));
    // The same text is refused here, since a registered conversion is used only by a field that
    // asks for it with coerce.
    EXPECT_THROW(o->set("plain", "abc"), Error);
    // An unknown type name is caught when the declaration is read, before any value is set.
    EXPECT_THROW(FieldSpec::fromValue("x", Value(Table::make({{"isa", "NoSuchType"}}))), Error);
}

TEST(ObjectModel, AccessorsAndInheritance) {
    auto base = makeCard();
    auto derived = std::make_shared<ClassInfo>("TestJoker", base);
    derived->declareField(FieldSpec::fromValue("colour", Value(Table::make({{"isa", "string"}}))));
    // The label holds nothing of its own: both functions work on the colour field, so setting
    // label to "red" makes it read back as "red joker".
    derived->defineAccessor(
        "label", [](Instance& self) { return Value(self.field("colour").stringOr("?") + " joker"); },
        [](Instance& self, const Value& v) {
            self.setField("colour", v);
            return v;
        });
    InstancePtr j = derived->make(Table::make({{"rank", 0}}));
    EXPECT_TRUE(derived->isa(*base));
    EXPECT_FALSE(base->isa(*derived));
    EXPECT_EQ(j->get("suit"), Value("spades")) << "a parent's field and default";
    j->set("label", "red");
    EXPECT_EQ(j->get("label"), Value("red joker"));
    // One own field plus the three from the parent. The own field comes first, and the label
    // accessor is not counted.
    ASSERT_EQ(derived->fields().size(), 4u);
    EXPECT_EQ(derived->fields()[0]->name, "colour");

    registerClass(derived);
    EXPECT_EQ(findClass("TestJoker"), derived);
    // Takes the class out again so that the name does not stay registered after this test.
    EXPECT_TRUE(unregisterClass("TestJoker"));
    EXPECT_EQ(findClass("TestJoker"), nullptr);
}

}  // namespace
}  // namespace qk::objects
