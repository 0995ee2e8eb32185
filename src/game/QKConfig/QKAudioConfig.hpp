#pragma once

// The game's sounds, the module "QKConfig.QKAudioConfig". Loading it defines the global sound-name
// constants (`kSFXButton1`, ...) and the group names (`kGeneralSoundGroup`, `kGameSoundGroup`), and
// answers {sounds, groups}: `sounds` maps a sound name to its sound info {file, groups}, `groups` maps
// a group name to a set keyed by sound infos. A sound is looked up by the value of its constant
// ("buttonSound1" for `kSFXButton1`), never by the constant's name.

#include <array>

#include "platform/Value.hpp"

namespace qk::game::QKAudioConfig {

inline constexpr const char* kModuleName = "QKAudioConfig";  // under `libConfigPath`
inline constexpr const char* kSoundsFolder = "assets/Sounds/";

inline constexpr const char* kGeneralSoundGroup = "generalSoundGroup";
inline constexpr const char* kGameSoundGroup = "gameSoundGroup";

inline constexpr const char* kSFXButton1 = "buttonSound1";
inline constexpr const char* kSFXRibbon = "kSFXRibbon";
inline constexpr const char* kSFXCardPick = "kSFXCardPick";
inline constexpr const char* kSFXCardDrop = "kSFXCardDrop";
inline constexpr const char* kSFXCardTurn1 = "kSFXCardTurn1";
inline constexpr const char* kSFXCardTurn2 = "kSFXCardTurn2";
inline constexpr const char* kSFXCardTurn3 = "kSFXCardTurn3";
inline constexpr const char* kSFXHint1 = "kSFXHint1";
inline constexpr const char* kSFXHint2 = "kSFXHint2";
inline constexpr const char* kSFXHint3 = "kSFXHint3";
inline constexpr const char* kSFXNoHint = "kSFXNoHint";
inline constexpr const char* kSFXGameStart = "kSFXGameStart";
inline constexpr const char* kSFXAutocomplete = "kSFXAutocomplete";
inline constexpr const char* kSFXFireworks = "kSFXFireworks";
inline constexpr const char* kSFXLevelClear = "kSFXLevelClear";
inline constexpr const char* kSFXUndo = "kSFXUndo";

struct SoundEntry {
    const char* constant;  // the global's name
    const char* name;      // its value, the key in `sounds`
    const char* file;      // under kSoundsFolder
};

inline constexpr std::array<SoundEntry, 16> kSounds{{
    {"kSFXButton1", kSFXButton1, "snd_buttons_generic.mp3"},
    {"kSFXRibbon", kSFXRibbon, "snd_hud_dropdown_menu_tab.mp3"},
    {"kSFXCardPick", kSFXCardPick, "snd_ingame_pick_card.mp3"},
    {"kSFXCardDrop", kSFXCardDrop, "snd_ingame_drop_card.mp3"},
    {"kSFXCardTurn1", kSFXCardTurn1, "snd_ingame_turn_new_card_var_01.mp3"},
    {"kSFXCardTurn2", kSFXCardTurn2, "snd_ingame_turn_new_card_var_02.mp3"},
    {"kSFXCardTurn3", kSFXCardTurn3, "snd_ingame_turn_new_card_var_03.mp3"},
    {"kSFXHint1", kSFXHint1, "snd_ingame_use_hint_var_01.mp3"},
    {"kSFXHint2", kSFXHint2, "snd_ingame_use_hint_var_02.mp3"},
    {"kSFXHint3", kSFXHint3, "snd_ingame_use_hint_var_03.mp3"},
    {"kSFXNoHint", kSFXNoHint, "snd_ingame_no_hint_error.mp3"},
    {"kSFXGameStart", kSFXGameStart, "snd_startgame_distribute_cards.mp3"},
    {"kSFXAutocomplete", kSFXAutocomplete, "snd_endgame_auto_complete.mp3"},
    {"kSFXFireworks", kSFXFireworks, "snd_endgame_level_clear_fireworks.mp3"},
    {"kSFXLevelClear", kSFXLevelClear, "snd_endgame_level_clear.mp3"},
    {"kSFXUndo", kSFXUndo, "snd_ingame_undo_move.mp3"},
}};

// Defines the global constants and answers a fresh {sounds, groups}.
Value load();

}  // namespace qk::game::QKAudioConfig
