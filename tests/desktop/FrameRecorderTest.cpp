// The window's frame recorder: a frame that looks like the last one shown is told apart from one that
// differs in anything drawn (a move, a colour, a texture's pixels, a label's text, a clip), and a replayed
// frame draws what drawing directly draws.
#include "FrameRecorder.h"

#include <gtest/gtest.h>

#include <functional>

#include "Director.h"
#include "Harness.h"
#include "Image.h"
#include "Label.h"
#include "Layer.h"
#include "Scene.h"
#include "SoftwareRenderer.h"
#include "Sprite.h"
#include "Texture2D.h"

namespace {

class FrameRecorderTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::Image image;
        image.initWithSize(8, 8, 255, 0, 0, 255);
        texture = eng::Texture2D::createWithImage(image);
        auto* scene = eng::Scene::create();
        layer = eng::LayerColor::create(eng::Color4B(10, 20, 30, 255), 100, 100);
        scene->addChild(layer);
        sprite = eng::Sprite::createWithTexture(texture);
        sprite->setPosition(eng::Vec2(160, 240));
        scene->addChild(sprite);
        label = eng::Label::createWithSystemFont("12", "Helvetica", 20);
        label->setPosition(eng::Vec2(100, 400));
        scene->addChild(label);
        h.run(scene);
    }
    // Records the running scene as the window does; true when it differs from the last shown frame.
    bool recordDiffers() {
        eng::Director::getInstance()->drawFrame(recorder);
        return recorder.differsFromLastShown();
    }
    void show() { recorder.replay(shown); }

    testing_support::Harness h;
    desktop::FrameRecorder recorder;
    eng::SoftwareRenderer shown;
    eng::Texture2D* texture = nullptr;
    eng::LayerColor* layer = nullptr;
    eng::Sprite* sprite = nullptr;
    eng::Label* label = nullptr;
};

TEST_F(FrameRecorderTest, AStillFrameIsNotShownAgainAnyChangeIs) {
    EXPECT_TRUE(recordDiffers());   // nothing shown yet
    show();
    EXPECT_FALSE(recordDiffers());
    EXPECT_FALSE(recordDiffers());

    struct Change {
        const char* what;
        std::function<void()> apply;
    } changes[] = {
        {"move", [this] { sprite->setPosition(eng::Vec2(161, 240)); }},
        {"colour", [this] { layer->setColor(eng::Color3B(11, 20, 30)); }},
        {"opacity", [this] { sprite->setOpacity(200); }},
        {"pixels", [this] { texture->getMutableImage().setPixel(1, 1, 0, 255, 0, 255); }},
        {"text", [this] { label->setString("13"); }},
        {"hidden", [this] { sprite->setVisible(false); }},
    };
    for (const Change& c : changes) {
        c.apply();
        EXPECT_TRUE(recordDiffers()) << c.what;
        show();
        EXPECT_FALSE(recordDiffers()) << c.what;
    }
    recorder.forgetShown();   // the window was exposed
    EXPECT_TRUE(recordDiffers());
}

TEST_F(FrameRecorderTest, AReplayedFrameDrawsWhatDrawingDirectlyDraws) {
    eng::SoftwareRenderer direct;
    eng::Director::getInstance()->drawFrame(direct);
    eng::Director::getInstance()->drawFrame(recorder);
    show();
    ASSERT_EQ(direct.getImage().getData().size(), shown.getImage().getData().size());
    EXPECT_TRUE(direct.getImage().getData() == shown.getImage().getData());
}

} // namespace
