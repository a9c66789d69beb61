/*
 * Runs one scratchable cell, in which touches only record where the eraser is and the per-frame
 * update does the erasing. A first move marks the cell as scratched and starts a swept box, and
 * later moves widen that box until it is large enough to count as fully scratched. The update
 * stamps the eraser into the cover at its latest position. setBackgroundImage must run once after
 * creation, since without its cover and brush there is nothing to erase. Disabling the cell ends
 * both touch handling and erasing.
 */
#include "lottery/ScratchLayer.h"

#include <algorithm>
#include <new>

#include "EventDispatcher.h"
#include "EventListenerTouch.h"
#include "Log.h"
#include "RenderTexture.h"
#include "Sprite.h"
#include "Touch.h"
#include "core/Util.h"
#include "lottery/KujiParts.h"

ScratchLayer* ScratchLayer::create() { return eng::createWith(new (std::nothrow) ScratchLayer(), &ScratchLayer::init); }

ScratchLayer::~ScratchLayer() {
    // Balances the retain in setBackgroundImage; the brush is null if that method never got as far
    // as making one.
    if (brush) brush->release();
}

bool ScratchLayer::init() {
    if (!initWithColor(eng::Color4B(0, 0, 255, 0))) return false;
    setIgnoreAnchorPointForPosition(false);
    setAnchorPoint(eng::Vec2(0.5f, 0.5f));
    scratched = atari = allScratched = touchDisabled = false;
    KujiParts::loadSheet();

    // The size comes from this frame whatever mark is set later, so cells match in size. Without
    // the frame there is no mark, and then touches are refused and setBackgroundImage does
    // nothing.
    if (eng::Sprite* mark = KujiParts::frame("scratch_mark2.png")) {
        setContentSize(mark->getContentSize());
        mark->setPosition(getContentSize().width / 2, getContentSize().height / 2);
        addChild(mark, 0, kTagMark);
    } else {
        setContentSize(eng::Size(60, 60));
    }

    listener = eng::EventListenerTouchOneByOne::create();
    // Touches must pass on to the card's layer below, which follows the same finger to count the
    // scratched cells.
    listener->setSwallowTouches(false);
    listener->onTouchBegan = [this](eng::Touch* touch, eng::Event*) { return onTouchBegan(touch); };
    listener->onTouchMoved = [this](eng::Touch* touch, eng::Event*) { onTouchMoved(touch); };
    listener->onTouchEnded = [](eng::Touch*, eng::Event*) {};
    listener->onTouchCancelled = [](eng::Touch*, eng::Event*) {};
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    return true;
}

void ScratchLayer::setBackgroundImage(const std::string& frameName) {
    auto* mark = getChildByTag<eng::Sprite>(kTagMark);
    if (!mark || cover) return;
    Util::replaceSpriteImageFromCache(mark, frameName);
    const eng::Size size = getContentSize();

    eng::Sprite* grey = eng::Sprite::create();
    grey->setTextureRect(eng::Rect(0, 0, size.width, size.height));
    grey->setColor(eng::Color3B(166, 166, 166));
    grey->setPosition(size.width / 2, size.height / 2);

    brush = eng::Sprite::create();
    brush->setTextureRect(eng::Rect(0, 0, kBrushSize, kBrushSize));
    brush->setColor(eng::Color3B(255, 0, 0));
    // The result is the old value times (1 - brush alpha), so the opaque brush brings alpha to 0
    // and its red is never seen.
    brush->setBlendFunc(eng::BlendFunc{eng::blend::ZERO, eng::blend::ONE_MINUS_SRC_ALPHA});
    // The brush gets no parent to hold it, so without this it would be freed while update still
    // draws with it.
    brush->retain();

    cover = eng::RenderTexture::create(static_cast<int>(size.width), static_cast<int>(size.height));
    if (!cover) {
        eng::log("scratch cell: the cover cannot be made");
        return;
    }
    cover->setPosition(mark->getPosition());
    // Erasing leaves the grey colour in the texture and clears only alpha. Colour must therefore
    // be multiplied by alpha when drawn, or the wiped parts would still add grey over the mark.
    cover->getSprite()->setBlendFunc(eng::BlendFunc::ALPHA_NON_PREMULTIPLIED);
    addChild(cover, 5);
    cover->beginWithClear(0, 0, 0, 1.0f);
    cover->renderNode(grey);
    cover->end();
    scheduleUpdate();
}

void ScratchLayer::changeBackgroundImage(const std::string& frameName) {
    if (auto* mark = getChildByTag<eng::Sprite>(kTagMark)) Util::replaceSpriteImageFromCache(mark, frameName);
}

void ScratchLayer::setDisableTouch() {
    if (listener) {
        getEventDispatcher()->removeEventListener(listener);
        listener = nullptr;
    }
    touchDisabled = true;
    eng::log(" %d is disabled", getTag());
}

eng::Rect ScratchLayer::getSweptBox() const { return eng::Rect(left, bottom, right - left, top - bottom); }

bool ScratchLayer::onTouchBegan(eng::Touch* touch) {
    if (touchDisabled) return false;
    Node* mark = getChildByTag(kTagMark);
    if (!mark) return false;
    const eng::Vec2 at = convertToNodeSpace(touch->getLocation());
    // A refused touch sends this cell no moves, so a finger that starts outside the mark and
    // slides in scratches nothing. A tap without a move does not scratch either.
    if (!mark->getBoundingBox().containsPoint(at)) return false;
    eng::log("touched => %d", getTag());
    if (brush) brush->setPosition(at);
    return true;
}

void ScratchLayer::onTouchMoved(eng::Touch* touch) {
    if (touchDisabled) return;
    const eng::Vec2 at = convertToNodeSpace(touch->getLocation());
    if (brush) brush->setPosition(at);
    const float half = kBrushSize / 2;
    // The first move starts the box afresh, because its zero defaults would otherwise stretch it
    // to the cell's corner.
    if (!scratched) {
        left = at.x - half;
        right = at.x + half;
        bottom = at.y - half;
        top = at.y + half;
    } else if (!allScratched) {
        left = std::min(left, at.x - half);
        right = std::max(right, at.x + half);
        bottom = std::min(bottom, at.y - half);
        top = std::max(top, at.y + half);
        const eng::Size size = getContentSize();
        // A cell of 60 by 60 needs a box of 72 by 72. The brush itself covers 30, so the finger
        // has to range over 42 points both across and up.
        const float wide = (right - left) / size.width;
        const float high = (top - bottom) / size.height;
        if (static_cast<double>(wide) >= 1.2 && static_cast<double>(high) >= 1.2) allScratched = true;
    }
    scratched = true;
}

void ScratchLayer::update(float) {
    if (touchDisabled || !scratched || !cover || !brush) return;
    // Opened without clearing, so holes from earlier frames stay.
    cover->begin();
    cover->setColorMask(false, false, false, true);
    cover->renderNode(brush);
    // Colour writing is switched back on before the cover is closed, so that the mask applies to
    // the brush alone.
    cover->setColorMask(true, true, true, true);
    cover->end();
}
