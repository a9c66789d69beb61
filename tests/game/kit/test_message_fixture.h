#pragma once
// A screen for message-window tests, on either screen height: the shared sheets and the portraits
// loaded, a save database with one player at house level 3, and a full-window layer below that
// counts the touches reaching it.
#include <gtest/gtest.h>

#include <string>

#include "ActionEase.h"
#include "ActionInterval.h"
#include "Director.h"
#include "EventDispatcher.h"
#include "EventListenerTouch.h"
#include "GameTestSupport.h"
#include "Harness.h"
#include "Label.h"
#include "Layer.h"
#include "kit/MessageLayer.h"
#include "Scene.h"
#include "Sprite.h"
#include "SpriteFrameCache.h"
#include "core/Util.h"

namespace message_test {

constexpr float kStandardFrame = 960.0f;   // 320 x 480 design
constexpr float kTallFrame = 1136.0f;      // 320 x 568 design
constexpr int kWindowZ = 10;

class MessageScreenTest : public ::testing::TestWithParam<float> {
protected:
    void SetUp() override {
        ASSERT_TRUE(eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("parts1.plist"));
        ASSERT_TRUE(eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("oyaji1.plist"));
        Util::create_user_tables();
        game_test::execSql(harness.writablePath() + "/app.db",
                           "INSERT INTO user_status (uno,uuid,name,level) VALUES(7,'device-1','阿明',3)");
        scene = eng::Scene::create();
        below = eng::Layer::create();
        scene->addChild(below, 0);
        auto* listener = eng::EventListenerTouchOneByOne::create();
        listener->onTouchBegan = [this](eng::Touch*, eng::Event*) { ++belowTouches; return true; };
        eng::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, below);
        harness.run(scene);
        win = eng::Director::getInstance()->getWinSize();
    }

    bool tall() const { return GetParam() > kStandardFrame; }

    // A window loaded with a tutorial step and dropped in the way the screens do it.
    MessageLayer* showStep(const std::string& key) {
        MessageLayer* layer = MessageLayer::create();
        EXPECT_NE(layer, nullptr);
        if (!layer) return nullptr;
        layer->setTutorial(key);
        layer->dropIn(scene, kWindowZ, win.width / 2, win.height);
        return layer;
    }

    // Whether the layer is still on the screen.
    bool onScreen(const MessageLayer* layer) const {
        for (eng::Node* child : scene->getChildren()) {
            if (child == layer) return true;
        }
        return false;
    }

    eng::Node* window(MessageLayer* layer) const { return layer->getChildByTag(MessageLayer::kTagWindow); }
    eng::Label* text(MessageLayer* layer) const {
        eng::Node* w = window(layer);
        return w ? dynamic_cast<eng::Label*>(w->getChildByTag(MessageLayer::kTagText)) : nullptr;
    }
    std::string shownLine(MessageLayer* layer) const { return testing_support::Harness::labelText(text(layer)); }
    eng::Node* arrow(MessageLayer* layer) const {
        eng::Node* w = window(layer);
        return w ? w->getChildByTag(MessageLayer::kTagArrow) : nullptr;
    }
    // A point on the window, and one outside it near the bottom of the screen.
    eng::Vec2 onWindow(MessageLayer* layer) const { return testing_support::Harness::centreOf(window(layer)); }
    eng::Vec2 belowWindow() const { return eng::Vec2(win.width / 2, 20); }

    testing_support::Harness harness{640, GetParam()};
    eng::Scene* scene = nullptr;
    eng::Layer* below = nullptr;
    int belowTouches = 0;
    eng::Size win;
};

} // namespace message_test
