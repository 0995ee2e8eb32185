// The sprite-sheet descriptors shipped under resources/: the card sheet and the library's content
// sheets against their fixed frame tables, and the other sheets against the frames the code names.

#include "resources/ResourceFiles.hpp"

#include <algorithm>
#include <map>
#include <set>

namespace qk::resourcetest {
namespace {

// Holds each descriptor to expectations written once in base units and multiplied by 1, 2 or 4 for
// the three file suffixes. The tables come from small builder functions, and the tests walk them
// by position, which works because loadDescriptor returns the frames in index order and fails the
// test when names are out of byte order. Sheets with a full table are compared field by field,
// while the others need just their listed names plus agreement between resolutions. The order of
// this array matters too: its positions also select the entry in CardFrameKind::sources.
const std::array<std::pair<std::string, int>, 3> kResolutions{{{"", 1}, {"-ipad", 2}, {"-ipadhd", 4}}};

// Builds the expected index of the card sheet: 9 fixed names plus 4 suits of 13 values, 61 in all.
// The position of a name in the result plus one is its expected frame number, so adding or
// renaming a frame can shift the numbers of the frames after it.
std::vector<std::string> cardFrameNames() {
    std::vector<std::string> names{"back01",
                                   "highlight_tip",
                                   "shadow",
                                   "slot_deck",
                                   "slot_foundation",
                                   "slot_freecell",
                                   "slot_freecell_off",
                                   "slot_freecell_poket",
                                   "slot_tableau"};
    for (const char* suit : {"clubs", "diamonds", "hearts", "spades"}) {
        for (int v = 1; v <= 13; ++v) {
            names.push_back(std::string(suit) + "_" + std::to_string(v));
        }
    }
    // Byte order is not numeric order: clubs_1 is followed by clubs_10 to clubs_13 and then
    // clubs_2, so spades_9 and not spades_13 comes last. Without the sort the names would stand in
    // the order they were added and not match the descriptor.
    std::sort(names.begin(), names.end());  // byte order
    return names;
}

// Expected size and trim of a group of card-sheet frames that share one shape. Rect and trim are
// in base units and get multiplied by the factor, but the source sizes are listed for each
// resolution because they do not scale exactly: the highlight is 56 wide at base and 225, not 224,
// at "-ipadhd".
struct CardFrameKind {
    Rect rect;                                  // width and height; x and y unused
    std::array<int, 2> trim;                    // base trim offset
    std::array<std::array<int, 2>, 3> sources;  // base, "-ipad", "-ipadhd"
};

// Picks the shape by name, from the most special to the general. A name that matches no case gets
// the shape of a card face, so this function does not detect unknown names; the test's comparison
// with cardFrameNames does.
CardFrameKind cardKind(const std::string& name) {
    if (name == "highlight_tip") return {{0, 0, 58, 76}, {0, 0}, {{{56, 75}, {113, 151}, {225, 301}}}};
    if (name == "shadow") return {{0, 0, 50, 70}, {0, 0}, {{{49, 68}, {99, 137}, {197, 273}}}};
    // Has to come before the "slot_" prefix test, which would match this name as well and give it
    // the 42 x 60 slot shape. Its trim offset of 40 plus the frame height of 34 makes up the base
    // source height of 74.
    if (name == "slot_freecell_poket") return {{0, 0, 58, 34}, {0, 40}, {{{58, 74}, {116, 149}, {231, 297}}}};
    // rfind with start position 0 can match at the very beginning only, so this is a prefix test.
    if (name.rfind("slot_", 0) == 0) return {{0, 0, 42, 60}, {0, 0}, {{{41, 60}, {83, 120}, {165, 239}}}};
    return {{0, 0, 44, 60}, {0, 0}, {{{43, 60}, {86, 120}, {172, 240}}}};  // faces and back01
}

TEST(CardSheet, MatchesTheFrameTableAtEveryResolution) {
    const auto names = cardFrameNames();
    ASSERT_EQ(names.size(), 61u);
    // Base positions of six frames, checked exactly at each resolution; clubs_1 at y 150 must
    // stand at y 600 in "-ipadhd". The other frames may move within the sheet as long as they stay
    // inside it, do not overlap, and scale alike.
    const std::map<std::string, std::pair<int, int>> fixed{
        {"highlight_tip", {0, 0}},         {"back01", {60, 0}},         {"shadow", {0, 78}}, {"clubs_1", {0, 150}},
        {"slot_freecell_poket", {0, 336}}, {"slot_tableau", {414, 310}}};
    const auto base = loadDescriptor("assets/ScreenGame", "Cards-sheet", "");
    for (size_t r = 0; r < kResolutions.size(); ++r) {
        const auto& [suffix, factor] = kResolutions[r];
        SCOPED_TRACE("Cards-sheet" + suffix);
        const auto d = loadDescriptor("assets/ScreenGame", "Cards-sheet", suffix);
        // Stops the test before the loop below indexes d.frames by the positions of names. A
        // descriptor that could not be read comes back empty and ends here as well.
        ASSERT_EQ(d.frames.size(), 61u);
        EXPECT_EQ(d.contentWidth, 500 * factor);
        EXPECT_EQ(d.contentHeight, 370 * factor);
        for (size_t i = 0; i < names.size(); ++i) {
            const auto& f = d.frames[i];
            EXPECT_EQ(f.name, names[i]);
            // Frame numbers start at 1, so the default 0 for a missing name can never equal the
            // expected number.
            EXPECT_EQ(d.frameIndex.value(names[i], 0), int(i) + 1);
            const auto kind = cardKind(f.name);
            EXPECT_EQ(f.rect.width, kind.rect.width * factor) << f.name;
            EXPECT_EQ(f.rect.height, kind.rect.height * factor) << f.name;
            // Must be an ASSERT, since the lines after it dereference the optional.
            ASSERT_TRUE(f.source.has_value()) << f.name << " carries no trim fields";
            EXPECT_EQ((*f.source)[0], kind.trim[0] * factor) << f.name;
            EXPECT_EQ((*f.source)[1], kind.trim[1] * factor) << f.name;
            // Source sizes are taken for this resolution as they stand, without the factor.
            // expectScaledCopies compares the trim offsets but not these sizes, so this is where a
            // wrong one shows.
            EXPECT_EQ((*f.source)[2], kind.sources[r][0]) << f.name;
            EXPECT_EQ((*f.source)[3], kind.sources[r][1]) << f.name;
            if (auto it = fixed.find(f.name); it != fixed.end()) {
                EXPECT_EQ(f.rect.x, it->second.first * factor) << f.name;
                EXPECT_EQ(f.rect.y, it->second.second * factor) << f.name;
            }
        }
        expectFramesFitTheirImage("assets/ScreenGame", "Cards-sheet", suffix, d);
        // At factor 1 the descriptor would be compared with itself, so the check starts with
        // "-ipad".
        if (factor > 1) {
            expectScaledCopies(base, d, factor, "Cards-sheet" + suffix);
        }
    }
}

// Spot checks with literal numbers, independent of the builders above. The tableau slot is 42 x 60
// at base, hence 168 x 240 at "-ipadhd", while its source size is the slightly smaller 165 x 239.
TEST(CardSheet, AnswersTheDocumentedLookups) {
    const auto base = loadDescriptor("assets/ScreenGame", "Cards-sheet", "");
    EXPECT_EQ(base.frameIndex.value("back01", 0), 1);
    EXPECT_EQ(base.frameIndex.value("spades_9", 0), 61);
    EXPECT_FALSE(base.frameIndex.contains("back02")) << "the card sheet holds a single back";
    const auto hd = loadDescriptor("assets/ScreenGame", "Cards-sheet", "-ipadhd");
    const auto* tableau = findFrame(hd, "slot_tableau");
    ASSERT_NE(tableau, nullptr);
    EXPECT_EQ(tableau->rect.width, 168);
    EXPECT_EQ(tableau->rect.height, 240);
    EXPECT_EQ((*tableau->source)[2], 165);
    EXPECT_EQ((*tableau->source)[3], 239);
}

// One row of the library tables, with content size and rectangles in base units. The frames must
// be listed in byte order of their names, because their position here is compared with the frame
// number.
struct LibrarySheet {
    std::string folder;
    std::string name;
    int width, height;
    std::vector<std::pair<std::string, Rect>> frames;  // in index order
};

// A folder may appear more than once, as the parental gate's does with its picture sheet and its
// tile sheet. When a rectangle changes, the content size has to keep enclosing it: ratingstar_on
// starts at x 404 and is 40 wide, which reaches exactly the width of 444.
std::vector<LibrarySheet> librarySheets() {
    return {
        {"QKContentFeedback",
         "QKContentFeedback-sheet",
         444,
         184,
         {{"box_rating", {0, 0, 314, 184}},
          {"bt_qorviklong_notpressed", {316, 0, 110, 38}},
          {"bt_qorviklong_pressed", {316, 40, 110, 38}},
          {"bt_qorvikshort_notpressed", {316, 80, 86, 38}},
          {"bt_qorvikshort_pressed", {316, 120, 86, 38}},
          {"ratingstar_off", {404, 80, 40, 40}},
          {"ratingstar_on", {404, 122, 40, 40}}}},
        {"QKContentLoading",
         "QKContentLoading-sheet",
         86,
         110,
         {{"loading1", {0, 0, 86, 26}},
          {"loading2", {0, 28, 86, 26}},
          {"loading3", {0, 56, 86, 26}},
          {"loading4", {0, 84, 86, 26}}}},
        {"QKContentParentalGate",
         "QKContentParentalGate-sheet",
         62,
         254,
         {{"bt_closesimple_notpressed", {2, 174, 36, 38}},
          {"bt_closesimple_pressed", {2, 214, 36, 38}},
          {"bt_number_notpressed", {2, 94, 38, 38}},
          {"bt_number_pressed", {2, 134, 38, 38}},
          {"calculatorback", {42, 94, 16, 20}},
          {"holder_result", {2, 60, 46, 32}},
          {"qorvikpop_logo", {2, 2, 58, 56}}}},
        {"QKContentParentalGate",
         "QKContentParentalGateTiles-sheet",
         190,
         64,
         {{"box_qorvik_left", {154, 4, 32, 30}},
          {"box_qorvik_top", {118, 4, 30, 32}},
          {"box_qorvik_topleft", {80, 4, 32, 32}},
          {"boxheaderbig_center", {4, 4, 32, 56}},
          {"boxheaderbig_left", {42, 4, 32, 56}}}},
        {"QKContentRating",
         "QKContentRatingTiles-sheet",
         100,
         118,
         {{"box_qorviksimple_center", {54, 2, 44, 114}}, {"box_qorviksimple_left", {2, 2, 46, 114}}}},
        {"QKContentYearPicker",
         "QKContentYearPicker-sheet",
         374,
         124,
         {{"bt_miniarrow_notpressed", {202, 82, 26, 24}},
          {"bt_miniarrow_pressed", {230, 82, 26, 24}},
          {"bt_qorviklong_notpressed", {202, 2, 110, 38}},
          {"bt_qorviklong_pressed", {202, 42, 110, 38}},
          {"qorvikpop_logo", {314, 2, 58, 56}},
          {"wheel_base", {2, 2, 98, 120}},
          {"wheel_top", {102, 2, 98, 120}}}},
    };
}

// Requires exactly the listed frames, so an extra frame in a descriptor fails just as a missing
// one does. Each resolution is compared with the table directly, which makes a separate comparison
// between the scaled copies needless.
TEST(LibrarySheets, MatchTheirFrameTablesAtEveryResolution) {
    for (const auto& sheet : librarySheets()) {
        const std::string folder = "qklibrary/QKAssets/" + sheet.folder;
        for (const auto& [suffix, factor] : kResolutions) {
            SCOPED_TRACE(sheet.name + suffix);
            const auto d = loadDescriptor(folder, sheet.name, suffix);
            ASSERT_EQ(d.frames.size(), sheet.frames.size());
            EXPECT_EQ(d.contentWidth, sheet.width * factor);
            EXPECT_EQ(d.contentHeight, sheet.height * factor);
            for (size_t i = 0; i < sheet.frames.size(); ++i) {
                const auto& [name, rect] = sheet.frames[i];
                const auto& f = d.frames[i];
                EXPECT_EQ(f.name, name);
                EXPECT_EQ(d.frameIndex.value(name, 0), int(i) + 1);
                EXPECT_EQ(f.rect.x, rect.x * factor) << name;
                EXPECT_EQ(f.rect.y, rect.y * factor) << name;
                EXPECT_EQ(f.rect.width, rect.width * factor) << name;
                EXPECT_EQ(f.rect.height, rect.height * factor) << name;
                // Without trim fields the rectangle is the whole picture; a sheet exported with
                // trimming would fail here even if its rectangles matched.
                EXPECT_FALSE(f.source.has_value()) << name << ": these sheets are not trimmed";
            }
            expectFramesFitTheirImage(folder, sheet.name, suffix, d);
        }
    }
}

// The "-ipadhd" numbers are four times the base table: content 374 x 124 becomes 1496 x 496, and
// wheel_top at 102, 2 with size 98 x 120 becomes 408, 8 with size 392 x 480.
TEST(LibrarySheets, AnswerTheDocumentedLookups) {
    const auto feedback = loadDescriptor("qklibrary/QKAssets/QKContentFeedback", "QKContentFeedback-sheet", "");
    EXPECT_EQ(feedback.frameIndex.value("box_rating", 0), 1);
    EXPECT_EQ(feedback.frameIndex.value("ratingstar_on", 0), 7);
    const auto loading = loadDescriptor("qklibrary/QKAssets/QKContentLoading", "QKContentLoading-sheet", "");
    EXPECT_FALSE(loading.frameIndex.contains("loading5"));
    const auto picker =
        loadDescriptor("qklibrary/QKAssets/QKContentYearPicker", "QKContentYearPicker-sheet", "-ipadhd");
    EXPECT_EQ(picker.contentWidth, 1496);
    EXPECT_EQ(picker.contentHeight, 496);
    const auto* top = findFrame(picker, "wheel_top");
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->rect.x, 408);
    EXPECT_EQ(top->rect.y, 8);
    EXPECT_EQ(top->rect.width, 392);
    EXPECT_EQ(top->rect.height, 480);
}

// A looser expectation than LibrarySheet: names without rectangles, in any order, since they are
// looked up in the frame index and not by position.
struct NamedSheet {
    std::string folder;
    std::string name;
    std::vector<std::string> frames;  // frames the code draws by name; the sheet may hold more
};

// Lists the required names, with the numbered ones generated by loops. A frame left out here is
// not reported when it disappears from all resolutions of its sheet.
std::vector<NamedSheet> namedSheets() {
    std::vector<std::string> general{"bg",
                                     "box_border_top",
                                     "box_border_right",
                                     "box_border_bottom",
                                     "box_border_left",
                                     "box_corner_topleft",
                                     "box_corner_topright",
                                     "box_corner_botright",
                                     "box_corner_botleft",
                                     "bt_style1_notpressed",
                                     "bt_style1_pressed",
                                     "bt_style2_notpressed",
                                     "bt_style2_pressed",
                                     "bt_close_notpressed",
                                     "bt_close_pressed",
                                     "bt_login_notpressed",
                                     "bt_login_pressed",
                                     "bt_toggle_left",
                                     "bt_toggle_right",
                                     "bt_cardback_selected",
                                     "bt_table_selected",
                                     "divider",
                                     "bt_cardback_notpressed",
                                     "bt_cardback_pressed",
                                     "bt_table_notpressed",
                                     "bt_table_pressed"};
    for (int n = 1; n <= 9; ++n) {
        general.push_back("icon_table0" + std::to_string(n));
    }
    std::vector<std::string> backs;
    for (int n = 1; n <= 15; ++n) {
        // Pads to two digits: 9 gives back09 and 10 gives back10.
        backs.push_back((n < 10 ? "back0" : "back") + std::to_string(n));
    }
    // A sheet with an empty name list is still worth its row: it must load, hold at least one
    // frame, fit its image and scale correctly.
    return {
        {"assets/General", "General-sheet", general},
        {"assets/ScreenGameOver",
         "GameOver-sheet",
         {"title_youwin", "title_nomoremoves", "holder_best", "holder_newbest"}},
        {"assets/ScreenGame",
         "Hud-sheet",
         {"ribbon", "bt_new_notpressed", "bt_new_pressed", "bt_options_notpressed", "bt_options_pressed",
          "bt_tutorial_notpressed", "bt_tutorial_pressed", "bt_moregames_notpressed", "bt_moregames_pressed",
          "bt_dropdown_open", "bt_dropdown_close"}},
        {"assets/ScreenTutorial", "Tutorial-sheet", {"tutorial_1", "tutorial_2", "tutorial_3"}},
        {"assets/Particles", "Emitters-sheet", {"blue", "green", "purple", "red", "yellow"}},
        {"assets/ScreenGame", "CardBacks-sheet", backs},
        {"qklibrary/QKAssets/QKContentYearPicker",
         "QKContentYearPickerTiles-sheet",
         {"box_qorvik_left", "box_qorvik_top", "box_qorvik_topleft", "boxheaderbig_center", "boxheaderbig_left"}},
        {"qklibrary/QKAssets/QKContentRating", "QKContentRating-sheet", {}},
    };
}

TEST(NamedSheets, HoldEveryNamedFrameAtEveryResolution) {
    for (const auto& sheet : namedSheets()) {
        const auto base = loadDescriptor(sheet.folder, sheet.name, "");
        // Catches a descriptor without frames, which the name loop would miss for a sheet that
        // lists no names.
        EXPECT_FALSE(base.frames.empty()) << sheet.name;
        // Looking in the base descriptor is enough, because expectScaledCopies below requires the
        // other two to have an identical frame index.
        for (const auto& frame : sheet.frames) {
            EXPECT_TRUE(base.frameIndex.contains(frame)) << sheet.name << " lacks " << frame;
        }
        for (const auto& [suffix, factor] : kResolutions) {
            SCOPED_TRACE(sheet.name + suffix);
            const auto d = loadDescriptor(sheet.folder, sheet.name, suffix);
            expectFramesFitTheirImage(sheet.folder, sheet.name, suffix, d);
            if (factor > 1) {
                expectScaledCopies(base, d, factor, sheet.name + suffix);
            }
        }
    }
}

// The backs from their own sheet must be interchangeable with the card sheet's back01, so frame
// size and all four trim values have to agree. At "-ipad" that is a frame of 88 x 120 with a
// source of 86 x 120. The count is exact here, whereas the name check above tolerates extra
// frames.
TEST(NamedSheets, CardBacksHaveTheSizeOfTheCardSheetsBack) {
    const auto cards = loadDescriptor("assets/ScreenGame", "Cards-sheet", "-ipad");
    const auto backs = loadDescriptor("assets/ScreenGame", "CardBacks-sheet", "-ipad");
    const auto* back01 = findFrame(cards, "back01");
    ASSERT_NE(back01, nullptr);
    ASSERT_EQ(backs.frames.size(), 15u);
    for (const auto& f : backs.frames) {
        EXPECT_EQ(f.rect.width, back01->rect.width) << f.name;
        EXPECT_EQ(f.rect.height, back01->rect.height) << f.name;
        ASSERT_TRUE(f.source.has_value()) << f.name;
        EXPECT_EQ(*f.source, *back01->source) << f.name;
    }
}

// Compares names and sizes pairwise by position, but not x and y, so the two sheets may arrange
// their tiles differently. The gate's values are themselves pinned by librarySheets, which ties
// the picker's tiles to that table.
TEST(NamedSheets, TileSheetsOfTheYearPickerAndTheGateAgree) {
    // The year picker draws its box by the gate's five tile names and roles.
    const auto gate =
        loadDescriptor("qklibrary/QKAssets/QKContentParentalGate", "QKContentParentalGateTiles-sheet", "");
    const auto picker = loadDescriptor("qklibrary/QKAssets/QKContentYearPicker", "QKContentYearPickerTiles-sheet", "");
    // Equal counts are needed before the loop uses the gate's positions to index the picker's
    // frames.
    ASSERT_EQ(gate.frames.size(), picker.frames.size());
    for (size_t i = 0; i < gate.frames.size(); ++i) {
        EXPECT_EQ(picker.frames[i].name, gate.frames[i].name);
        EXPECT_EQ(picker.frames[i].rect.width, gate.frames[i].rect.width);
        EXPECT_EQ(picker.frames[i].rect.height, gate.frames[i].rect.height);
    }
}

}  // namespace
}  // namespace qk::resourcetest
