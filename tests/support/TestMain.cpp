#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    // Every test program runs on SDL's silent drivers, whatever the machine has and however the
    // program is started (scripts, a bare ctest, by hand): no window opens, no sound card is needed
    // and every run gives the same answer.
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
