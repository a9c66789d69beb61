// The main of the suites that run the game's screens: the screen table is filled as the application
// fills it at launch, so a screen opens the next one exactly as in the program.
#include <gtest/gtest.h>

#include "start/ScreenFactories.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ScreenFactories::install();
    return RUN_ALL_TESTS();
}
