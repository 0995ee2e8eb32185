/*
 * Checks hit testing against a skeleton's bounding boxes, from plain geometry up to a posed
 * skeleton. The first two tests call the static polygon helpers, and the third sets the four
 * extents by hand, so none of them needs a skeleton. The last test runs the whole path: JSON text
 * becomes data, a skeleton is built and posed, its world transforms are updated, and update()
 * gathers polygons that the queries then search. Results of update() stay as they were until it is
 * called again, so each change of attachment there is followed by another update().
 */
#include "qkskeleton/bonekit/SkeletonBounds.hpp"

#include <gtest/gtest.h>

#include "BonekitTestSupport.hpp"

namespace bonekit {
namespace {

// Polygons are flat x, y lists without a repeated first point; the edge from the last point (0, 1)
// back to (0, 0) is implied.
const SkeletonBounds::Polygon kSquare = {0, 0, 1, 0, 1, 1, 0, 1};

TEST(SkeletonBoundsTest, PointsInAPolygonFollowTheEvenOddRule) {
    struct Case {
        const char* label;
        double x, y;
        bool inside;
    };
    // The two edge cases pin a half-open rule: x = 0 counts as outside and x = 1 as inside, so two
    // squares side by side would not both claim a point on their shared edge.
    for (const Case& c :
         {Case{"centre", 0.5, 0.5, true}, Case{"right of it", 1.5, 0.5, false}, Case{"on the left edge", 0, 0.5, false},
          Case{"on the right edge", 1, 0.5, true}, Case{"below", 0.5, -0.5, false}}) {
        EXPECT_EQ(SkeletonBounds::polygonContainsPoint(kSquare, c.x, c.y), c.inside) << c.label;
    }
    // Outer square and inner square in one list, joined through (0, 0) and (1, 1). Going right
    // from (2, 2) the inner side at x = 3 and the outer side at x = 4 are crossed; two is even, so
    // the point is outside.
    const SkeletonBounds::Polygon ring = {0, 0, 4, 0, 4, 4, 0, 4, 0, 0, 1, 1, 1, 3, 3, 3, 3, 1, 1, 1};
    EXPECT_FALSE(SkeletonBounds::polygonContainsPoint(ring, 2, 2)) << "a hole crossed twice";
    EXPECT_FALSE(SkeletonBounds::polygonContainsPoint({}, 0, 0));
}

TEST(SkeletonBoundsTest, SegmentsCrossAPolygonsEdges) {
    struct Case {
        const char* label;
        double x1, y1, x2, y2;
        bool crosses;
    };
    // Only edges count, not the area: the segment wholly inside meets no edge and gives false. The
    // one along the bottom edge still touches the left and right edges at their corners.
    for (const Case& c : {Case{"straight through", -1, 0.5, 2, 0.5, true}, Case{"beside it", 2, 2, 3, 3, false},
                          Case{"ending inside", 0.5, 0.5, 0.5, 2, true},
                          Case{"wholly inside", 0.2, 0.2, 0.8, 0.8, false}, Case{"along an edge", -1, 0, 2, 0, true}}) {
        EXPECT_EQ(SkeletonBounds::polygonIntersectsSegment(kSquare, c.x1, c.y1, c.x2, c.y2), c.crosses) << c.label;
    }
}

// The box (0, 0) to (4, 2).
TEST(SkeletonBoundsTest, TheBoxAnswersPointsSegmentsAndOtherBoxes) {
    SkeletonBounds bounds;
    bounds.minX = 0;
    bounds.minY = 0;
    bounds.maxX = 4;
    bounds.maxY = 2;
    EXPECT_TRUE(bounds.aabbContainsPoint(4, 2)) << "the edge is contained";
    EXPECT_FALSE(bounds.aabbContainsPoint(4.1, 1));
    struct Case {
        const char* label;
        double x1, y1, x2, y2;
        bool meets;
    };
    // The line from (3, 3) to (5, 1) runs exactly through the corner (4, 2), and such a touch is
    // not a hit. The one from (-1, -1) to (5, 3) enters at (0.5, 0) and leaves at (3.5, 2). The
    // vertical segment has no finite slope, which the test must survive.
    for (const Case& c :
         {Case{"across", -1, 1, 5, 1, true}, Case{"both ends left", -2, -1, -1, 3, false},
          Case{"diagonal past a corner", 3, 3, 5, 1, false}, Case{"diagonal through", -1, -1, 5, 3, true},
          Case{"vertical through", 2, -1, 2, 3, true}, Case{"both ends above", 1, 3, 3, 4, false}}) {
        EXPECT_EQ(bounds.aabbIntersectsSegment(c.x1, c.y1, c.x2, c.y2), c.meets) << c.label;
    }
    SkeletonBounds touching;
    touching.minX = 4;
    touching.maxX = 6;
    touching.minY = 0;
    touching.maxY = 2;
    // Stricter than the point test above, where the edge x = 4 still belongs to the box.
    EXPECT_FALSE(bounds.aabbIntersectsSkeleton(touching)) << "boxes that only touch";
    touching.minX = 3.5;
    EXPECT_TRUE(bounds.aabbIntersectsSkeleton(touching));
    EXPECT_DOUBLE_EQ(bounds.getWidth(), 4);
    EXPECT_DOUBLE_EQ(bounds.getHeight(), 2);
}

// Two overlapping boxes on two slots, the later slot drawn first; the skeleton moved by (10, 0).
TEST(SkeletonBoundsTest, UpdateCollectsBoundingBoxesInSlotOrder) {
    auto data = SkeletonJson().readSkeletonData(R"({
        "bones": [{"name": "root"}, {"name": "up", "parent": "root", "y": 1}],
        "slots": [{"name": "low", "bone": "root", "attachment": "a"}, {"name": "high", "bone": "up", "attachment": "b"},
                  {"name": "image", "bone": "root", "attachment": "i"}],
        "skins": {"default": {"low": {"a": {"type": "boundingbox", "vertices": [-1, -1, 1, -1, 1, 1, -1, 1]}},
                              "high": {"b": {"type": "boundingbox", "vertices": [-1, -1, 1, -1, 1, 1, -1, 1]}},
                              "image": {"i": {"width": 100, "height": 100}}}}})");
    Skeleton skeleton(data);
    // Puts slot order and draw order at odds, so that the expectations below can tell which of
    // them update() follows.
    std::swap(skeleton.drawOrder[0], skeleton.drawOrder[1]);
    skeleton.x = 10;
    // Has to run before bounds.update(), since the polygons are expected in world space: the
    // corners of "high" go from -1..1 to 9..11 in x and, with its bone at y = 1, to 0..2 in y.
    skeleton.updateWorldTransform();
    SkeletonBounds bounds;
    bounds.update(skeleton, true);
    // The region on "image" is 100 wide but is no bounding box, so it adds neither an entry nor
    // any extent.
    ASSERT_EQ(bounds.boundingBoxes.size(), 2u);
    const Attachment* low = skeleton.findSlot("low")->attachment;
    const Attachment* high = skeleton.findSlot("high")->attachment;
    EXPECT_EQ(bounds.boundingBoxes[0], low);
    EXPECT_EQ(bounds.polygons[1], (SkeletonBounds::Polygon{9, 0, 11, 0, 11, 2, 9, 2}));
    EXPECT_DOUBLE_EQ(bounds.minX, 9);
    EXPECT_DOUBLE_EQ(bounds.minY, -1);
    EXPECT_DOUBLE_EQ(bounds.maxY, 2);
    EXPECT_EQ(bounds.containsPoint(10, 0.5), low) << "overlap: the first slot in slot order";
    EXPECT_EQ(bounds.containsPoint(10, 1.5), high);
    EXPECT_EQ(bounds.containsPoint(0, 0), nullptr);
    // Ends at y = 1.5, so it crosses the top of "high" at y = 2 but stops short of the top of
    // "low" at y = 1.
    EXPECT_EQ(bounds.intersectsSegment(10, 5, 10, 1.5), high);
    EXPECT_EQ(bounds.intersectsSegment(0, 5, 0, -5), nullptr);
    EXPECT_EQ(bounds.getPolygon(static_cast<const BoundingBoxAttachment*>(high)), &bounds.polygons[1]);

    // Clears only the slot's reference; the skin still owns the attachment, so the pointer can be
    // used for the lookup below.
    skeleton.findSlot("high")->setAttachment(nullptr);
    bounds.update(skeleton, false);
    EXPECT_EQ(bounds.getPolygon(static_cast<const BoundingBoxAttachment*>(high)), nullptr);
    EXPECT_DOUBLE_EQ(bounds.maxY, 2) << "the box is left as it was when not asked for";

    skeleton.findSlot("low")->setAttachment(nullptr);
    bounds.update(skeleton, true);
    // With no boxes the extents are left inverted, minimum above maximum, and the width is
    // -9999999 - 9999999. A caller reading the size has to expect a negative value.
    EXPECT_DOUBLE_EQ(bounds.minX, 9999999);
    EXPECT_DOUBLE_EQ(bounds.maxY, -9999999);
    EXPECT_DOUBLE_EQ(bounds.getWidth(), -19999998);
}

}  // namespace
}  // namespace bonekit
