// Screens: the table a screen opens another through: a registered factory builds the screen, an id
// nobody registered or a factory that fails gives null (logged), and a screen of the wrong kind is not
// handed out as another.
#include <gtest/gtest.h>

#include "Harness.h"
#include "Layer.h"
#include "Log.h"
#include "Scene.h"
#include "kit/Screens.h"
#include "start/ScreenFactories.h"

namespace {

// Ids of this test's own, far from the game's.
constexpr int kTestScene = 9001;
constexpr int kTestOverlay = 9002;
constexpr int kFailing = 9003;
constexpr int kUnknown = 9004;

class ScreensTest : public ::testing::Test {
protected:
    void SetUp() override {
        Screens::add(kTestScene, [] { return eng::Scene::create(); });
        Screens::add(kTestOverlay, [] { return eng::Layer::create(); });
        Screens::add(kFailing, [] { return nullptr; });
    }
    testing_support::Harness harness{640, 1136};
    eng::LogCapture logs;
};

TEST_F(ScreensTest, ARegisteredFactoryBuildsItsScreen) {
    eng::Scene* scene = Screens::createScene(kTestScene);
    ASSERT_NE(scene, nullptr);
    EXPECT_NE(Screens::createScene(kTestScene), scene);   // a new one each time
    EXPECT_NE(Screens::createAs<eng::Layer>(kTestOverlay), nullptr);
    EXPECT_FALSE(logs.contains("Screens:"));
}

TEST_F(ScreensTest, WhatCannotBeBuiltOrIsOfAnotherKindGivesNullAndIsLogged) {
    EXPECT_FALSE(Screens::has(kUnknown));
    EXPECT_EQ(Screens::create(kUnknown), nullptr);
    EXPECT_TRUE(logs.contains("no screen is registered for 9004"));
    EXPECT_EQ(Screens::create(kFailing), nullptr);
    EXPECT_TRUE(logs.contains("screen 9003 could not be built"));
    EXPECT_EQ(Screens::createScene(kTestOverlay), nullptr);   // an overlay is no scene
    EXPECT_TRUE(logs.contains("screen 9002 is not of the kind asked for"));
}

TEST_F(ScreensTest, StartUpRegistersEveryScreenTheGameAsksFor) {
    ScreenFactories::install();
    const int ids[] = {screen::kRoom,         screen::kKyaba,        screen::kCasino,       screen::kKeiba,
                       screen::kSlot,         screen::kKuji,         screen::kWork,         screen::kShop,
                       screen::kStatus,       screen::kTitle,        screen::kStory,        screen::kHensaiResult,
                       screen::kDebtRoulette, screen::kAlbum,        screen::kSlotChoice,   screen::kKujiHistory,
                       screen::kPrizeDraw,    screen::kKyabaFloor,   screen::kKyabaRanking, screen::kItemCatalogue,
                       screen::kGoldWingBuy,  screen::kOtherSettings, screen::kDailyScratchCard,
                       screen::kItemPicker,   screen::kGoldWingAsk};
    for (int id : ids) EXPECT_TRUE(Screens::has(id)) << id;
}

} // namespace
