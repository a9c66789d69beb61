#pragma once
// The neighbour screens and the modal overlay that the start-up and menu screens lead to.
//
// The home screen, the story screen, the album, the item catalogue and the modal overlay are built
// by their own classes. While one of them is not part of the build yet, a plain stand-in keeps the
// menus usable: a neighbour screen becomes an empty scene (logged), the overlay a full-window layer
// that swallows every touch. Once the class is in the build its header is used instead.
#include "Director.h"
#include "Log.h"
#include "Scene.h"

#if __has_include("ModalLayer.h")
#include "ModalLayer.h"
#else
#include <functional>

#include "EventDispatcher.h"
#include "EventListenerTouch.h"
#include "Layer.h"
#include "Sprite.h"

class ModalLayer : public eng::LayerColor {
public:
    static ModalLayer* create() { return eng::createWith(new (std::nothrow) ModalLayer(), &ModalLayer::init); }
    bool init() override {
        if (!eng::LayerColor::initWithColor(eng::Color4B(0, 0, 0, 0))) return false;
        setIgnoreAnchorPointForPosition(false);
        setAnchorPoint(eng::Vec2(0.5f, 0.5f));
        setLocalZOrder(999);
        eng::Size size = eng::Director::getInstance()->getWinSize();
        _backdrop = eng::Sprite::create();
        _backdrop->setTextureRect(eng::Rect(0, 0, size.width, size.height));
        _backdrop->setColor(eng::Color3B::BLACK);
        _backdrop->setOpacity(100);
        _backdrop->setPosition(size.width / 2, size.height / 2);
        addChild(_backdrop);
        setContentSize(size);
        setPosition(size.width / 2, size.height / 2);
        auto* listener = eng::EventListenerTouchOneByOne::create();
        listener->setSwallowTouches(true);
        listener->onTouchBegan = [](eng::Touch*, eng::Event*) { return true; };
        listener->onTouchEnded = [this](eng::Touch*, eng::Event*) {
            if (_removeOnTouch) removeFromParentAndCleanup(true);
        };
        getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
        return true;
    }
    void setTouchRemove(bool remove) { _removeOnTouch = remove; }
    void setBackgroundOpacity(int opacity) { _backdrop->setOpacity(static_cast<uint8_t>(opacity)); }
    std::string getDescription() const override { return "ModalLayer"; }

private:
    eng::Sprite* _backdrop = nullptr;
    bool _removeOnTouch = false;
};
#endif

namespace app_links {

inline eng::Scene* missingScene(const char* name) {
    eng::log("%s is not part of this build: an empty scene stands in", name);
    return eng::Scene::create();
}

} // namespace app_links

#if __has_include("RoomScene.h")
#include "RoomScene.h"
namespace app_links { inline eng::Scene* roomScene() { return RoomScene::createScene(); } }
#else
namespace app_links { inline eng::Scene* roomScene() { return missingScene("RoomScene"); } }
#endif

#if __has_include("StoryScene.h")
#include "StoryScene.h"
namespace app_links { inline eng::Scene* storyScene() { return StoryScene::createScene(); } }
#else
namespace app_links { inline eng::Scene* storyScene() { return missingScene("StoryScene"); } }
#endif

#if __has_include("AlbumScene.h")
#include "AlbumScene.h"
namespace app_links { inline eng::Scene* albumScene() { return AlbumScene::createScene(); } }
#else
namespace app_links { inline eng::Scene* albumScene() { return missingScene("AlbumScene"); } }
#endif

#if __has_include("ItemScene.h")
#include "ItemScene.h"
namespace app_links { inline eng::Scene* itemScene() { return ItemScene::createScene(); } }
#else
namespace app_links { inline eng::Scene* itemScene() { return missingScene("ItemScene"); } }
#endif
