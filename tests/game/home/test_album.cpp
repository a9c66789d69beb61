// The album's tutorial window: dropped in from above the screen to its middle, like every host's.
#include "NeighboursFixture.h"

namespace {

class AlbumTest : public NeighboursTest {
protected:
    MessageLayer* tutorialWindow(AlbumScene* album) {
        for (eng::Node* child : album->getChildren()) {
            if (auto* window = dynamic_cast<MessageLayer*>(child)) return window;
        }
        return nullptr;
    }
};
INSTANTIATE_TEST_SUITE_P(BothHeights, AlbumTest, ::testing::Values(960.0f, 1136.0f));

TEST_P(AlbumTest, TutorialWindowDropsFromAboveTheScreenToItsMiddle) {
    harness.run(AlbumScene::createScene());
    auto* album = runningLayer<AlbumScene>();
    ASSERT_NE(album, nullptr);
    harness.advance(0.12);
    MessageLayer* window = tutorialWindow(album);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getLocalZOrder(), AlbumScene::kZTutorial);
    const eng::Size visible = eng::Director::getInstance()->getVisibleSize();
    const eng::Size size = window->getContentSize();
    ASSERT_GT(size.height, 0);
    EXPECT_FLOAT_EQ(window->getPositionX(), visible.width / 2);
    EXPECT_GE(window->getPositionY() - size.height / 2, visible.height);   // starts wholly above the screen

    harness.advance(0.6);
    EXPECT_NEAR(window->getPositionY(), visible.height / 2, 0.01);
    const eng::Rect box = window->getBoundingBox();
    EXPECT_GE(box.getMinX(), 0);
    EXPECT_LE(box.getMaxX(), visible.width);
    EXPECT_GE(box.getMinY(), 0);
    EXPECT_LE(box.getMaxY(), visible.height);

    // Its lines can be tapped through, then the album's return button works again.
    for (int i = 0; i < 4 && tutorialWindow(album); ++i) {
        harness.advance(0.8);
        harness.tap(eng::Vec2(visible.width / 2, visible.height / 2));
    }
    harness.advance(0.6);
    EXPECT_EQ(tutorialWindow(album), nullptr);
}

} // namespace
