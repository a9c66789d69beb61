/*
 * Builds the nodes of the shop's popups on request and keeps no state between calls. The label,
 * sprite, button and description helpers hand back a node without a parent, which the caller
 * places and adds, while dropPanel and addNameAndPicture add what they build themselves. A popup
 * uses them in order: dropPanel hangs a panel on an overlay, addNameAndPicture and description
 * supply its content, disableButtons stops further taps and slideOut moves the panel off. Taking
 * the overlay away is left to the callback given to slideOut.
 */
#include "shop/ShopKit.h"

#include "ActionEase.h"
#include "ActionInstant.h"
#include "ActionInterval.h"
#include "Label.h"
#include "Log.h"
#include "Menu.h"
#include "Scale9Sprite.h"
#include "Sprite.h"
#include "core/Util.h"
#include "kit/ScreenKit.h"

eng::Label* ShopKit::label(const std::string& text, float size, const eng::Color4B& color) {
    return ScreenKit::label(text, size, color, kFont);
}

eng::Sprite* ShopKit::picture(const std::string& file, const eng::Size& standInSize) {
    if (eng::Sprite* sprite = eng::Sprite::create(file)) return sprite;
    eng::log("shop: picture %s is missing, an empty stand-in is used", file.c_str());
    eng::Sprite* standIn = eng::Sprite::create();
    if (standIn) standIn->setContentSize(standInSize);
    return standIn;
}

eng::Sprite* ShopKit::frame(const std::string& frameName, bool pressed) {
    // The shop leaves out what it cannot show (an item without its picture is not offered).
    return Util::findFrameSprite(frameName, pressed);
}

eng::MenuItemSprite* ShopKit::button(const std::string& frameName, const std::string& caption,
                                     const eng::MenuCallback& callback) {
    eng::Node* normal = frame(frameName);
    eng::Node* pressed = normal ? Util::createFrameSprite(frameName, true) : nullptr;
    // One missing image replaces both, so an item never pairs a picture with a caption: black text
    // for normal, grey for pressed.
    if (!normal || !pressed) {
        normal = label(caption, 18, eng::Color4B(0, 0, 0, 255));
        pressed = label(caption, 18, eng::Color4B(100, 100, 100, 255));
    }
    if (!normal || !pressed) return nullptr;
    return eng::MenuItemSprite::create(normal, pressed, callback);
}

eng::Scale9Sprite* ShopKit::dropPanel(eng::Node* overlay, float widthFactor, float heightFactor, int tag) {
    if (!overlay) return nullptr;
    eng::Scale9Sprite* panel = eng::Scale9Sprite::createWithSpriteFrameName("popup.png");
    if (!panel) {
        eng::log("shop: picture popup.png is not loaded, no panel");
        return nullptr;
    }
    const eng::Size frameSize = panel->getOriginalSize();
    panel->setContentSize(eng::Size(frameSize.width * widthFactor, frameSize.height * heightFactor));
    const eng::Size o = overlay->getContentSize();
    // With an overlay 480 high and a panel 140 high the centre starts at 620, so the lower edge is
    // at 550, out of view.
    panel->setPosition(o.width / 2, o.height + panel->getContentSize().height);
    overlay->addChild(panel, 1, tag);
    panel->runAction(ScreenKit::backSlide(eng::Vec2(o.width / 2, o.height / 2)));
    return panel;
}

void ShopKit::slideOut(eng::Node* panel, const std::function<void()>& done) {
    // done is not run in this case, as there is no parent height to slide to.
    if (!panel || !panel->getParent()) return;
    const eng::Vec2 to(panel->getPositionX(), panel->getParent()->getContentSize().height + panel->getContentSize().height);
    // Ends a drop-in that is still running; otherwise two moves would set the position at once.
    panel->stopAllActions();
    panel->runAction(eng::Sequence::create(ScreenKit::backSlide(to),
                                           eng::CallFunc::create([done] {
                                               if (done) done();
                                           })));
}

eng::Sprite* ShopKit::addNameAndPicture(eng::Node* panel, const std::string& name, const std::string& pictureFrame) {
    if (!panel) return nullptr;
    const eng::Size p = panel->getContentSize();
    eng::Label* title = label(name, 18, eng::Color4B(0, 0, 255, 255));
    if (!title) return nullptr;
    const float nameHeight = title->getContentSize().height;
    title->setPosition(p.width / 2, p.height - nameHeight - 10);
    panel->addChild(title);
    eng::Sprite* picture = frame(pictureFrame);
    if (!picture) return nullptr;
    // A title centred at 170 and 20 high, over a picture 60 high, puts the picture's centre at 170
    // - 10 - 30 - 8 = 122.
    picture->setPosition(p.width / 2,
                         title->getPositionY() - nameHeight / 2 - picture->getContentSize().height / 2 - 8);
    panel->addChild(picture);
    return picture;
}

eng::Label* ShopKit::description(const std::string& text, float panelWidth) {
    eng::Label* detail = label(text, 16, eng::Color4B(0, 0, 0, 255));
    if (!detail) return nullptr;
    detail->setHorizontalAlignment(eng::TextHAlignment::LEFT);
    const float room = panelWidth - 20;
    // The height of 0 leaves the label free to grow downwards with its lines.
    if (room > 0 && detail->getContentSize().width > room) detail->setDimensions(room, 0);
    return detail;
}

void ShopKit::disableButtons(eng::Node* root) { ScreenKit::disableButtons(root); }
