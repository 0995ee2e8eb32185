/*
 * Checks the game's sound tables against the audio library and the sound files in the resources.
 * The module holds "sounds", keyed by the value of a global constant, and "groups", in which a
 * sound's own info table is the key. Loading a group is what makes its sounds count as loaded in
 * QKAudio.
 */
#include "game/QKConfig/QKAudioConfig.hpp"

#include <gtest/gtest.h>

#include "game/GameConfigTestSupport.hpp"
#include "qklibrary/QKAudio.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk::game {
namespace {

using QKAudioConfigTest = testing_support::GameConfigTest;

Value audioConfig() { return QKRequire::globalRequire("QKConfig.QKAudioConfig"); }

TEST_F(QKAudioConfigTest, QKAudioLoadsEverySoundOfTheGeneralGroupFromTheResources) {
    const Value config = audioConfig();
    ASSERT_TRUE(config["sounds"].isTable());
    const Value general = config["groups"][QKGlobals::get("kGeneralSoundGroup")];
    ASSERT_TRUE(general.isTable());

    QKAudio::loadSoundGroup(general);
    int sounds = 0;
    config["sounds"].asTable()->forEach([&](const Value& name, const Value& info) {
        ++sounds;
        EXPECT_TRUE(QKAudio::soundIsLoaded(info)) << name.toString() << " " << info["file"].toString();
        // Looked up by the info table, not by the sound's name.
        EXPECT_TRUE(general[info].truthy()) << name.toString() << " is not in the general group";
        // True lets forEach() go on to the next entry.
        return true;
    });
    // Without the count, an empty sounds table would pass the loop with nothing checked.
    EXPECT_EQ(sounds, 16);
    EXPECT_EQ(config["groups"][QKGlobals::get("kGameSoundGroup")].asTable()->size(), 0u);
}

TEST_F(QKAudioConfigTest, ASoundIsFoundByTheValueOfItsConstantNotByItsName) {
    const Value sounds = audioConfig()["sounds"];
    EXPECT_TRUE(sounds["kSFXButton1"].isNil());
    const Value button = sounds[QKGlobals::get("kSFXButton1")];
    ASSERT_TRUE(button.isTable());
    EXPECT_EQ(button["file"], Value("assets/Sounds/snd_buttons_generic.mp3"));
    for (const auto& entry : QKAudioConfig::kSounds)
        EXPECT_TRUE(sounds[QKGlobals::get(entry.constant)].isTable()) << entry.constant;
}

TEST_F(QKAudioConfigTest, TheLevelClearSoundPlays) {
    const Value sounds = audioConfig()["sounds"];
    // No group is loaded in this test body, and playSound() still has to answer a value.
    EXPECT_TRUE(QKAudio::playSound(sounds[QKGlobals::get("kSFXLevelClear")]).has_value());
}

}  // namespace
}  // namespace qk::game
