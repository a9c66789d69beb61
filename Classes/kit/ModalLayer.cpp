/*
 * Lays a translucent black sprite over the window and claims all touches, then lets two flags
 * decide what an ended touch does. With neither flag set the touch is simply absorbed. fade_in_out
 * is a separate way out that runs on actions instead of touches.
 */
#include "kit/ModalLayer.h"

#include <new>

#include "ActionInstant.h"
#include "ActionInterval.h"
#include "Director.h"
#include "EventDispatcher.h"
#include "EventListenerTouch.h"
#include "kit/ScreenKit.h"

ModalLayer* ModalLayer::create() {
    return eng::createWith(new (std::nothrow) ModalLayer(), &ModalLayer::init);
}

ModalLayer::~ModalLayer() = default;

bool ModalLayer::init() {
    if (!eng::LayerColor::initWithColor(eng::Color4B(0, 0, 0, 0))) {
        return false;
    }
    setIgnoreAnchorPointForPosition(false);
    setAnchorPoint(eng::Vec2(0.5f, 0.5f));
    setLocalZOrder(999);

    // The backdrop takes the size the layer has at this point; the setContentSize below does not
    // resize it.
    const eng::Size size = getContentSize();
    backdrop = eng::Sprite::create();
    backdrop->setTextureRect(eng::Rect(0, 0, size.width, size.height));
    backdrop->setColor(eng::Color3B(0, 0, 0));
    backdrop->setOpacity(100);
    backdrop->setPosition(eng::Vec2(size.width / 2, size.height / 2));
    addChild(backdrop);

    const eng::Size win = eng::Director::getInstance()->getWinSize();
    setContentSize(win);
    setPosition(eng::Vec2(win.width / 2, win.height / 2));

    ScreenKit::claimTouches(this, true, [this](eng::Touch*) { onTouchEnded(); });

    hideOnTouch = false;
    removeOnTouch = false;
    return true;
}

void ModalLayer::onTouchEnded() {
    // Hiding wins when both flags are set, and the remove callback is not called for it.
    if (hideOnTouch) {
        setVisible(false);
        return;
    }
    if (removeOnTouch) {
        // Copies first: the removal may destroy the layer.
        RemoveCallback callback = removeCallback;
        eng::Ref* target = removeTarget;
        removeFromParentAndCleanup(true);
        if (callback) {
            callback(target);
        }
    }
}

void ModalLayer::setBackgroundOpacity(int opacity) {
    if (backdrop) {
        backdrop->setOpacity(static_cast<uint8_t>(opacity & 0xFF));
    }
}

void ModalLayer::setRemoveCB(eng::Ref* target, const RemoveCallback& callback) {
    removeTarget = target;
    removeCallback = callback;
}

// Works on the backdrop alone, so children added to the layer do not fade with it. The final
// removal bypasses the remove callback.
void ModalLayer::fade_in_out() {
    if (!backdrop) {
        return;
    }
    // Starts from clear, otherwise the fade in would begin at the current opacity.
    backdrop->setOpacity(0);
    backdrop->runAction(eng::Sequence::create(
        eng::FadeIn::create(1.0f),
        eng::CallFuncN::create([this](eng::Node* node) {
            node->runAction(eng::Sequence::create(
                eng::FadeOut::create(1.0f),
                eng::CallFunc::create([this]() { removeFromParentAndCleanup(true); })));
        })));
}
