/*
 * Builds the pictures, buttons, labels and short texts that the lottery screens are put together
 * from. The picture helpers look in the shared frame cache, so loadSheet() has to run before they
 * are asked for frames of its sheet. When a frame is missing, frame() returns null, while
 * frameOr(), button() and nineSlice() return a substitute node. popupButtons() wraps button() in a
 * guard that lets one press through.
 */
#include "lottery/KujiParts.h"

#include <cstdio>

#include "Director.h"
#include "Label.h"
#include "Log.h"
#include "Menu.h"
#include "Scale9Sprite.h"
#include "MenuItem.h"
#include "Sprite.h"
#include "SpriteFrameCache.h"
#include "core/Util.h"
#include "kit/ScreenKit.h"

const eng::Color3B KujiParts::kBlack(0, 0, 0);
const eng::Color3B KujiParts::kBlue(0, 0, 255);
const eng::Color3B KujiParts::kRed(255, 0, 0);
const eng::Color3B KujiParts::kPressed(100, 100, 100);
const eng::Color3B KujiParts::kChosen(255, 255, 135);

void KujiParts::loadSheet() { eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("kuji1.plist"); }

namespace {
bool hasFrame(const std::string& name) {
    return eng::SpriteFrameCache::getInstance()->getSpriteFrameByName(name) != nullptr;
}
} // namespace

eng::Sprite* KujiParts::frame(const std::string& name) {
    if (!hasFrame(name)) {
        eng::log("lottery: the picture %s is missing", name.c_str());
        return nullptr;
    }
    return Util::createFrameSprite(name);
}

eng::Sprite* KujiParts::frameOr(const std::string& name, const eng::Size& standIn) {
    if (eng::Sprite* sprite = frame(name)) return sprite;
    eng::Sprite* empty = eng::Sprite::create();
    empty->setTextureRect(eng::Rect(0, 0, standIn.width, standIn.height));
    // The texture rectangle gives the sprite its size for the layout; opacity 0 keeps the
    // untextured block from being seen.
    empty->setOpacity(0);
    return empty;
}

eng::MenuItemSprite* KujiParts::button(const std::string& frameName, const std::function<void(eng::Node*)>& action) {
    // Two separate sprites are needed, because a node can have only one parent and the menu item
    // holds both images.
    eng::Sprite* normal = nullptr;
    eng::Sprite* pressed = nullptr;
    if (hasFrame(frameName)) {
        normal = Util::createFrameSprite(frameName);
        pressed = Util::createFrameSprite(frameName, true);
    } else {
        eng::log("lottery: the button picture %s is missing", frameName.c_str());
        normal = eng::Sprite::create();
        normal->setTextureRect(eng::Rect(0, 0, 80, 30));
        pressed = eng::Sprite::create();
        pressed->setTextureRect(eng::Rect(0, 0, 80, 30));
        pressed->setColor(kPressed);
    }
    // The action is captured by copy, so it outlives the caller's argument; an empty one makes a
    // button that does nothing.
    return eng::MenuItemSprite::create(normal, pressed, [action](eng::Ref* sender) {
        if (action) action(static_cast<eng::Node*>(sender));
    });
}

eng::Label* KujiParts::label(const std::string& text, float size, const eng::Color3B& colour, const std::string& font) {
    return ScreenKit::label(text, size, colour, font);
}

// Both levels are switched off: the menu's flag is the one popupButtons() tests, and the items'
// flags stop each item by itself. Null is accepted.
void KujiParts::disableMenu(eng::Menu* menu) {
    if (!menu) return;
    menu->setEnabled(false);
    for (eng::Node* child : menu->getChildren()) {
        if (auto* item = dynamic_cast<eng::MenuItem*>(child)) item->setEnabled(false);
    }
}

eng::Menu* KujiParts::popupButtons(const std::vector<std::pair<std::string, Action>>& buttons) {
    std::vector<eng::MenuItem*> items;
    for (const auto& entry : buttons) {
        Action action = entry.second;
        items.push_back(button(entry.first, [action](eng::Node* item) {
            // The menu is looked up at the press, since it does not exist yet when this function
            // is made.
            auto* menu = dynamic_cast<eng::Menu*>(item->getParent());
            if (menu && !menu->isEnabled()) return;
            // Disabling comes before the action, so a further press during or after it is turned
            // away by the test above.
            disableMenu(menu);
            if (action) action(item);
        }));
    }
    return eng::Menu::createWithArray(items);
}

std::string KujiParts::monthDay(int date) {
    // 20240305 / 100 is 202403, whose last two digits give 3; 20240305 % 100 gives 5, so the text
    // is "3/5".
    return std::to_string(date / 100 % 100) + "/" + std::to_string(date % 100);
}

eng::Node* KujiParts::nineSlice(const std::string& frameName, const eng::Size& size) {
    eng::Node* node = hasFrame(frameName) ? eng::Scale9Sprite::createWithSpriteFrameName(frameName) : nullptr;
    if (!node) {
        eng::log("lottery: the picture %s is missing", frameName.c_str());
        node = eng::Node::create();
        // A plain node is anchored at its lower left corner, so the anchor is centred to let the
        // substitute stand where the picture would.
        node->setAnchorPoint(eng::Vec2(0.5f, 0.5f));
    }
    node->setContentSize(size);
    return node;
}

eng::Size KujiParts::frameSize(const std::string& frameName, const eng::Size& fallback) {
    eng::SpriteFrame* frame = eng::SpriteFrameCache::getInstance()->getSpriteFrameByName(frameName);
    // The original size includes transparent margins that packing may have trimmed from the frame.
    return frame ? frame->getOriginalSize() : fallback;
}

eng::Size KujiParts::visibleSize() { return ScreenKit::visibleSize(); }
eng::Vec2 KujiParts::visibleOrigin() { return ScreenKit::visibleOrigin(); }

std::string KujiParts::format(const char* pattern, int a, int b, int c, int d) {
    char buffer[160];
    // All four integers are passed whatever the pattern; printf ignores the surplus ones. The
    // pattern may hold at most four conversions, all for int, and the text is cut at 159 bytes.
    std::snprintf(buffer, sizeof buffer, pattern, a, b, c, d);
    return buffer;
}
