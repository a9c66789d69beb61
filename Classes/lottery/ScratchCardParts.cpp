/*
 * Builds the shared pieces of a scratch card screen and keeps the state passed between them in the
 * caller's own vector of counted cell tags. The veil and card come first, because cells are placed
 * from the card's size and every later step finds its nodes by tag. As the finger works, scratched
 * cells are added to the counted list, that list then decides which cells lock and what the label
 * says, and at three entries it releases the result. The popup's panel slides in from above and
 * leaves the same way before the caller's final step runs.
 */
#include "lottery/ScratchCardParts.h"

#include <algorithm>

#include "ActionEase.h"
#include "ActionInstant.h"
#include "ActionInterval.h"
#include "Director.h"
#include "EventDispatcher.h"
#include "EventListenerTouch.h"
#include "Label.h"
#include "Log.h"
#include "Menu.h"
#include "Sprite.h"
#include "core/Util.h"
#include "kit/ModalLayer.h"
#include "lottery/KujiParts.h"
#include "lottery/ScratchLayer.h"
#include "kit/ScreenKit.h"

using eng::Node;
using eng::Size;
using eng::Vec2;

eng::Sprite* ScratchCardParts::begin(eng::LayerColor* layer, const std::string& cardFile,
                                     const std::function<void(eng::Touch*)>& moved,
                                     const std::function<void(eng::Touch*)>& ended) {
    KujiParts::loadSheet();
    layer->setIgnoreAnchorPointForPosition(false);
    // With the anchor honoured and set to the middle, the position set below is the layer's
    // centre, not its lower left corner.
    layer->setAnchorPoint(Vec2(0.5f, 0.5f));
    const Size win = eng::Director::getInstance()->getWinSize();
    layer->setContentSize(win);
    layer->setPosition(win.width / 2, win.height / 2);

    eng::Sprite* card = eng::Sprite::create(cardFile);
    if (!card) {
        eng::log("scratch card: the picture %s is missing", cardFile.c_str());
        card = eng::Sprite::create();
        card->setTextureRect(eng::Rect(0, 0, 280, 200));
    }
    card->setPosition(win.width / 2, win.height / 2);
    layer->addChild(card, 0, kTagCard);

    // claimTouches takes the end handler before the move handler, the reverse of this method's own
    // parameter order.
    ScreenKit::claimTouches(layer, true, ended, moved);
    return card;
}

ScratchLayer* ScratchCardParts::addCell(Node* card, int index, const std::string& markFrame) {
    const int tag = kFirstCell + index;
    eng::log("create scratch layer => %d", tag);
    ScratchLayer* cell = ScratchLayer::create();
    if (!cell) return nullptr;
    cell->setBackgroundImage(markFrame);
    const Size cs = card->getContentSize();
    // Index 4 gives row 1, column 1, the middle of the lower row. The outer columns are pulled 20
    // points towards the middle: on a card 280 wide the columns lie at about 67, 140 and 213. On a
    // card 200 high the upper row is at 100, and with cells 60 high the lower one is at 100 - 50 -
    // 15 = 35.
    const int row = index / 3, column = index % 3;
    const float x = cs.width / 2 + (column - 1) * cs.width / 3 + (1 - column) * 20;
    const float y = row == 0 ? cs.height / 2 : cs.height / 2 - cs.height / 4 - cell->getContentSize().height / 4;
    cell->setPosition(x, y);
    card->addChild(cell, 1, tag);
    return cell;
}

eng::Label* ScratchCardParts::addLeftLabel(eng::LayerColor* layer, Node* card, int left) {
    eng::Label* label = KujiParts::label(KujiParts::format("還剩%d個", left), 16, eng::Color3B::WHITE);
    label->setPosition(layer->getContentSize().width / 2,
                       card->getPositionY() + card->getContentSize().height / 2 + label->getContentSize().height);
    layer->addChild(label, 0, kTagLeft);
    return label;
}

void ScratchCardParts::countScratched(Node* card, const std::vector<int>& cellTags, std::vector<int>& counted) {
    for (int tag : cellTags) {
        // Checked before each cell, so when several cells turn out scratched in one pass the order
        // of cellTags decides which still get in, and the list never grows past three here.
        if (counted.size() >= 3) return;
        auto* cell = card->getChildByTag<ScratchLayer>(tag);
        if (!cell || !cell->getScratched()) continue;
        if (std::find(counted.begin(), counted.end(), tag) != counted.end()) continue;
        eng::log("scrached add => %d", tag);
        counted.push_back(tag);
    }
}

void ScratchCardParts::lockAndLabel(eng::LayerColor* layer, Node* card, const std::vector<int>& cellTags,
                                    const std::vector<int>& counted) {
    // Only uncounted cells lock. The three counted ones stay open so that the player can finish
    // wiping them, which resultWhenDone looks for.
    if (counted.size() >= 3) {
        for (int tag : cellTags) {
            auto* cell = card->getChildByTag<ScratchLayer>(tag);
            if (!cell || cell->isTouchDisabled()) continue;
            if (std::find(counted.begin(), counted.end(), tag) == counted.end()) cell->setDisableTouch();
        }
    }
    if (auto* label = layer->getChildByTag<eng::Label>(kTagLeft)) {
        label->setString(KujiParts::format("還剩%d個", 3 - static_cast<int>(std::min<size_t>(counted.size(), 3))));
    }
}

void ScratchCardParts::resultWhenDone(eng::LayerColor* layer, const std::vector<int>& counted,
                                      const std::function<void()>& show) {
    Node* card = layer->getChildByTag(kTagCard);
    if (!card || counted.size() < 3) return;
    // A counted cell that is no longer on the card does not hold the result back.
    bool all = true;
    for (int tag : counted) {
        auto* cell = card->getChildByTag<ScratchLayer>(tag);
        if (cell && !cell->getAllScratched()) all = false;
    }
    if (all) {
        show();
        return;
    }
    // Each call that gets here queues another delayed show, and a later immediate show does not
    // cancel those already waiting, so `show` must cope with being called more than once.
    layer->runAction(eng::Sequence::create(eng::DelayTime::create(5.0f), eng::CallFunc::create(show)));
}

Node* ScratchCardParts::addResultPopup(eng::LayerColor* layer) {
    const Size v = KujiParts::visibleSize();
    ModalLayer* popup = ModalLayer::create();
    Node* host = popup ? static_cast<Node*>(popup) : Node::create();
    host->setPosition(KujiParts::visibleOrigin() + Vec2(v.width / 2, v.height / 2));
    layer->addChild(host, 2, kTagPopup);
    const Size picture = KujiParts::frameSize("popup.png", Size(280, 240));
    // The panel is a fifth wider than its picture but leaves 10 points of the visible width free:
    // a picture 280 wide asks for 336, and on a 320 point screen gets 310.
    Node* panel = KujiParts::nineSlice("popup.png", Size(std::min(picture.width * 1.2f, v.width - 10), picture.height));
    panel->setPosition(v.width / 2, v.height + panel->getContentSize().height);
    host->addChild(panel, 1, kTagPanel);
    panel->runAction(ScreenKit::backSlide(Vec2(v.width / 2, v.height / 2)));
    return panel;
}

void ScratchCardParts::placeHeadline(Node* panel, Node* headline, float y, float pictureTop) {
    const float half = headline->getContentSize().height / 2;
    // With pictureTop 100 and a headline 20 high, y = 105 would put its lower edge at 95, below
    // the limit of 104, so y becomes 114. On a panel only 120 high the cap of 120 - 10 - 10 = 100
    // wins, even though the headline then overlaps the picture.
    if (y - half < pictureTop + 4) y = std::min(pictureTop + 4 + half, panel->getContentSize().height - 10 - half);
    headline->setPosition(panel->getContentSize().width / 2, y);
}

void ScratchCardParts::addOkButton(eng::LayerColor* layer, Node* panel, const std::function<void()>& after) {
    // The handler keeps plain pointers to layer and panel, so both must still exist when the
    // button is tapped.
    eng::Menu* menu = KujiParts::popupButtons({{"button4.png", [layer, panel, after](Node*) {
                                                   Util::playSE("infl.mp3");
                                                   Node* popup = layer->getChildByTag(kTagPopup);
                                                   const float out = (popup ? popup->getContentSize().height : 0) +
                                                                     panel->getContentSize().height;
                                                   // A tap may come while the panel is still dropping
                                                   // in; that slide has to stop, or two actions would
                                                   // set the position at once.
                                                   panel->stopAllActions();
                                                   panel->runAction(eng::Sequence::create(
                                                       ScreenKit::backSlide(Vec2(panel->getPositionX(), out)),
                                                       eng::CallFunc::create(after)));
                                               }}});
    menu->getChildren()[0]->setTag(1);
    menu->setPosition(panel->getContentSize().width / 2, 30);
    panel->addChild(menu, 2, kTagOk);
}
