#pragma once

// Snapshot checks of the library's display objects: the running engine's display list, rendered by
// the headless backend, against a stored snapshot (tolerance and updating in support/Snapshot.hpp).

#include <gtest/gtest.h>

#include <string>

#include "platform/Engine.hpp"
#include "platform/backend/HeadlessBackend.hpp"
#include "platform/graphics/Bitmap.hpp"
#include "support/Snapshot.hpp"

namespace qk::testing_support {

// Renders the running engine's display list and compares it with the stored snapshot `name`.png.
inline void expectSnapshot(const std::string& name) {
    auto& backend = dynamic_cast<HeadlessBackend&>(Engine::current().backend());
    const BitmapPtr actual = backend.renderToBitmap();
    ASSERT_TRUE(actual);
    qk::test::expectMatchesSnapshot(*actual, name);
}

}  // namespace qk::testing_support
