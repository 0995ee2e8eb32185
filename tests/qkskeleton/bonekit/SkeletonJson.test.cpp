/*
 * Checks how skeleton JSON turns into linked data: bones, constraints, slots, skins, events and
 * animations. Most tests read one large fixture and follow a single part of it, looking up
 * timelines by type through a helper. Later ones use short inline texts for defaults and draw
 * order, and a table of broken files whose error messages must match word for word. The last ones
 * cover size limits, a loader that declines attachments and a file that cannot be read. Asserts on
 * counts and pointers come before the code that indexes or dereferences them.
 */
#include "qkskeleton/bonekit/SkeletonJson.hpp"

#include <gtest/gtest.h>

#include "BonekitTestSupport.hpp"

namespace bonekit {
namespace {

using testing_support::fixtureText;
using testing_support::readError;
using testing_support::readFixture;

// Finds the timeline of exactly type T, counting from zero, or null when there are too few. The
// pointer belongs to the animation and lasts only as long as the skeleton data that holds it.
template <class T>
const T* timelineOf(const Animation& animation, int occurrence = 0) {
    // dynamic_cast alone would also accept a class derived from T, so typeid demands the exact
    // type. The countdown runs only on a match: with occurrence 1 the first match lowers it to 0
    // and the second is returned.
    for (const auto& timeline : animation.timelines)
        if (const auto* typed = dynamic_cast<const T*>(timeline.get()); typed && typeid(*timeline) == typeid(T))
            if (occurrence-- == 0) return typed;
    return nullptr;
}

TEST(SkeletonJsonTest, ReadsTheHeaderBonesIkAndSlots) {
    auto data = readFixture("full.json");
    EXPECT_EQ(data->hash, "k3Yq");
    EXPECT_EQ(data->version, "2.1.27");
    EXPECT_DOUBLE_EQ(data->width, 100);
    EXPECT_DOUBLE_EQ(data->height, 200);
    EXPECT_EQ(data->skeleton["spine"], qk::Value("2.1.27"));

    ASSERT_EQ(data->bones.size(), 5u);
    const BoneData& hip = *data->bones[1];
    // Links between bones are raw pointers into the same data's list, so they are compared by
    // address.
    EXPECT_EQ(hip.parent, data->bones[0].get());
    EXPECT_EQ(hip.index, 1);
    EXPECT_DOUBLE_EQ(hip.x, 100);
    EXPECT_DOUBLE_EQ(hip.rotation, 30);
    EXPECT_DOUBLE_EQ(hip.scaleX, 2);
    EXPECT_TRUE(hip.flipX);
    EXPECT_FALSE(hip.flipY);
    EXPECT_FALSE(hip.inheritScale);
    EXPECT_FALSE(hip.inheritRotation);
    const BoneData& root = *data->bones[0];
    EXPECT_EQ(root.parent, nullptr);
    EXPECT_DOUBLE_EQ(root.scaleY, 1);
    EXPECT_TRUE(root.inheritScale && root.inheritRotation);

    ASSERT_EQ(data->ikConstraints.size(), 2u);
    const IkConstraintData& reach = *data->ikConstraints[0];
    ASSERT_EQ(reach.bones.size(), 2u);
    EXPECT_EQ(reach.bones[0]->name, "upper");
    EXPECT_EQ(reach.target->name, "target");
    EXPECT_EQ(reach.bendDirection, -1);
    EXPECT_DOUBLE_EQ(reach.mix, 0.5);
    EXPECT_EQ(data->ikConstraints[1]->bendDirection, 1);
    EXPECT_DOUBLE_EQ(data->ikConstraints[1]->mix, 1);

    ASSERT_EQ(data->slots.size(), 4u);
    const SlotData& body = *data->slots[0];
    EXPECT_DOUBLE_EQ(body.r, 1);
    EXPECT_DOUBLE_EQ(body.g, 0);
    // Colours are RRGGBBAA digits with each pair divided by 255, so an alpha of 80 is 128 / 255,
    // slightly more than one half.
    EXPECT_DOUBLE_EQ(body.a, 128 / 255.0);
    EXPECT_EQ(body.attachmentName, "torso");
    EXPECT_EQ(body.blendMode, BlendMode::Normal);
    EXPECT_EQ(data->slots[1]->blendMode, BlendMode::Additive);
    EXPECT_EQ(data->slots[2]->blendMode, BlendMode::Screen);
    EXPECT_EQ(data->slots[3]->blendMode, std::nullopt) << "an unknown blend word leaves the slot without a mode";
    EXPECT_DOUBLE_EQ(data->slots[1]->a, 1) << "no colour is white and opaque";
    EXPECT_EQ(data->slotNameIndices.at("cloth"), 2);
}

TEST(SkeletonJsonTest, ReadsSkinsAndEveryAttachmentKind) {
    auto data = readFixture("full.json");
    ASSERT_NE(data->defaultSkin, nullptr);
    // The default skin is reached only through defaultSkin, which is why skins holds one entry
    // here although two skins are read.
    EXPECT_EQ(data->findSkin("default"), nullptr);
    ASSERT_EQ(data->skins.size(), 1u);

    // Attachments are looked up by slot index and key. The cast gives null for another kind too,
    // so the assert after it checks both presence and type.
    const auto* torso = dynamic_cast<const RegionAttachment*>(data->defaultSkin->getAttachment(0, "torso"));
    ASSERT_NE(torso, nullptr);
    EXPECT_DOUBLE_EQ(torso->x, 4);
    EXPECT_DOUBLE_EQ(torso->rotation, 90);
    EXPECT_DOUBLE_EQ(torso->scaleX, 0.5);
    EXPECT_DOUBLE_EQ(torso->width, 200);
    EXPECT_DOUBLE_EQ(torso->r, 0);
    EXPECT_DOUBLE_EQ(torso->g, 1) << "hexadecimal digits in either case";
    EXPECT_EQ(torso->path, std::nullopt);
    // Corners of the 200 x 100 image at half x scale, turned by 90 degrees, moved by (4, -8).
    EXPECT_NEAR(torso->offset[0], 54, 1e-9);
    // The lower left corner is (-50, -50) once scaled, (50, -50) after the turn and (54, -58)
    // after the move. The order matters: moving before turning would swing the offset around as
    // well. The tolerance allows for a cosine of 90 degrees that is not exactly zero.
    EXPECT_NEAR(torso->offset[1], -58, 1e-9);

    const auto* cape = dynamic_cast<const MeshAttachment*>(data->defaultSkin->getAttachment(2, "cape"));
    ASSERT_NE(cape, nullptr);
    EXPECT_EQ(cape->vertices, (std::vector<double>{0, 0, 10, 0, 10, 10, 0, 10}));
    // Each three entries form a triangle of vertex numbers, not of positions in the flat
    // coordinate list: 3 means the pair at 6 and 7.
    EXPECT_EQ(cape->triangles, (std::vector<int>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(cape->regionUVs.size(), 8u);
    EXPECT_EQ(cape->uvs.size(), 8u);
    // Counted in coordinates: the four vertices of the outline give 8.
    EXPECT_EQ(cape->hullLength, 8);
    EXPECT_EQ(cape->edges.size(), 8u);
    EXPECT_DOUBLE_EQ(cape->width, 40);
    EXPECT_DOUBLE_EQ(cape->a, 128 / 255.0);
    EXPECT_EQ(cape->path, "cape");

    const auto* hand = dynamic_cast<const SkinnedMeshAttachment*>(data->defaultSkin->getAttachment(1, "hand"));
    ASSERT_NE(hand, nullptr);
    // A run per vertex, its bone count and then that many bone indices: 1 bone (3), 2 bones (2,
    // 3), 1 bone (4). That makes three vertices with four influences.
    EXPECT_EQ(hand->bones, (std::vector<int>{1, 3, 2, 2, 3, 1, 4}));
    // One triple of x, y and weight per influence, in the order of the bone indices above. The
    // second vertex owns the middle two triples, whose weights 0.5 and 0.5 add up to 1.
    EXPECT_EQ(hand->weights, (std::vector<double>{4, 0, 1, 0, 0, 0.5, 8, 0, 0.5, 0, 0, 1}));
    EXPECT_EQ(hand->vertexCount(), 3u);

    const auto* box = dynamic_cast<const BoundingBoxAttachment*>(data->defaultSkin->getAttachment(3, "box"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->vertices.size(), 8u);

    const Skin& red = *data->skins[0];
    EXPECT_EQ(red.name, "red");
    const Attachment* redTorso = red.getAttachment(0, "torso");
    ASSERT_NE(redTorso, nullptr);
    EXPECT_EQ(redTorso->name, "cards/red01") << "listed under its key, named by its \"name\"";
    EXPECT_NE(red.getAttachment(1, "fist"), nullptr);
    const auto* redCape = dynamic_cast<const MeshAttachment*>(red.getAttachment(2, "cape"));
    ASSERT_NE(redCape, nullptr);
    EXPECT_EQ(redCape->path, "capes/red");
    EXPECT_EQ(red.entries().size(), 3u) << "an attachment under a slot that no slot bears is left out";
}

TEST(SkeletonJsonTest, ReadsEventsAndEveryTimelineKind) {
    auto data = readFixture("full.json");
    ASSERT_EQ(data->events.size(), 2u);
    const EventData* step = data->findEvent("step");
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->intValue, 3);
    EXPECT_DOUBLE_EQ(step->floatValue, 0.5);
    EXPECT_EQ(step->stringValue, "left");
    EXPECT_EQ(data->findEvent("hit")->stringValue, std::nullopt);

    const Animation* walk = data->findAnimation("walk");
    ASSERT_NE(walk, nullptr);
    EXPECT_DOUBLE_EQ(walk->duration, 2);
    // One each of colour, attachment, rotate, translate, scale, flip x, flip y, draw order and
    // events, plus two for IK and two for deformation. The count catches a timeline that is
    // dropped or read twice without any lookup below noticing.
    ASSERT_EQ(walk->timelines.size(), 13u);

    const auto* color = timelineOf<ColorTimeline>(*walk);
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color->slotIndex, 0);
    EXPECT_EQ(color->getFrameCount(), 3);
    EXPECT_EQ(color->getCurveType(0), CurveTimeline::Linear);
    EXPECT_EQ(color->getCurveType(1), CurveTimeline::Stepped);

    const auto* attachment = timelineOf<AttachmentTimeline>(*walk);
    ASSERT_NE(attachment, nullptr);
    EXPECT_EQ(attachment->slotName, "body");
    EXPECT_EQ(attachment->attachmentNames[0], "torso");
    // An empty optional, not an empty string: the key names no attachment.
    EXPECT_EQ(attachment->attachmentNames[1], std::nullopt);

    const auto* rotate = timelineOf<RotateTimeline>(*walk);
    ASSERT_NE(rotate, nullptr);
    EXPECT_EQ(rotate->boneIndex, 1);
    // Pairs of time and angle. The angles are stored as they are, with -170 following 170 and not
    // turned into 190, so taking the short way round is not the reader's work.
    EXPECT_EQ(rotate->frames, (std::vector<double>{0, 170, 1, -170, 2, 0}));
    EXPECT_EQ(rotate->getCurveType(1), CurveTimeline::Bezier);

    const auto* translate = timelineOf<TranslateTimeline>(*walk);
    ASSERT_NE(translate, nullptr);
    // Triples of time, x and y.
    EXPECT_EQ(translate->frames, (std::vector<double>{0, 8, -4}));
    const auto* scale = timelineOf<ScaleTimeline>(*walk);
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(scale->frames, (std::vector<double>{0, 0, 2})) << "a scale key without x scales x by 0";

    const auto* flipX = timelineOf<FlipXTimeline>(*walk);
    ASSERT_NE(flipX, nullptr);
    // Pairs of time and flag, the flag kept as 1 or 0 so that it fits in the list of doubles.
    EXPECT_EQ(flipX->frames, (std::vector<double>{0, 1, 1, 0}));
    const auto* flipY = timelineOf<FlipYTimeline>(*walk);
    ASSERT_NE(flipY, nullptr);
    EXPECT_EQ(flipY->frames, (std::vector<double>{0.5, 1}));

    const auto* reach = timelineOf<IkConstraintTimeline>(*walk);
    ASSERT_NE(reach, nullptr);
    EXPECT_EQ(reach->ikConstraintIndex, 0);
    // Triples of time, mix and bend direction. The first key shows the defaults, the second sets
    // 0.25 and -1.
    EXPECT_EQ(reach->frames, (std::vector<double>{0, 1, 1, 1, 0.25, -1})) << "mix 1 and bend 1 by default";
    const auto* unknown = timelineOf<IkConstraintTimeline>(*walk, 1);
    ASSERT_NE(unknown, nullptr);
    // An unknown constraint name is let through with index -1, whereas an unknown bone or slot
    // ends the reading with an error. The index must be checked before it is used on the list of
    // constraints.
    EXPECT_EQ(unknown->ikConstraintIndex, -1);

    const auto* drawOrder = timelineOf<DrawOrderTimeline>(*walk);
    ASSERT_NE(drawOrder, nullptr);
    EXPECT_EQ(drawOrder->frames, (std::vector<double>{0.5, 1.5})) << "\"drawOrder\" wins over \"draworder\"";
    EXPECT_EQ(drawOrder->drawOrders[0], (std::vector<int>{0, 2, 1, 3}));
    // A key may carry no order at all. That differs from an empty list of offsets, which gives the
    // full setup order, as a later test shows.
    EXPECT_EQ(drawOrder->drawOrders[1], std::nullopt);

    const auto* events = timelineOf<EventTimeline>(*walk);
    ASSERT_NE(events, nullptr);
    ASSERT_EQ(events->getFrameCount(), 3);
    EXPECT_EQ(events->events[0]->intValue, 3) << "values come from the event data";
    // Each value falls back on its own: this key replaces the integer 3 by 7 and the string "left"
    // by "right", while the float stays at the 0.5 of the event data.
    EXPECT_EQ(events->events[1]->intValue, 7);
    EXPECT_EQ(events->events[1]->stringValue, "right");
    EXPECT_DOUBLE_EQ(events->events[1]->floatValue, 0.5);
    EXPECT_EQ(events->events[2]->data->name, "hit");

    const Animation* still = data->findAnimation("still");
    ASSERT_NE(still, nullptr);
    // An animation without timelines is accepted and simply lasts no time.
    EXPECT_TRUE(still->timelines.empty());
    EXPECT_DOUBLE_EQ(still->duration, 0);
}

// Deformations under the default skin load (the default skin is held apart from the named ones).
TEST(SkeletonJsonTest, ReadsDeformationsUnderTheDefaultSkinAndNamedSkins) {
    auto data = readFixture("full.json");
    const Animation* walk = data->findAnimation("walk");
    const auto* cape = timelineOf<FfdTimeline>(*walk, 0);
    const auto* hand = timelineOf<FfdTimeline>(*walk, 1);
    ASSERT_NE(cape, nullptr);
    ASSERT_NE(hand, nullptr);
    // The two timelines may come in either order, so they are told apart by slot index before
    // anything is compared.
    if (cape->slotIndex != 2) std::swap(cape, hand);
    EXPECT_EQ(cape->attachment, data->defaultSkin->getAttachment(2, "cape"));
    EXPECT_EQ(cape->frameVertices[0], (std::vector<double>{0, 0, 10, 0, 10, 10, 0, 10})) << "no vertices: the setup";
    // For a plain mesh the frames hold finished positions, setup plus offset: the second vertex
    // (10, 0) moved by (4, 4) becomes (14, 4).
    EXPECT_EQ(cape->frameVertices[1], (std::vector<double>{0, 0, 14, 4, 10, 10, 0, 10})) << "offsets on the setup";
    EXPECT_EQ(hand->slotIndex, 1);
    // For a skinned mesh the frames hold bare offsets with nothing of the setup added, two for
    // each of the four influences, hence 8 values. Code that applies a frame has to treat the two
    // kinds differently.
    EXPECT_EQ(hand->frameVertices[0], (std::vector<double>{0, 0, 1, 2, 0, 0, 0, 0}));
    EXPECT_EQ(hand->frameVertices[1], std::vector<double>(8, 0)) << "two values per weight, zeros without vertices";

    const Animation* wave = data->findAnimation("wave");
    const auto* red = timelineOf<FfdTimeline>(*wave);
    ASSERT_NE(red, nullptr);
    // The deformation is tied to the red skin's own cape, not to the one of the same key in the
    // default skin.
    EXPECT_EQ(red->attachment, data->skins[0]->getAttachment(2, "cape"));
    EXPECT_EQ(red->frameVertices[0], (std::vector<double>{1, 1, 2, 0, 0, 2}));
    const auto* drawOrder = timelineOf<DrawOrderTimeline>(*wave);
    ASSERT_NE(drawOrder, nullptr) << "\"draworder\" is read when \"drawOrder\" is absent";
    EXPECT_EQ(drawOrder->drawOrders[0], (std::vector<int>{3, 0, 1, 2}));
}

TEST(SkeletonJsonTest, ScaleAppliesToLengthsAndPositionsOnly) {
    // A quarter of the size: x goes from 100 to 25, while angles, scale factors and texture
    // coordinates stay as read.
    auto data = readFixture("full.json", 0.25);
    EXPECT_DOUBLE_EQ(data->bones[1]->x, 25);
    EXPECT_DOUBLE_EQ(data->bones[1]->length, 10);
    EXPECT_DOUBLE_EQ(data->bones[1]->rotation, 30);
    EXPECT_DOUBLE_EQ(data->bones[1]->scaleX, 2);
    EXPECT_DOUBLE_EQ(data->width, 100) << "the header's size is not scaled";
    const auto* torso = static_cast<const RegionAttachment*>(data->defaultSkin->getAttachment(0, "torso"));
    EXPECT_DOUBLE_EQ(torso->width, 50);
    EXPECT_DOUBLE_EQ(torso->x, 1);
    const auto* cape = static_cast<const MeshAttachment*>(data->defaultSkin->getAttachment(2, "cape"));
    EXPECT_DOUBLE_EQ(cape->vertices[2], 2.5);
    EXPECT_DOUBLE_EQ(cape->regionUVs[2], 1);
    const auto* hand = static_cast<const SkinnedMeshAttachment*>(data->defaultSkin->getAttachment(1, "hand"));
    // Within a triple only the position shrinks, 4 to 1 and 8 to 2. Scaling the weights as well
    // would leave the 0.5 pairs adding up to less than 1.
    EXPECT_EQ(hand->weights, (std::vector<double>{1, 0, 1, 0, 0, 0.5, 2, 0, 0.5, 0, 0, 1}));
    const Animation* walk = data->findAnimation("walk");
    // Translate and scale keys share the layout of time, x, y, yet only translations are lengths:
    // (8, -4) becomes (2, -1) and the scale key stays (0, 2).
    EXPECT_EQ(timelineOf<TranslateTimeline>(*walk)->frames, (std::vector<double>{0, 2, -1}));
    EXPECT_EQ(timelineOf<ScaleTimeline>(*walk)->frames, (std::vector<double>{0, 0, 2}));
    EXPECT_EQ(timelineOf<RotateTimeline>(*walk)->frames[1], 170);
}

TEST(SkeletonJsonTest, HeaderDefaults) {
    auto noHeader = SkeletonJson().readSkeletonData(R"({"bones": []})");
    EXPECT_EQ(noHeader->version, "0");
    EXPECT_EQ(noHeader->hash, "0");
    EXPECT_DOUBLE_EQ(noHeader->width, 0);
    EXPECT_TRUE(noHeader->skeleton.isNil());

    // A header that is there but lacks hash and version leaves them empty, while a text with no
    // header at all gives "0" for both. Missing sizes are 0 in either case.
    auto partial = SkeletonJson().readSkeletonData(R"({"skeleton": {"width": 3}, "bones": []})");
    EXPECT_EQ(partial->hash, std::nullopt);
    EXPECT_EQ(partial->version, std::nullopt);
    EXPECT_DOUBLE_EQ(partial->width, 3);
    EXPECT_DOUBLE_EQ(partial->height, 0);
}

// Offsets listed out of setup order give the same draw order as in setup order.
TEST(SkeletonJsonTest, DrawOrderOffsetsAreTakenInSetupOrder) {
    auto drawOrderOf = [](const char* offsets) {
        const std::string text = std::string(R"({"bones": [{"name": "root"}], "slots": [
            {"name": "s0", "bone": "root"}, {"name": "s1", "bone": "root"},
            {"name": "s2", "bone": "root"}, {"name": "s3", "bone": "root"}],
            "animations": {"a": {"drawOrder": [{"time": 0, "offsets": )") +
                                 offsets + "}]}}}";
        auto data = SkeletonJson().readSkeletonData(text);
        // The star opens the optional, not the timeline pointer. The order is returned by value
        // because the data, and the timeline in it, is gone when the lambda ends.
        return *timelineOf<DrawOrderTimeline>(*data->animations[0])->drawOrders[0];
    };
    struct Case {
        const char* label;
        const char* offsets;
        std::vector<int> drawOrder;
    };
    // Moved slots take their setup index plus the offset, and the others fill the gaps in setup
    // order. With s0 by 3 and s2 by -2, s0 lands at 3 and s2 at 0; s1 and s3 fill 1 and 2, giving
    // {2, 1, 3, 0}.
    for (const Case& c : {
             Case{"the second slot one later", R"([{"slot": "s1", "offset": 1}])", {0, 2, 1, 3}},
             Case{"ascending", R"([{"slot": "s0", "offset": 3}, {"slot": "s2", "offset": -2}])", {2, 1, 3, 0}},
             Case{"descending", R"([{"slot": "s2", "offset": -2}, {"slot": "s0", "offset": 3}])", {2, 1, 3, 0}},
             Case{"the last to the front", R"([{"slot": "s3", "offset": -3}])", {3, 0, 1, 2}},
             Case{"no offsets at all", R"([])", {0, 1, 2, 3}},
         }) {
        EXPECT_EQ(drawOrderOf(c.offsets), c.drawOrder) << c.label;
    }
}

// Messages are compared in full, so rewording one in the reader means changing it here too.
// Positions in them count from zero: triangles[2] is the third entry.
TEST(SkeletonJsonTest, RefusesMalformedFilesNamingWhatIsWrong) {
    struct Case {
        const char* file;
        std::string message;
    };
    // Two styles appear: a name that matches nothing is reported by itself, as in "Parent bone not
    // found: ghost", while a fault in the structure is reported with the path to the value. Most
    // of the files hold a single fault, named by the file. The triangle case also marks the limit:
    // with three vertices, 0 to 2 are valid and 3 is refused.
    const std::vector<Case> cases = {
        {"not-json", "Invalid JSON: {\"bones\": [\n"},
        {"empty", "Invalid JSON: "},
        {"no-bones", "Invalid skeleton file: \"bones\" is required"},
        {"parent-not-found", "Parent bone not found: ghost"},
        {"ik-bone-not-found", "IK bone not found: ghost"},
        {"ik-target-not-found", "Target bone not found: ghost"},
        {"ik-without-bones", "Invalid skeleton file: ik[0]: \"bones\" is required"},
        {"slot-bone-not-found", "Slot bone not found: ghost"},
        {"unknown-attachment-type", "Unknown attachment type: sprite (face)"},
        {"region-without-width", "Invalid skeleton file: skins.default.body.face: \"width\" is required"},
        {"region-without-height", "Invalid skeleton file: skins.default.body.face: \"height\" is required"},
        {"mesh-without-vertices", "Invalid skeleton file: skins.default.body.cape: \"vertices\" is required"},
        {"mesh-without-uvs", "Invalid skeleton file: skins.default.body.cape: \"uvs\" is required"},
        {"mesh-without-triangles", "Invalid skeleton file: skins.default.body.cape: \"triangles\" is required"},
        {"mesh-triangle-out-of-range",
         "Invalid skeleton file: skins.default.body.cape.triangles[2]: vertex 3 does not exist"},
        {"mesh-uvs-mismatch",
         "Invalid skeleton file: skins.default.body.cape.uvs: one u, v pair per vertex is expected (3 vertices)"},
        {"skinned-bone-out-of-range",
         "Invalid skeleton file: skins.default.body.cape.vertices[1]: bone 1 does not exist"},
        {"skinned-vertices-cut-short",
         "Invalid skeleton file: skins.default.body.cape.vertices[0]: a bone count that the list holds is expected, "
         "got 2"},
        {"bad-color",
         "Invalid skeleton file: slots[0].color: eight hexadecimal digits RRGGBBAA are expected, got \"ff00ff\""},
        {"number-as-text", "Invalid skeleton file: bones[0].x: a number is expected, got string"},
        {"slot-timeline-unknown", "Invalid frame type for a slot: tint (body)"},
        {"animation-bone-not-found", "Bone not found: ghost"},
        {"bone-timeline-unknown", "Invalid timeline type for a bone: shear (root)"},
        {"frame-without-time", "Invalid skeleton file: animations.run.bones.root.translate[0]: \"time\" is required"},
        {"rotate-without-angle", "Invalid skeleton file: animations.run.bones.root.rotate[0]: \"angle\" is required"},
        {"empty-frame-list",
         "Invalid skeleton file: animations.run.bones.root.rotate: a timeline needs at least one key frame"},
        {"bad-curve",
         "Invalid skeleton file: animations.run.bones.root.rotate[0].curve: \"stepped\" or four numbers are expected"},
        {"ffd-attachment-not-found", "FFD attachment not found: ghost"},
        {"ffd-skin-not-found", "FFD skin not found: ghost"},
        {"ffd-on-a-region", "FFD attachment is not a mesh: face"},
        {"ffd-vertices-out-of-range",
         "Invalid skeleton file: animations.run.ffd.default.body.cape[0]: the vertices run outside the 6 values of "
         "cape"},
        {"event-not-found", "Event not found: ghost"},
        {"draw-order-slot-not-found", "Slot not found: ghost"},
        {"draw-order-slot-twice", "Draw-order offsets name a slot twice: a"},
        {"draw-order-outside", "Draw-order offset moves a slot outside the draw order: b"},
        {"draw-order-place-taken", "Draw-order offset moves a slot onto a place already taken: b"},
    };
    // A mismatch does not stop the loop, so one run reports every case that fails, each under its
    // file name.
    for (const Case& c : cases)
        EXPECT_EQ(readError(fixtureText(std::string("refused/") + c.file + ".json")), c.message) << c.file;
}

TEST(SkeletonJsonTest, CountsBeyondTheBudgetsAreRefusedBeforeAnythingIsMade) {
    std::string bones = R"({"bones": [)";
    // The bound is inclusive on purpose: it writes kMaxBones + 1 bones, one more than is allowed.
    for (std::size_t i = 0; i <= SkeletonJson::kMaxBones; ++i)
        bones += (i ? ",{\"name\":\"b" : "{\"name\":\"b") + std::to_string(i) + "\"}";
    bones += "]}";
    EXPECT_EQ(readError(bones), "Invalid skeleton file: bones: more than 1000 entries");
    // Blank text is no valid JSON and would give an "Invalid JSON" message if it were parsed, so
    // the size message shows that the length is checked first.
    EXPECT_EQ(readError(std::string(SkeletonJson::kMaxTextBytes + 1, ' ')),
              "Invalid skeleton file: more than " + std::to_string(SkeletonJson::kMaxTextBytes) + " bytes");
}

// A loader that answers nothing for regions: the reader leaves them out of their skins.
TEST(SkeletonJsonTest, AttachmentsALoaderDeclinesAreLeftOut) {
    // Overrides the one method for regions and inherits the rest, so the other kinds are still
    // made.
    struct NoRegions : AttachmentLoader {
        std::unique_ptr<RegionAttachment> newRegionAttachment(const std::string&, const std::string&) override {
            return nullptr;
        }
    };
    SkeletonJson reader(std::make_shared<NoRegions>());
    auto data = reader.readSkeletonData(fixtureText("full.json"));
    // A null from the loader means "leave it out" and is no error; the cape in the same skin is
    // still read.
    EXPECT_EQ(data->defaultSkin->getAttachment(0, "torso"), nullptr);
    EXPECT_NE(data->defaultSkin->getAttachment(2, "cape"), nullptr);
}

// Gives these tests a suite name of their own while keeping the set-up of the shared fixture.
class SkeletonJsonFileTest : public testing_support::ResourceFilesTest {};

TEST_F(SkeletonJsonFileTest, AFileThatGivesNoTextIsRefused) {
    try {
        SkeletonJson().readSkeletonDataFile("assets/ScreenGame/missing.json");
        // Without this line a call that throws nothing would pass the test, since the message is
        // only checked in the handler.
        FAIL() << "no error";
    } catch (const qk::Error& e) {
        EXPECT_EQ(e.message(), "Skeleton file not found: assets/ScreenGame/missing.json");
    }
}

}  // namespace
}  // namespace bonekit
