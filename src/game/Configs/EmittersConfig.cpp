/*
 * Builds one descriptor for each listed colour, and registers that builder as a module so the
 * table is made on loading.
 */
#include "game/Configs/EmittersConfig.hpp"

#include <string>

#include "qklibrary/QKRequire.hpp"

namespace qk::game::EmittersConfig {

// Each call makes new tables. "red", for instance, gets assets/Particles/red.json and the frame
// "red".
TablePtr make() {
    TablePtr emitters = Table::make();
    for (const char* colour : kColours) {
        emitters->set(colour, Table::make({
                                  {"filePath", Value(std::string(kParticlesFolder) + colour + ".json")},
                                  {"atlas", Table::make({{"image", kAtlasImage}, {"info", kAtlasInfo}})},
                                  {"frameNames", Table::list({colour})},
                              }));
    }
    return emitters;
}

void defineModule() {
    QKRequire::define(kModuleName, [](const std::string&) { return Value(make()); });
}

}  // namespace qk::game::EmittersConfig
