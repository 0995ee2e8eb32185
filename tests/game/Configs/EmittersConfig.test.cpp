/*
 * Loads the emitters module and checks that each firework colour has a descriptor table there, and
 * that the particle loader turns it into an emitter inside the group it was given, with a texture
 * named after the colour.
 */
#include "game/Configs/EmittersConfig.hpp"

#include <gtest/gtest.h>

#include "game/GameConfigTestSupport.hpp"
#include "platform/display/Display.hpp"
#include "qklibrary/QKParticleLoader.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk::game {
namespace {

using EmittersConfigTest = testing_support::GameConfigTest;

TEST_F(EmittersConfigTest, TheParticleLoaderMakesEachFireworkFromItsDescriptor) {
    const Value emitters = QKRequire::globalRequire(EmittersConfig::kModuleName);
    ASSERT_TRUE(emitters.isTable());
    auto group = display::newGroup();
    for (const char* colour : EmittersConfig::kColours) {
        const Value descriptor = emitters[colour];
        // An ASSERT leaves the whole test, so asTable below is not reached with a value that is
        // not a table, and the colours after a bad one are not tried.
        ASSERT_TRUE(descriptor.isTable()) << colour;
        auto emitter = QKParticleLoader::newEmitter(Value(group), descriptor.asTable());
        ASSERT_TRUE(emitter) << colour;
        EXPECT_EQ(emitter->parent(), group.get()) << colour;
        EXPECT_EQ(emitter->params().textureFileName, std::string("assets/Particles/") + colour + ".png");
    }
}

}  // namespace
}  // namespace qk::game
