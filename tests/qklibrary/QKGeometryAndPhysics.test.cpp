/*
 * Checks the arithmetic of shapes, parts and bodies. A shape is a flat vertex list x1, y1, x2, y2
 * and so on; a part is a table with a "shape" or a "radius" plus a "density"; a body is a sequence
 * of parts. Shape and part operations change their argument, while body operations answer new
 * tables, so the tests go back to the originals after each call. The last test reaches the same
 * functions through the registered module, where the parts of a body arrive as trailing arguments.
 */
#include "qklibrary/QKGeometryAndPhysics.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "KernelTestSupport.hpp"
#include "platform/Error.hpp"
#include "qklibrary/QKMath.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk {
namespace {

namespace G = QKGeometryAndPhysics;

// Lists count from 1, so the loop runs up to and including length(); an empty list gives an empty
// vector.
std::vector<double> numbers(const TablePtr& list) {
    std::vector<double> out;
    for (std::size_t i = 1; i <= list->length(); ++i) out.push_back(list->get(static_cast<double>(i)).asNumber());
    return out;
}

// The corners run (0, 0), (side, 0), (side, side), which is clockwise with y pointing down; the
// other order starts at the same corner and goes round the opposite way.
TablePtr square(double side, bool clockwise = true) {
    return clockwise ? Table::list({0, 0, side, 0, side, side, 0, side})
                     : Table::list({0, 0, 0, side, side, side, side, 0});
}

TEST(QKGeometryAndPhysics, ScalingMirrorsAndKeepsTheWindingByReversingTheVertices) {
    struct Case {
        const char* label;
        double sx, sy;
        std::vector<double> expected;
    };
    // A triangle (1, 2), (3, 4), (5, 6).
    for (const Case& c : {Case{"mirrored horizontally", -1, 1, {-5, 6, -3, 4, -1, 2}},
                          Case{"mirrored vertically", 1, -1, {5, -6, 3, -4, 1, -2}},
                          Case{"half a turn keeps the order", -1, -1, {-1, -2, -3, -4, -5, -6}},
                          Case{"stretched", 2, 3, {2, 6, 6, 12, 10, 18}}}) {
        SCOPED_TRACE(c.label);
        auto shape = Table::list({1, 2, 3, 4, 5, 6});
        // Changes the list in place. One negative factor would flip the winding, so the vertices
        // are also reversed: with sx = -1 the points become (-1, 2), (-3, 4), (-5, 6) and are
        // stored from last to first, each x staying before its y. Two negative factors cancel out,
        // so the order stays.
        G::scaleShapeDimensions(shape, c.sx, c.sy);
        EXPECT_EQ(numbers(shape), c.expected);
    }
    // With four vertices the middle pair changes places too; with five the middle one stays.
    auto four = Table::list({1, 1, 2, 2, 3, 3, 4, 4});
    G::scaleShapeDimensions(four, -1, 1);
    EXPECT_EQ(numbers(four), (std::vector<double>{-4, 4, -3, 3, -2, 2, -1, 1}));
    auto five = Table::list({1, 1, 2, 2, 3, 3, 4, 4, 5, 5});
    G::scaleShapeDimensions(five, 1, -1);
    EXPECT_EQ(numbers(five), (std::vector<double>{5, -5, 4, -4, 3, -3, 2, -2, 1, -1}));
}

TEST(QKGeometryAndPhysics, AreasInEitherWindingAndOfCircles) {
    EXPECT_DOUBLE_EQ(G::getShapeArea(square(10)), 100);
    EXPECT_DOUBLE_EQ(G::getShapeArea(square(10, false)), 100);
    // A right triangle with legs 4 and 3 has the area 4 * 3 / 2 = 6.
    EXPECT_DOUBLE_EQ(G::getShapeArea(Table::list({0, 0, 4, 0, 0, 3})), 6);
    EXPECT_DOUBLE_EQ(G::getPartArea(Table::make({{"radius", 1}})), QKMath::kPi);
    // The square gives 100 at density 1. The circle has area 4 pi, which density 3 turns into a
    // mass of 12 pi.
    const Values body{Value(Table::make({{"shape", square(10)}, {"density", 1}})),
                      Value(Table::make({{"radius", 2}, {"density", 3}}))};
    EXPECT_DOUBLE_EQ(G::getBodyArea(body), 100 + 4 * QKMath::kPi);
    EXPECT_DOUBLE_EQ(G::getBodyMass(body), 100 + 12 * QKMath::kPi);
}

TEST(QKGeometryAndPhysics, PartsChangeInPlaceBodiesAnswerCopies) {
    auto circle = Table::make({{"radius", 2}, {"density", 1}, {"name", "wheel"}});
    // A circle stores no position, so a translation leaves the radius alone and adds no "x" field.
    G::translatePart(circle, 5, 5);
    EXPECT_EQ(circle->get("radius"), Value(2));
    EXPECT_TRUE(circle->get("x").isNil());
    // For a circle the third factor counts, by its size without the sign: 2 * |-2| = 4. The part
    // is changed in place, so the radius is 4 for the rest of this test.
    G::scalePartDimensions(circle, 3, 3, -2);
    EXPECT_EQ(circle->get("radius"), Value(4));

    auto box = Table::make({{"shape", Table::list({0, 0, 2, 0, 2, 2})}, {"density", 2.5}, {"name", "box"}});
    const Values moved = G::translateBody(10, -1, {Value(box), Value(circle)});
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_EQ(numbers(moved[0]["shape"].asTable()), (std::vector<double>{10, -1, 12, -1, 12, 1}));
    EXPECT_EQ(moved[0]["name"], Value("box"));
    // Compares table identity, not contents: the answer must be a new table.
    EXPECT_NE(moved[0].asTable(), box);
    // The vertex list has to be copied along with the part. If the copy shared it, the original
    // would show the moved numbers here.
    EXPECT_EQ(numbers(box->get("shape").asTable()), (std::vector<double>{0, 0, 2, 0, 2, 2}));

    const Values scaled = G::scaleBodyDimensions(2, 2, 2, {Value(box), Value(circle)});
    // The triangle's area is 2 * 2 / 2 = 2, and doubling both axes multiplies it by 4.
    EXPECT_DOUBLE_EQ(G::getShapeArea(scaled[0]["shape"].asTable()), 8);
    EXPECT_EQ(scaled[1]["radius"], Value(8));
    const Values denser = G::scaleBodyDensity(2, {Value(box)});
    EXPECT_EQ(denser[0]["density"], Value(5));
    EXPECT_EQ(box->get("density"), Value(2.5));
}

TEST(QKGeometryAndPhysics, SetBodyMassScalesTheCopiesDensitiesAndNeedsAPositiveMass) {
    // Mass 5: a 1 x 1 square of density 2 and one of 3.
    auto a = Table::make({{"shape", square(1)}, {"density", 2}});
    auto b = Table::make({{"shape", square(1)}, {"density", 3}});
    // The factor is wanted mass over present mass, 10 / 5 = 2, and it is applied to every density,
    // so 2 becomes 4 and 3 becomes 6 and their proportion is kept.
    const Values heavier = G::setBodyMass(10, {Value(a), Value(b)});
    EXPECT_EQ(heavier[0]["density"], Value(4));
    EXPECT_EQ(heavier[1]["density"], Value(6));
    EXPECT_EQ(a->get("density"), Value(2));
    EXPECT_DOUBLE_EQ(G::getBodyMass(heavier), 10);

    struct Case {
        const char* label;
        Values parts;
    };
    // Each of these bodies has a mass of zero, so no density factor could bring it to 10. The last
    // shape has an area of zero because its three points lie on one line.
    for (const Case& c :
         {Case{"no parts", {}}, Case{"no density", {Value(Table::make({{"shape", square(1)}, {"density", 0}}))}},
          Case{"no area", {Value(Table::make({{"shape", Table::list({0, 0, 1, 1, 2, 2})}, {"density", 1}}))}}}) {
        SCOPED_TRACE(c.label);
        EXPECT_THROW(G::setBodyMass(10, c.parts), Error);
    }
    // EXPECT_THROW cannot look at the message, so the exception is caught by hand; FAIL() covers
    // the case where nothing is thrown.
    try {
        G::setBodyMass(1, {});
        FAIL();
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("QKGeometryAndPhysics : setBodyMass"), std::string::npos);
    }
}

TEST(QKGeometryAndPhysics, BadDescriptionsRaiseClearErrors) {
    // An odd count of numbers leaves a vertex without its y. The lines below cover a coordinate
    // that is no number, a part with neither shape nor radius, a part without density and a part
    // that is no table.
    EXPECT_THROW(G::getShapeArea(Table::list({0, 0, 1})), Error);
    EXPECT_THROW(G::translateShape(Table::list({0, "one"}), 1, 1), Error);
    EXPECT_THROW(G::getPartArea(Table::make({{"density", 1}})), Error);
    EXPECT_THROW(G::getPartMass(Table::make({{"radius", 1}})), Error);
    EXPECT_THROW(G::getBodyMass({Value("part")}), Error);
}

class QKGeometryAndPhysicsModule : public testing_support::EngineTest {};

TEST_F(QKGeometryAndPhysicsModule, TheModuleTakesBodiesAsSeparateArguments) {
    G::defineModule("qklibrary.");
    const Value module = QKRequire::globalRequire("qklibrary.QKGeometryAndPhysics");
    ASSERT_TRUE(module.isTable());
    auto a = Table::make({{"shape", square(1)}, {"density", 2}});
    auto b = Table::make({{"radius", 1}, {"density", 1}});
    // The first two arguments are the x and y offsets and the rest are the parts; the copies come
    // back as separate results in the same order.
    const Values copies = module["translateBody"].asFunction()({Value(1), Value(2), Value(a), Value(b)});
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(copies[1]["radius"], Value(1));
    const Values mass = module["getBodyMass"].asFunction()({Value(a), Value(b)});
    EXPECT_DOUBLE_EQ(arg(mass, 0).asNumber(), 2 + QKMath::kPi);
    EXPECT_THROW(module["setBodyMass"].asFunction()({Value(5)}), Error);
}

}  // namespace
}  // namespace qk
