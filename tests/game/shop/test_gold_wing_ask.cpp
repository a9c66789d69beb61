// The gold-wing shortage popup: it drops in, takes every touch while it is there, its buy button pushes
// the purchase screen, either button lets it slide out and go, and the first tap disables both.
#include <string>

#include "NeighboursFixture.h"
#include "SpriteFrameCache.h"
#include "shop/BuyScene.h"
#include "shop/GoldWingAskLayer.h"

namespace {

class GoldWingAskTest : public NeighboursTest {
protected:
    void SetUp() override {
        NeighboursTest::SetUp();
        for (const char* sheet : {"parts4.plist", "parts5.plist"})
            ASSERT_TRUE(eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheet)) << sheet;
        eng::Scene* scene = makeScreen();
        // A button of the screen beneath, under the middle of the window.
        eng::Sprite* normal = Util::createFrameSprite("button2.png");
        beneath = eng::MenuItemSprite::create(normal, nullptr, [this](eng::Ref*) { ++beneathTaps; });
        eng::Menu* menu = eng::Menu::create({beneath});
        menu->setPosition(160, 40);
        host->addChild(menu);
        ask = GoldWingAskLayer::create();
        ask->setPosition(160, winHeight() / 2);
        // The second 18 is the tag by which askIsThere finds the popup.
        host->addChild(ask, 18, 18);
        harness.run(scene);
    }
    eng::Node* panel() { return ask->getChildByTag(GoldWingAskLayer::kTagPanel); }
    // Goes through the panel's menus for a button whose normal image shows the frame; null if
    // there is none.
    eng::MenuItem* button(const std::string& frame) {
        for (eng::Node* node : panel()->getChildren()) {
            auto* menu = dynamic_cast<eng::Menu*>(node);
            if (!menu) continue;
            for (eng::Node* child : menu->getChildren()) {
                auto* item = dynamic_cast<eng::MenuItemSprite*>(child);
                auto* image = item ? dynamic_cast<eng::Sprite*>(item->getNormalImage()) : nullptr;
                if (image && image->getResourceName() == frame) return item;
            }
        }
        return nullptr;
    }
    // Asks the host by tag and not through ask, which dangles once the popup has removed itself.
    bool askIsThere() { return host->getChildByTag(18) != nullptr; }

    GoldWingAskLayer* ask = nullptr;
    eng::MenuItemSprite* beneath = nullptr;
    int beneathTaps = 0;
};
INSTANTIATE_TEST_SUITE_P(BothHeights, GoldWingAskTest, ::testing::Values(960.0f, 1136.0f));

TEST_P(GoldWingAskTest, DropsInSaysWingsAreShortAndTakesEveryTouch) {
    EXPECT_EQ(Harness::allLabelTexts(panel()), (std::vector<std::string>{"不足", "要購買嗎？"}));
    // No time has passed yet, so the panel is still above the upper edge.
    EXPECT_GT(panel()->getPositionY(), winHeight());
    harness.advance(0.55);
    EXPECT_FLOAT_EQ(panel()->getPositionY(), winHeight() / 2);
    // The tap is taken, as the result shows, but by the popup: the counter beneath stays at 0.
    ASSERT_TRUE(harness.tapWhere(beneath));
    harness.step();
    EXPECT_EQ(beneathTaps, 0);
    EXPECT_TRUE(askIsThere());
}

TEST_P(GoldWingAskTest, CloseLetsItGoAndTheScreenBeneathActsAgain) {
    harness.advance(0.55);
    ASSERT_TRUE(harness.tap(button("button11.png")));
    harness.tap(button("button1.png"));   // the first tap disabled both
    // Still there after 0.45 seconds and gone after 0.55, so it leaves only when the slide has
    // ended. That no purchase screen is running shows that the tap on the buy button was ignored.
    harness.advance(0.45);
    EXPECT_TRUE(askIsThere());
    harness.advance(0.1);
    EXPECT_FALSE(askIsThere());
    EXPECT_EQ(runningLayer<BuyScene>(), nullptr);
    ASSERT_TRUE(harness.tapWhere(beneath));
    EXPECT_EQ(beneathTaps, 1);
}

TEST_P(GoldWingAskTest, BuyPushesThePurchaseScreenOnceAndTheScreenBeneathStays) {
    harness.advance(0.55);
    eng::Scene* under = harness.scene();
    ASSERT_TRUE(harness.tap(button("button1.png")));
    harness.tap(button("button1.png"));
    harness.step();
    EXPECT_NE(runningLayer<BuyScene>(), nullptr);
    // One pop leads straight back to the screen from before, so the second tap pushed no second
    // purchase screen.
    eng::Director::getInstance()->popScene();
    harness.advance(0.6);
    EXPECT_EQ(harness.scene(), under);
    EXPECT_FALSE(askIsThere());
    ASSERT_TRUE(harness.tapWhere(beneath));
    EXPECT_EQ(beneathTaps, 1);
}

TEST_P(GoldWingAskTest, DurationsAsText) {
    struct Case {
        int seconds;
        const char* text;
    };
    // 90061 is 25 x 3600 + 61, hence 25 hours, 1 minute and 1 second: hours run on past 24 and are
    // not padded, while minutes and seconds have two digits. Hours appear only from 3600 on, and
    // zero or less gives a bare 0.
    for (const Case& c : {Case{0, "0"}, Case{-5, "0"}, Case{59, "00分59秒"}, Case{61, "01分01秒"}, Case{3599, "59分59秒"},
                          Case{3600, "1時間00分00秒"}, Case{90061, "25時間01分01秒"}}) {
        EXPECT_EQ(GoldWingAskLayer::convertSecToHour(c.seconds), c.text) << c.seconds;
    }
}

} // namespace
