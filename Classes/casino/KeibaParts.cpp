/*
 * Supplies the horse-race screens with labels, buttons, popups and the arithmetic that keeps texts
 * apart, all in static calls without shared state. popup relies on coverScreen to lay its dimmed
 * layer over the visible screen, and the layout helpers measure bounding boxes, so a node's scale
 * and anchor are already accounted for.
 */
#include "casino/KeibaParts.h"

#include <cstdio>

#include "ActionEase.h"
#include "ActionInterval.h"
#include "Director.h"
#include "Label.h"
#include "Log.h"
#include "Scale9Sprite.h"
#include "Sprite.h"
#include "core/Util.h"
#include "kit/ModalLayer.h"
#include "kit/ScreenKit.h"

eng::Label* KeibaParts::label(const std::string& text, float size, const eng::Color4B& colour) {
    return ScreenKit::label(text, size, colour, kFont);
}

eng::MenuItemSprite* KeibaParts::button(const std::string& frame, const eng::MenuCallback& callback) {
    return Util::createFrameButton(frame, callback);
}

void KeibaParts::removeTagged(eng::Node* parent, int tag) {
    if (eng::Node* child = parent ? parent->getChildByTag(tag) : nullptr) child->removeFromParentAndCleanup(true);
}

std::string KeibaParts::oddsText(float rate) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f倍", rate);
    return text;
}

bool KeibaParts::crowds(const eng::Node* upper, const eng::Node* lower, float gap) {
    if (!upper || !lower) return false;
    // Overlapping boxes give a negative distance and count as crowded too. A bottom edge at 100
    // over a top edge at 99 leaves 1, which is under the default gap of 2.
    const float upperBottom = upper->getBoundingBox().getMinY();
    const float lowerTop = lower->getBoundingBox().getMaxY();
    return upperBottom - lowerTop < gap;
}

void KeibaParts::spreadBetween(float top, float bottom, const std::vector<eng::Node*>& nodes) {
    float used = 0;
    for (const eng::Node* node : nodes) used += node->getBoundingBox().size.height;
    // There is one gap more than there are nodes, for the space above the first and below the
    // last. Two nodes 20 high between 100 and 0 get gaps of (100 - 40) / 3 = 20 and fill 80 to 60
    // and 40 to 20.
    const float gap = (top - bottom - used) / static_cast<float>(nodes.size() + 1);
    float y = top;
    for (eng::Node* node : nodes) {
        const eng::Rect box = node->getBoundingBox();
        y -= gap;
        // The node is shifted by the distance its top edge has to travel, so its anchor need not
        // be known.
        node->setPositionY(node->getPositionY() + (y - box.getMaxY()));
        y -= box.size.height;
    }
}

float KeibaParts::screenMiddleY(const eng::Node* node) {
    eng::Director* director = eng::Director::getInstance();
    const eng::Vec2 middle = director->getVisibleOrigin() + eng::Vec2(0, director->getVisibleSize().height / 2);
    return node ? node->convertToNodeSpace(middle).y : middle.y;
}

void KeibaParts::coverScreen(eng::Node* layer) {
    eng::Node* parent = layer ? layer->getParent() : nullptr;
    if (!parent) return;
    eng::Director* director = eng::Director::getInstance();
    const eng::Size visible = director->getVisibleSize();
    const eng::Vec2 middle = director->getVisibleOrigin() + eng::Vec2(visible.width / 2, visible.height / 2);
    layer->setPosition(parent->convertToNodeSpace(middle));
}

eng::Scale9Sprite* KeibaParts::popup(eng::Node* parent, int z, int tag, float widthFactor, float heightFactor, bool drop) {
    if (!parent) return nullptr;
    // The panel is made before the layer is added, so a missing picture leaves no empty dimmed
    // layer over the parent.
    eng::Scale9Sprite* panel = eng::Scale9Sprite::createWithSpriteFrameName("popup.png");
    if (!panel) return nullptr;
    ModalLayer* layer = ModalLayer::create();
    parent->addChild(layer, z, tag);
    // This has to follow addChild, since coverScreen does nothing for a layer without a parent.
    coverScreen(layer);
    const eng::Size frame = panel->getOriginalSize();
    panel->setContentSize(eng::Size(frame.width * widthFactor, frame.height * heightFactor));
    layer->addChild(panel, 1, 9);
    if (drop) {
        const eng::Size visible = eng::Director::getInstance()->getVisibleSize();
        panel->setPosition(visible.width / 2, visible.height + panel->getContentSize().height);
        panel->runAction(eng::EaseBackInOut::create(eng::MoveTo::create(0.5f, eng::Vec2(visible.width / 2, visible.height / 2))));
    }
    return panel;
}
