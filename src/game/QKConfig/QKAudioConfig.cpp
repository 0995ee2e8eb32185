/*
 * Turns the kSounds list into global constants and two lookup tables in a single pass. Each sound
 * info is one shared table, stored by name in sounds and used as a key in the general group.
 */
#include "game/QKConfig/QKAudioConfig.hpp"

#include <string>

#include "qklibrary/QKGlobals.hpp"

namespace qk::game::QKAudioConfig {

Value load() {
    QKGlobals::set("kGeneralSoundGroup", Value(kGeneralSoundGroup));
    QKGlobals::set("kGameSoundGroup", Value(kGameSoundGroup));

    TablePtr sounds = Table::make();
    TablePtr general = Table::make();
    for (const SoundEntry& entry : kSounds) {
        QKGlobals::set(entry.constant, Value(entry.name));
        // `groups` of a sound info is documentation only: QKAudio reads the group sets below.
        TablePtr info = Table::make({
            {"file", Value(std::string(kSoundsFolder) + entry.file)},
            {"groups", Table::list({Value(kGeneralSoundGroup)})},
        });
        sounds->set(entry.name, info);
        // The key is the info table, not the sound's name, so a name must first be resolved
        // through sounds.
        general->set(info, true);
    }
    // The game group starts empty, as the loop puts all 16 sounds into the general one.
    TablePtr groups = Table::make({{kGeneralSoundGroup, general}, {kGameSoundGroup, Table::make()}});
    return Value(Table::make({{"sounds", sounds}, {"groups", groups}}));
}

}  // namespace qk::game::QKAudioConfig
