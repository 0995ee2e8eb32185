// The other shipped assets: every file the code names exists, the string tables hold every key
// the code shows, the card skeleton has what the card plays, and the sounds, emitter files, bitmap
// font, default remote configuration and build settings have the form their readers expect.

#include "resources/ResourceFiles.hpp"

#include <map>
#include <set>
#include <sstream>

namespace qk::resourcetest {
namespace {

// Paths are relative to resourceDir(). The list joins fixed names with two numbered or coloured
// families built below, and it is made afresh on each call. The game's sounds are kept apart in
// gameSounds(), because their folder is added by the tests that use them.
std::vector<std::string> namedFiles() {
    std::vector<std::string> files{
        "QKBuildSettings.json",
        "DefaultTagsData/GTMData.json",
        "DefaultTagsData/AdsUrl.json",
        "DefaultTagsData/GTMMoreGames.json",
        "localization/en/Strings.json",
        "qklibrary/localization/en/Strings.json",
        "assets/ScreenGame/card.json",
        "assets/ScreenGame/Cards-sheet.png",
        "assets/ScreenGame/Hud-sheet.png",
        "assets/ScreenGame/bt_notpressed.png",
        "assets/ScreenGame/bt_pressed.png",
        "assets/General/General-sheet.png",
        "assets/General/mask_life_bar.png",
        "assets/ScreenGameOver/GameOver-sheet.png",
        "assets/ScreenTutorial/Tutorial-sheet.png",
        "assets/Particles/Emitters-sheet.png",
        "qklibrary/QKAssets/QKClose_button.png",
        "qklibrary/QKAssets/Sounds/snd_generic_button.mp3",
        "qklibrary/QKAssets/Fonts/QKkomikatitle.fnt",
        "qklibrary/QKAssets/QKContentFeedback/QKContentFeedback-sheet.png",
        "qklibrary/QKAssets/QKContentLoading/QKContentLoading-sheet.png",
        "qklibrary/QKAssets/QKContentParentalGate/QKContentParentalGate-sheet.png",
        "qklibrary/QKAssets/QKContentParentalGate/QKContentParentalGateTiles-sheet.png",
        "qklibrary/QKAssets/QKContentRating/QKContentRating-sheet.png",
        "qklibrary/QKAssets/QKContentRating/QKContentRatingTiles-sheet.png",
        "qklibrary/QKAssets/QKContentYearPicker/QKContentYearPicker-sheet.png",
        "qklibrary/QKAssets/QKContentYearPicker/QKContentYearPickerTiles-sheet.png",
        "qklibrary/QKAssets/QKContentYearPicker/wheel_mask.png",
        "Default.png",
        "Default~iphone.png",
        "Default@2x~iphone.png",
        "Default-568h@2x.png",
        "Default~ipad.png",
        "Default@2x~ipad.png",
        "Default-Portrait~ipad.png",
        "Default-Portrait@2x~ipad.png",
        "Default-Landscape~ipad.png",
        "Default-Landscape@2x~ipad.png",
    };
    // The same five colours are spelled out again in the Emitters test, so a new emitter has to be
    // added in both places.
    for (const char* colour : {"blue", "green", "purple", "red", "yellow"}) {
        files.push_back(std::string("assets/Particles/") + colour + ".json");
    }
    // Gives table01.png to table09.png. The zero is part of the literal, so this form suits
    // one-digit numbers: n = 10 would ask for table010.png.
    for (int n = 1; n <= 9; ++n) {
        files.push_back("assets/Backgrounds/table0" + std::to_string(n) + ".png");
    }
    return files;
}

// Bare file names, to which callers add "assets/Sounds". The list is built on the first call and
// lives until the program ends, so the returned reference stays valid. Both the existence test and
// the MP3 test run over it, so a sound added here gets both checks.
const std::vector<std::string>& gameSounds() {
    static const std::vector<std::string> sounds{"snd_buttons_generic.mp3",
                                                 "snd_hud_dropdown_menu_tab.mp3",
                                                 "snd_ingame_pick_card.mp3",
                                                 "snd_ingame_drop_card.mp3",
                                                 "snd_ingame_turn_new_card_var_01.mp3",
                                                 "snd_ingame_turn_new_card_var_02.mp3",
                                                 "snd_ingame_turn_new_card_var_03.mp3",
                                                 "snd_ingame_use_hint_var_01.mp3",
                                                 "snd_ingame_use_hint_var_02.mp3",
                                                 "snd_ingame_use_hint_var_03.mp3",
                                                 "snd_ingame_no_hint_error.mp3",
                                                 "snd_startgame_distribute_cards.mp3",
                                                 "snd_endgame_auto_complete.mp3",
                                                 "snd_endgame_level_clear_fireworks.mp3",
                                                 "snd_endgame_level_clear.mp3",
                                                 "snd_ingame_undo_move.mp3"};
    return sounds;
}

TEST(NamedFiles, AllExist) {
    // EXPECT rather than ASSERT, so one run reports every missing file instead of stopping at the
    // first. A folder with the right name does not count as a file.
    for (const auto& file : namedFiles()) {
        EXPECT_TRUE(fs::is_regular_file(resourceDir() / file)) << "missing " << file;
    }
    for (const auto& sound : gameSounds()) {
        EXPECT_TRUE(fs::is_regular_file(resourceDir() / "assets/Sounds" / sound)) << "missing " << sound;
    }
}

// The sizes in the table are those of the file without a suffix, and the variants must be exact
// multiples. For bt_pressed, 60 x 35 requires 120 x 70 for "-ipad" and 240 x 140 for "-ipadhd".
TEST(NamedFiles, ImageFilesComeWithTheirResolutionVariants) {
    // Images shown from files at a given size: the platform picks "-ipad" and "-ipadhd" by scale.
    const std::vector<std::tuple<std::string, int, int>> images{{"assets/ScreenGame/bt_notpressed", 60, 35},
                                                                {"assets/ScreenGame/bt_pressed", 60, 35},
                                                                {"qklibrary/QKAssets/QKClose_button", 44, 44},
                                                                {"assets/Backgrounds/table01", 384, 576},
                                                                {"assets/Backgrounds/table09", 384, 576}};
    for (const auto& [stem, w, h] : images) {
        for (const auto& [suffix, factor] :
             std::vector<std::pair<std::string, int>>{{"", 1}, {"-ipad", 2}, {"-ipadhd", 4}}) {
            const auto size = pngSize(resourceDir() / (stem + suffix + ".png"));
            // An absent size ends the test here, because reading through an empty optional on the
            // next lines would be undefined.
            ASSERT_TRUE(size.has_value()) << stem << suffix;
            EXPECT_EQ(int(size->width), w * factor) << stem << suffix;
            EXPECT_EQ(int(size->height), h * factor) << stem << suffix;
        }
    }
}

// Sizes are width, then height. An "@2x" file with a plain counterpart in the table has twice its
// sides, such as 768 x 1024 and 1536 x 2048, and the landscape files swap the two sides. A launch
// image added here also belongs in namedFiles().
TEST(NamedFiles, LaunchImagesHaveTheirDeviceSizes) {
    const std::map<std::string, std::pair<int, int>> sizes{{"Default.png", {320, 480}},
                                                           {"Default~iphone.png", {320, 480}},
                                                           {"Default@2x~iphone.png", {640, 960}},
                                                           {"Default-568h@2x.png", {640, 1136}},
                                                           {"Default~ipad.png", {768, 1024}},
                                                           {"Default-Portrait~ipad.png", {768, 1024}},
                                                           {"Default@2x~ipad.png", {1536, 2048}},
                                                           {"Default-Portrait@2x~ipad.png", {1536, 2048}},
                                                           {"Default-Landscape~ipad.png", {1024, 768}},
                                                           {"Default-Landscape@2x~ipad.png", {2048, 1536}}};
    for (const auto& [file, wh] : sizes) {
        const auto size = pngSize(resourceDir() / file);
        ASSERT_TRUE(size.has_value()) << file;
        EXPECT_EQ(int(size->width), wh.first) << file;
        EXPECT_EQ(int(size->height), wh.second) << file;
    }
}

// Every key the code shows through the localisation service, by string table.
const std::vector<std::string> kAppKeys{"moves_text", "moves_cancel", "moves_ok"};
// Keys are matched exactly, so spaces and letter case count. "QKFeedback Vote" and "QKFeedback
// vote" would be two different keys.
const std::vector<std::string> kLibraryKeys{"QK Generic Confirm",
                                            "QK Generic Request Error Description",
                                            "QK Internet Error Title",
                                            "QK Internet Error Description",
                                            "QKBackKeyListenerExitTitle",
                                            "QKBackKeyListenerExitDescription",
                                            "QKBackKeyListenerConfirmExit",
                                            "QKBackKeyListenerCancelExit",
                                            "QKCloudSave Title",
                                            "QKCloudSave Restore Failure",
                                            "QKCloudSave Incompatible Save",
                                            "QKCloudSave Restart Request Description",
                                            "QKCloudSave Restart Request Confirm",
                                            "QKCloudSave Restart Request Reject",
                                            "QKCloudSave iCloud UnavailableReasons",
                                            "QKCloudSave GooglePlayGameServicesSavedGames UnavailableReasons",
                                            "QKContentParentalGate Title",
                                            "QKContentYearPicker Title",
                                            "QKContentYearPicker Subtitle",
                                            "QKContentYearPicker Confirm",
                                            "QKFB Store Default",
                                            "QKFB Store Amazon",
                                            "QKFB Store Microsoft",
                                            "QKFB Device Default",
                                            "QKFB Device Amazon",
                                            "QKFB Device Microsoft",
                                            "QKFeedback Default Title",
                                            "QKFeedback Star1 Label",
                                            "QKFeedback Star2 Label",
                                            "QKFeedback Star3 Label",
                                            "QKFeedback Star4 Label",
                                            "QKFeedback Star5 Label",
                                            "QKFeedback Vote",
                                            "QKFeedback Later",
                                            "QKFeedback Default Thanks Dialogue Title",
                                            "QKFeedback Default Thanks Dialogue Message",
                                            "QKFeedback Default Thanks Dialogue Confirm",
                                            "QKLegalLinks Privacy Policy",
                                            "QKLegalLinks Terms of Service",
                                            "QKLegalLinks and",
                                            "QKMoreGames Title"};

// Works in two passes: the first asks that each listed key has a real text, the second checks the
// form of every entry in the table, listed or not. It returns void because the ASSERT macros need
// that, and a failed ASSERT leaves this helper but not the test that called it.
void expectEnglishTexts(const fs::path& table, const std::vector<std::string>& keys) {
    const auto json = loadJson(table);
    ASSERT_TRUE(json.is_object()) << table;
    for (const auto& key : keys) {
        // Must come before at(), which throws for a missing key and would lose this message.
        ASSERT_TRUE(json.contains(key)) << table << " lacks " << key;
        const auto& text = json.at(key);
        ASSERT_TRUE(text.is_string()) << key;
        const auto s = text.get<std::string>();
        EXPECT_FALSE(s.empty()) << key;
        // A text equal to its own key is taken as a placeholder, so an English text may not be
        // worded exactly like its key.
        EXPECT_NE(s, key) << key << " is not translated";
    }
    for (const auto& [key, value] : json.items()) {
        // Dots split keys into groups and a lone "%" starts a format: neither belongs in these tables.
        EXPECT_EQ(key.find('.'), std::string::npos) << key;
        ASSERT_TRUE(value.is_string()) << key << ": string tables hold texts";
        const auto s = value.get<std::string>();
        // Visits each percent sign in turn. In "Hi %{name}" the sign at 3 is followed by a brace
        // and passes; in "50% off" the sign at 2 is followed by a space and fails. The size test
        // comes first, so a sign at the very end fails without looking past the text.
        for (size_t i = s.find('%'); i != std::string::npos; i = s.find('%', i + 1)) {
            EXPECT_TRUE(i + 1 < s.size() && s[i + 1] == '{') << key << ": a bare % in " << s;
        }
    }
}

// The tables are checked by separate calls, so a fatal failure in the first still lets the second
// be checked.
TEST(StringTables, EveryShownKeyHasAnEnglishText) {
    expectEnglishTexts(resourceDir() / "localization/en/Strings.json", kAppKeys);
    expectEnglishTexts(resourceDir() / "qklibrary/localization/en/Strings.json", kLibraryKeys);
}

TEST(StringTables, TheThanksMessageNamesTheApp) {
    const auto json = loadJson(resourceDir() / "qklibrary/localization/en/Strings.json");
    // The empty default turns a missing key into a failed expectation below instead of an
    // exception.
    const auto message = json.value("QKFeedback Default Thanks Dialogue Message", std::string());
    EXPECT_NE(message.find("%{appName}"), std::string::npos) << "the message is interpolated with appName";
}

// Card skeleton --------------------------------------------------------------------------------

const std::vector<std::string> kCardAnimations{
    "nomove",       "turn_face",  "set_face",   "turn_back", "set_back",       "fade_in",
    "fade_out",     "pickup",     "select",     "desselect", "disabled_start", "disabled_idle",
    "disabled_end", "hint_start", "hint_idle",  "hint_end",  "victory_a1",     "victory_a2",
    "victory_a3",   "victory_b1", "victory_b2", "victory_b3"};

// The order of the steps matters: bone names are collected first to check the slots, then slot
// names to check the skin, and both sets serve again for the animation timelines. Fields read with
// at() throw when absent, which also fails the test.
TEST(CardSkeleton, HasTheSlotsAttachmentsAndAnimationsTheCardUses) {
    const auto skel = loadJson(resourceDir() / "assets/ScreenGame/card.json");
    ASSERT_TRUE(skel.is_object());
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // "2.1.27" gives 0 and passes, while "3.2.1" gives npos.
    EXPECT_EQ(skel.at("skeleton").at("version").get<std::string>().rfind("2.1", 0), 0u);
    std::set<std::string> bones;
    for (const auto& bone : skel.at("bones")) {
        // The parent is looked up before the bone's own name is inserted, so a bone passes only if
        // its parent stood earlier in the list. A bone naming itself as parent fails too. A root
        // has no parent field and skips the check.
        if (bone.contains("parent")) {
            EXPECT_TRUE(bones.count(bone.at("parent").get<std::string>())) << "parent listed after its child";
        }
        bones.insert(bone.at("name").get<std::string>());
    }
    std::set<std::string> slots;
    for (const auto& slot : skel.at("slots")) {
        EXPECT_TRUE(bones.count(slot.at("bone").get<std::string>()));
        slots.insert(slot.at("name").get<std::string>());
    }
    // Fatal, since the card images below are looked up under these two names.
    ASSERT_TRUE(slots.count("face") && slots.count("back"));

    const auto& skin = skel.at("skins").at("default");
    // Asks for 52 face images, from "cards/clubs_1" to "cards/spades_13". The values are not
    // padded with a zero, unlike the numbers of the backs.
    for (const char* suit : {"clubs", "diamonds", "hearts", "spades"}) {
        for (int v = 1; v <= 13; ++v) {
            const auto key = std::string("cards/") + suit + "_" + std::to_string(v);
            EXPECT_TRUE(skin.at("face").contains(key)) << key;
        }
    }
    for (int n = 1; n <= 15; ++n) {
        // Numbers below ten are padded to two digits: 9 gives "cards/back09" and 10 gives
        // "cards/back10".
        const auto key = std::string("cards/back") + (n < 10 ? "0" : "") + std::to_string(n);
        EXPECT_TRUE(skin.at("back").contains(key)) << key;
    }
    // Each attachment's image resolves to a frame of a sheet in assets/ScreenGame: the part of
    // its name before "/" names the sheet (first letter upper-cased, then "-sheet").
    std::map<std::string, Descriptor> sheets;
    for (const auto& [slotName, attachments] : skin.items()) {
        EXPECT_TRUE(slots.count(slotName)) << slotName;
        for (const auto& [key, attachment] : attachments.items()) {
            // An attachment may name an image other than its key; without a "name" field the key
            // itself is the image name.
            const auto name = attachment.value("name", key);
            const auto slash = name.find('/');
            // Must hold before the name is split: with npos, slash + 1 would wrap to 0 and the
            // whole name would be taken for the frame.
            ASSERT_NE(slash, std::string::npos) << name;
            auto sheetName = name.substr(0, slash);
            // For "cards/hearts_1" the part "cards" becomes "Cards-sheet" and the frame looked up
            // below is "hearts_1". The cast is needed because toupper is undefined for negative
            // char values.
            sheetName[0] = char(std::toupper(static_cast<unsigned char>(sheetName[0])));
            sheetName += "-sheet";
            // Each sheet's descriptor is loaded once and kept, as many attachments share a sheet.
            if (!sheets.count(sheetName)) {
                sheets[sheetName] = loadDescriptor("assets/ScreenGame", sheetName, "");
            }
            EXPECT_TRUE(sheets[sheetName].frameIndex.contains(name.substr(slash + 1))) << key << " -> " << name;
            EXPECT_TRUE(attachment.contains("width") && attachment.contains("height")) << key;
        }
    }

    const auto& animations = skel.at("animations");
    // The names in the list are distinct, so equal counts together with the lookups below mean the
    // two sets are the same. An animation added to the skeleton fails here until it is listed as
    // well.
    EXPECT_EQ(animations.size(), kCardAnimations.size());
    for (const auto& name : kCardAnimations) {
        ASSERT_TRUE(animations.contains(name)) << name;
        const auto& a = animations.at(name);
        EXPECT_FALSE(a.empty()) << name;
        // value() returns a copy, which needs a name of its own so that it outlives the loop over
        // items(). The empty default lets an animation without slot timelines pass straight
        // through.
        const auto slotTimelines = a.value("slots", nlohmann::json::object());
        for (const auto& [slot, timelines] : slotTimelines.items()) {
            EXPECT_TRUE(slots.count(slot)) << name << " keys slot " << slot;
            EXPECT_FALSE(timelines.contains("attachment"))
                << name << ": keying attachments would replace a card's own images";
            for (const auto& [kind, frames] : timelines.items()) {
                // Colour is the one kind of slot timeline accepted, so a new kind fails here even
                // if it is otherwise well formed.
                EXPECT_EQ(kind, "color");
                ASSERT_FALSE(frames.empty());
                for (const auto& f : frames) {
                    EXPECT_TRUE(f.contains("time"));
                    EXPECT_EQ(f.at("color").get<std::string>().size(), 8u);
                }
            }
        }
        // A named copy with an empty default, for the same reasons as the slot timelines.
        const auto boneTimelines = a.value("bones", nlohmann::json::object());
        for (const auto& [bone, timelines] : boneTimelines.items()) {
            EXPECT_TRUE(bones.count(bone)) << name << " keys bone " << bone;
            for (const auto& [kind, frames] : timelines.items()) {
                EXPECT_TRUE(kind == "rotate" || kind == "translate" || kind == "scale") << kind;
                ASSERT_FALSE(frames.empty());
                // Restarts for each timeline, and lies below zero so that a first frame at time 0
                // passes. Times may repeat but not go back: 0, 0.2, 0.2 passes, while 0, 0.3, 0.2
                // fails at the last frame.
                double last = -1;
                for (const auto& f : frames) {
                    const double t = f.at("time").get<double>();
                    EXPECT_GE(t, last) << name;
                    last = t;
                    // The angle is asked of rotation frames alone; translate and scale frames are
                    // checked for their time and order.
                    if (kind == "rotate") {
                        EXPECT_TRUE(f.contains("angle"));
                    }
                }
            }
        }
    }
}

// Sounds, emitters, bitmap font, data ----------------------------------------------------------

bool looksLikeMp3(const fs::path& path) {
    const auto bytes = readText(path);
    // Besides turning away files too short to be a real sound, this guards the reads of the first
    // two bytes below, which an empty file would not have.
    if (bytes.size() < 1024) {
        return false;
    }
    // Where char is signed, a byte of 0xFF reads as -1 and would never equal 0xFF, hence the
    // casts.
    const auto b0 = static_cast<unsigned char>(bytes[0]);
    const auto b1 = static_cast<unsigned char>(bytes[1]);
    // Accepts either an ID3 tag or a bare MPEG frame, whose header opens with eleven set bits: the
    // whole first byte and the top three of the second. For the bytes FF FB, 0xFB & 0xE0 is 0xE0,
    // so the file passes.
    return bytes.compare(0, 3, "ID3") == 0 || (b0 == 0xFF && (b1 & 0xE0) == 0xE0);
}

TEST(Sounds, AreMp3Files) {
    for (const auto& sound : gameSounds()) {
        EXPECT_TRUE(looksLikeMp3(resourceDir() / "assets/Sounds" / sound)) << sound;
    }
    // The library's button sound lies outside the game's sound folder and is not in gameSounds(),
    // so it is checked by itself.
    EXPECT_TRUE(looksLikeMp3(resourceDir() / "qklibrary/QKAssets/Sounds/snd_generic_button.mp3"));
}

TEST(Emitters, ParameterFilesHaveWhatTheLoaderReads) {
    // A failed ASSERT inside the loop ends the whole test, so the colours after it are not checked
    // in that run.
    for (const char* colour : {"blue", "green", "purple", "red", "yellow"}) {
        const auto params = loadJson(resourceDir() / "assets/Particles" / (std::string(colour) + ".json"));
        ASSERT_TRUE(params.is_object()) << colour;
        EXPECT_TRUE(params.at("configName").is_string()) << colour;
        EXPECT_TRUE(params.at("duration").is_number()) << colour;
        EXPECT_TRUE(params.at("particleLifespan").is_number()) << colour;
        // The texture name is resolved against the folder of the parameter file, not against the
        // resource root.
        EXPECT_TRUE(
            fs::is_regular_file(resourceDir() / "assets/Particles" / params.at("textureFileName").get<std::string>()))
            << colour;
        for (const char* key : {"startColorRed", "startColorGreen", "startColorBlue", "startColorAlpha",
                                "finishColorRed", "finishColorGreen", "finishColorBlue", "finishColorAlpha"}) {
            ASSERT_TRUE(params.contains(key)) << colour << " " << key;
            const double v = params.at(key).get<double>();
            // Colour channels are fractions, both ends included. A channel written on a scale of 0
            // to 255, such as 128, fails.
            EXPECT_TRUE(v >= 0.0 && v <= 1.0) << colour << " " << key;
        }
    }
}

// key=value pairs of one line of an AngelCode text font.
std::map<std::string, std::string> fntPairs(const std::string& line) {
    std::map<std::string, std::string> pairs;
    // Starting at the first space skips the tag, so "char id=65 x=2" gives id and x but no "char".
    // A line without a space gives an empty map.
    size_t i = line.find(' ');
    while (i != std::string::npos && i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        const size_t eq = line.find('=', i);
        // Ends the loop when no pair is left, as after trailing spaces.
        if (eq == std::string::npos) break;
        const auto key = line.substr(i, eq - i);
        size_t end;
        std::string value;
        // Quoted values are read apart because they may contain spaces: face="My Font" must give
        // one pair, which a cut at the next space would break.
        if (eq + 1 < line.size() && line[eq + 1] == '"') {
            end = line.find('"', eq + 2);
            // The length leaves out both quotes. In id="ab" the equals sign is at 2 and the
            // closing quote at 6, so two characters are taken from position 4.
            value = line.substr(eq + 2, end - eq - 2);
            // Steps over the closing quote, so that the next key does not begin with it.
            ++end;
        } else {
            end = line.find(' ', eq + 1);
            // The last pair of a line has no space after it, so its value runs to the end, and the
            // npos carried into i then stops the loop.
            value = line.substr(eq + 1, end == std::string::npos ? std::string::npos : end - eq - 1);
        }
        pairs[key] = value;
        i = end;
    }
    return pairs;
}

// Reads the font line by line, collecting what each tag declares, and compares the parts
// afterwards: the declared count with the glyphs, the declared page size with the image, and each
// glyph's rectangle with that image.
TEST(BitmapFont, IsACompleteAngelCodeTextFont) {
    const auto folder = resourceDir() / "qklibrary/QKAssets/Fonts";
    std::istringstream in(readText(folder / "QKkomikatitle.fnt"));
    std::map<std::string, std::string> info;
    std::string page;
    std::set<int> chars;
    // A value no count can equal, so a font without a "chars" line fails the comparison below.
    int declared = -1;
    std::vector<std::array<int, 4>> rects;
    for (std::string line; std::getline(in, line);) {
        const auto tag = line.substr(0, line.find(' '));
        // Not const, since the lookups below use operator[]. A missing pair then reads as an empty
        // text, which std::stoi refuses with an exception, and that fails the test.
        auto pairs = fntPairs(line);
        if (tag == "info" || tag == "common") {
            // insert() keeps a key that is already there, so if both lines carry the same key, the
            // earlier line wins.
            info.insert(pairs.begin(), pairs.end());
        } else if (tag == "page") {
            // The font must have a single page, because one image is measured and all rectangles
            // are checked against it.
            EXPECT_EQ(pairs["id"], "0");
            page = pairs["file"];
        } else if (tag == "chars") {
            declared = std::stoi(pairs["count"]);
        } else if (tag == "char") {
            // A set, so a repeated id is counted once: 95 declared glyphs with one repeated leave
            // 94 here, and the count check fails.
            chars.insert(std::stoi(pairs["id"]));
            rects.push_back(
                {std::stoi(pairs["x"]), std::stoi(pairs["y"]), std::stoi(pairs["width"]), std::stoi(pairs["height"])});
        }
    }
    for (const char* key : {"base", "lineHeight", "size", "outline", "scaleW", "scaleH"}) {
        EXPECT_TRUE(info.count(key)) << key;
    }
    // Joining an empty name to the folder would give the folder itself, so a font without a page
    // stops here with a clear failure.
    ASSERT_FALSE(page.empty());
    const auto size = pngSize(folder / page);
    ASSERT_TRUE(size.has_value()) << page;
    // Compared as text, because the pairs are kept as they stand in the file.
    EXPECT_EQ(std::to_string(size->width), info["scaleW"]);
    EXPECT_EQ(std::to_string(size->height), info["scaleH"]);
    EXPECT_EQ(declared, int(chars.size()));
    // The characters go through a std::string, so the loop does not meet the terminating zero that
    // a plain literal would include.
    for (char c : std::string("0123456789+=-ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz !?.,'")) {
        EXPECT_TRUE(chars.count(static_cast<unsigned char>(c))) << "no glyph for " << c;
    }
    for (const auto& r : rects) {
        // A glyph may touch the right or bottom edge but not cross it: on a page 512 wide, x = 500
        // passes with a width of 12 and fails with 13.
        EXPECT_TRUE(r[0] >= 0 && r[1] >= 0 && r[0] + r[2] <= int(size->width) && r[1] + r[3] <= int(size->height));
    }
}

TEST(RemoteConfigurationDefaults, TypeTheValuesTheCodeReads) {
    const auto gtm = loadJson(resourceDir() / "DefaultTagsData/GTMData.json");
    // The JSON type itself is checked, so a number written in quotes fails.
    EXPECT_TRUE(gtm.at("MinimumVersionCode").is_number());
    EXPECT_TRUE(gtm.at("VersionBlockerPopupDoesntClose").is_boolean());
    const auto ads = loadJson(resourceDir() / "DefaultTagsData/AdsUrl.json");
    for (const char* store : {"ios", "android", "amazon"}) {
        EXPECT_TRUE(ads.at("adsURL").at(store).is_string()) << store;
    }
    // No field is asked for here: an empty object is accepted, but the file must parse to an
    // object.
    EXPECT_TRUE(loadJson(resourceDir() / "DefaultTagsData/GTMMoreGames.json").is_object());
}

TEST(BuildSettings, HaveEveryFieldWithItsType) {
    const auto settings = loadJson(resourceDir() / "QKBuildSettings.json");
    for (const char* key : {"appName", "buildName", "bundleId", "version", "firebaseProjectId", "parseEnvironment"}) {
        EXPECT_TRUE(settings.at(key).is_string()) << key;
    }
    // The version code may be written either way, unlike the fields above, which must be texts.
    EXPECT_TRUE(settings.at("versionCode").is_number() || settings.at("versionCode").is_string());
    ASSERT_TRUE(settings.at("usesFeatures").is_array());
    // The accepted feature names, compared exactly. A new feature in the settings fails until it
    // is added here, while an empty list passes.
    const std::set<std::string> known{"firebase", "push", "icloud", "googleplaygameservices_savedgames"};
    for (const auto& feature : settings.at("usesFeatures")) {
        EXPECT_TRUE(known.count(feature.get<std::string>())) << feature;
    }
}

}  // namespace
}  // namespace qk::resourcetest
