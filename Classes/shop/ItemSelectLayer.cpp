#include "shop/ItemSelectLayer.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "ActionEase.h"
#include "ActionInstant.h"
#include "ActionInterval.h"
#include "Director.h"
#include "Label.h"
#include "Log.h"
#include "Menu.h"
#include "MenuItem.h"
#include "Scale9Sprite.h"
#include "Scene.h"
#include "Sprite.h"
#include "Transition.h"
#include "core/ItemData.h"
#include "core/Util.h"
#include "core/UtilKeys.h"
#include "home/RoomScene.h"
#include "kit/ModalLayer.h"

namespace {

const char* const kFont = "HiraKakuProN-W6";
const eng::Color4B kBlue(0, 0, 255, 255);

std::string iconFrame(int itemNo) {
    char name[32];
    std::snprintf(name, sizeof(name), "icon_item%02d.png", itemNo);
    return name;
}

std::string pictureFrame(int itemNo) {
    char name[32];
    std::snprintf(name, sizeof(name), "item%02d.png", itemNo);
    return name;
}

eng::MenuItemSprite* button(const std::string& frame, const eng::MenuCallback& callback) {
    eng::Sprite* normal = Util::createFrameSprite(frame);
    eng::Sprite* pressed = Util::createFrameSprite(frame, true);
    if (!normal || !pressed) return nullptr;
    return eng::MenuItemSprite::create(normal, pressed, callback);
}

eng::Label* label(const std::string& text, float size, const eng::Color4B& color) {
    eng::Label* made = eng::Label::createWithSystemFont(text, kFont, size);
    made->setTextColor(color);
    return made;
}

bool isSlotItem(int itemNo) { return itemNo >= 201 && itemNo <= 203; }
bool isKeibaItem(int itemNo) { return itemNo == 3 || itemNo == 4 || (itemNo >= 101 && itemNo <= 103); }

} // namespace

ItemSelectLayer* ItemSelectLayer::create() {
    return eng::createWith(new (std::nothrow) ItemSelectLayer(), &ItemSelectLayer::init);
}

bool ItemSelectLayer::init() {
    if (!initWithColor(eng::Color4B(255, 0, 0, 0))) return false;
    setIgnoreAnchorPointForPosition(false);
    setAnchorPoint(eng::Vec2(0.5f, 0.5f));
    return true;
}

std::vector<int> ItemSelectLayer::offeredItems(int sceneId) {
    switch (sceneId) {
    case scene_id::kRoom: return {2};
    case scene_id::kKeiba: return {4, 101, 102, 103};
    case scene_id::kSlot: return {201, 202, 203};
    case scene_id::kRoomHensai: return {1};
    case 12: return {3};
    default: return {};
    }
}

void ItemSelectLayer::showItem(int sceneId, int layout) {
    removeAllChildrenWithCleanup(true);
    popupButtons = nullptr;
    shownItems.clear();

    std::vector<eng::MenuItem*> icons;
    for (int itemNo : offeredItems(sceneId)) {
        if (Util::getUserItemNum(itemNo) < 1) continue;
        eng::MenuItemSprite* icon = button(iconFrame(itemNo), [this, itemNo](eng::Ref*) { onItemIconTapped(itemNo); });
        if (!icon) continue;   // the picture is missing (logged by the engine)
        icons.push_back(icon);
        shownItems.push_back(itemNo);
    }

    eng::Size icon(0, 0);
    if (eng::Sprite* measure = Util::createFrameSprite("icon_item103.png")) {
        icon = measure->getContentSize();
    } else if (!icons.empty()) {
        icon = icons.front()->getContentSize();
    }
    const float n = static_cast<float>(icons.size());

    std::vector<eng::Menu*> menus;
    if (layout == kRows) {
        setContentSize(eng::Size(2 * icon.width + 20, 2.5f * icon.height));
        const eng::Size bar = getContentSize();
        std::vector<eng::MenuItem*> upper, lower;
        for (size_t i = 0; i < icons.size(); ++i) {
            if (icons.size() <= 2 || i < 2) {
                upper.push_back(icons[i]);
            } else {
                lower.push_back(icons[i]);
            }
        }
        eng::Menu* first = eng::Menu::createWithArray(upper);
        first->alignItemsHorizontallyWithPadding(5);
        first->setPosition(bar.width / 2, icons.size() <= 2 ? bar.height / 4 : bar.height * 3 / 4);
        menus.push_back(first);
        if (!lower.empty()) {
            eng::Menu* second = eng::Menu::createWithArray(lower);
            second->alignItemsHorizontallyWithPadding(5);
            second->setPosition(bar.width / 2, bar.height / 4);
            menus.push_back(second);
        }
    } else {
        eng::Menu* menu = eng::Menu::createWithArray(icons);
        if (layout == kColumn) {
            setContentSize(eng::Size(icon.width, (icon.height + 5) * n));
            menu->alignItemsVerticallyWithPadding(5);
        } else {
            setContentSize(eng::Size((icon.width + 5) * n, icon.height));
            menu->alignItemsHorizontallyWithPadding(5);
        }
        menu->setPosition(getContentSize().width / 2, getContentSize().height / 2);
        menus.push_back(menu);
    }
    for (eng::Menu* menu : menus) addChild(menu, 0);

    if (layout == kColumn || layout == kRow) {
        for (size_t i = 0; i < icons.size(); ++i) {
            if (shownItems[i] != 1) continue;
            eng::MenuItem* hop = icons[i];
            hop->runAction(eng::RepeatForever::create(eng::Sequence::create(
                eng::JumpTo::create(2.0f, hop->getPosition(), 10, 5), eng::DelayTime::create(1.0f))));
        }
    }
}

void ItemSelectLayer::onItemIconTapped(int itemNo) {
    Util::playSE("infl.mp3");
    showPopup(itemNo);
}

void ItemSelectLayer::showPopup(int itemNo) {
    if (getChildByTag(kTagOverlay)) return;   // one popup at a time
    ItemData* item = Util::getItemData(itemNo);
    if (!item) {
        eng::log("ItemSelectLayer: no item %d in the catalogue", itemNo);
        return;
    }
    const std::string name = item->getName();
    const std::string detail = item->getDetail();
    item->release();

    ModalLayer* overlay = ModalLayer::create();
    eng::Scale9Sprite* panel = eng::Scale9Sprite::createWithSpriteFrameName("popup.png");
    if (!overlay || !panel) return;
    eng::Director* director = eng::Director::getInstance();
    const eng::Size v = director->getVisibleSize();
    overlay->setPosition(convertToNodeSpace(director->getVisibleOrigin() + eng::Vec2(v.width / 2, v.height / 2)));
    addChild(overlay, 1, kTagOverlay);

    const eng::Size original = panel->getOriginalSize();
    panel->setContentSize(eng::Size(original.width * 1.5f, original.height * 1.4f));
    const eng::Size o = overlay->getContentSize();
    const eng::Size p = panel->getContentSize();
    panel->setPosition(o.width / 2, o.height + p.height);
    overlay->addChild(panel, 1, kTagPanel);
    panel->runAction(eng::EaseBackInOut::create(eng::MoveTo::create(0.5f, eng::Vec2(o.width / 2, o.height / 2))));

    eng::Label* title = label(name, 18, kBlue);
    const float titleH = title->getContentSize().height;
    title->setPosition(p.width / 2, p.height - titleH - 10);
    panel->addChild(title);

    float below = title->getPositionY() - titleH / 2;   // the bottom edge of what stands above
    float pictureY = below - 8;
    if (eng::Sprite* picture = Util::createFrameSprite(pictureFrame(itemNo))) {
        const eng::Size pic = picture->getContentSize();
        picture->setPosition(p.width / 2, below - pic.height / 2 - 8);
        panel->addChild(picture);
        const int count = Util::getUserItemNum(itemNo);
        eng::log("itemNo:%d   %s => %d個", itemNo, name.c_str(), count);
        eng::Label* times = label("x", 16, eng::Color4B::BLACK);
        const eng::Size t = times->getContentSize();
        times->setPosition(pic.width + t.width, t.height / 2);
        picture->addChild(times);
        eng::Label* owned = label(Util::formatNumber(count), 18, eng::Color4B::BLACK);
        const eng::Size c = owned->getContentSize();
        owned->setPosition(times->getPositionX() + t.width / 2 + c.width, c.height / 2);
        picture->addChild(owned);
        pictureY = picture->getPositionY() - pic.height / 2;
    }

    eng::Label* description = label(detail, 16, eng::Color4B::BLACK);
    const float descH = description->getContentSize().height;
    description->setPosition(p.width / 2, pictureY - descH / 2 - 5);
    panel->addChild(description);

    bool inUse = false;
    bool note = false;
    ItemSelectHost* host = dynamic_cast<ItemSelectHost*>(getParent());
    if (Util::getCurrentScene() == scene_id::kSlot && host && isSlotItem(itemNo)) {
        const int used = host->getCurrentUseItem();
        inUse = used == itemNo;
        note = !inUse && used != 0;
    } else {
        note = Util::getCurrentUseItemNo() != 0;
    }
    eng::Label* question = label(inUse ? "正在使用中。" : "要使用嗎？", 16, kBlue);
    const float qH = question->getContentSize().height;
    question->setPosition(p.width / 2, description->getPositionY() - descH / 2 - qH - 10);
    panel->addChild(question);
    if (note) {
        eng::Label* warning = label("(會取消現在\n正在使用的道具。)", 14, kBlue);
        warning->setPosition(p.width / 2, question->getPositionY() - qH / 2 - warning->getContentSize().height / 2 - 2);
        panel->addChild(warning);
    }

    eng::Menu* menu = nullptr;
    if (inUse) {
        menu = eng::Menu::create({button("button4.png", [this](eng::Ref*) { closeItemInUse(); })});
    } else {
        menu = eng::Menu::create({button("button1.png", [this, itemNo](eng::Ref*) { onUseItemButton(itemNo); }),
                                  button("button2.png", [this](eng::Ref*) { cancelItemUse(); })});
    }
    menu->alignItemsHorizontallyWithPadding(20);
    eng::Sprite* measure = Util::createFrameSprite("button4.png");
    menu->setPosition(p.width / 2, measure ? measure->getContentSize().height : 40);
    panel->addChild(menu);
    popupButtons = menu;
}

void ItemSelectLayer::onUseItemButton(int itemNo) {
    Util::playSE("infl.mp3");
    // One tap uses one item: the popup's buttons go dead at once.
    if (popupButtons) popupButtons->setEnabled(false);
    Util::setCurrentUseItemNo(0);
    if (itemNo == 1 || itemNo == 2) {
        Util::setUserItem(itemNo, std::max(0, Util::getUserItemNum(itemNo) - 1));
        if (itemNo == 2 && Util::getUserDefaultInt(keys::kTutorial33) == 0) Util::setUserDefaultInt(keys::kTutorial33, 1);
    } else {
        Util::setCurrentUseItemNo(itemNo);
    }
    slidePanelOut([this, itemNo] { applyUsedItem(itemNo); });
}

void ItemSelectLayer::applyUsedItem(int itemNo) {
    eng::Node* overlay = getChildByTag(kTagOverlay);
    if (!overlay) return;
    overlay->removeFromParentAndCleanup(true);
    popupButtons = nullptr;
    if (itemNo == 1 || itemNo == 2) {
        if (itemNo == 1) {
            Util::setActionCount(6);
        } else {
            Util::setUserDefaultInt(keys::kLuckyVisitorCount, 3);
        }
        eng::Director::getInstance()->replaceScene(eng::TransitionFade::create(1.0f, RoomScene::createScene()));
        return;
    }
    ItemSelectHost* host = dynamic_cast<ItemSelectHost*>(getParent());
    if (!host) return;
    const int sceneId = Util::getCurrentScene();
    if ((isSlotItem(itemNo) && sceneId == scene_id::kSlot) || (isKeibaItem(itemNo) && sceneId == scene_id::kKeiba)) {
        host->onItemArmed(itemNo);
    }
}

void ItemSelectLayer::cancelItemUse() {
    Util::playSE("infl.mp3");
    if (popupButtons) popupButtons->setEnabled(false);
    slidePanelOut([this] { removeItemPopup(); });
}

void ItemSelectLayer::closeItemInUse() { cancelItemUse(); }

void ItemSelectLayer::slidePanelOut(const std::function<void()>& then) {
    eng::Node* overlay = getChildByTag(kTagOverlay);
    eng::Node* panel = overlay ? overlay->getChildByTag(kTagPanel) : nullptr;
    if (!panel) return;
    const eng::Vec2 to(panel->getPositionX(), overlay->getContentSize().height + panel->getContentSize().height);
    panel->runAction(eng::Sequence::create(eng::EaseBackInOut::create(eng::MoveTo::create(0.5f, to)),
                                           eng::CallFunc::create(then)));
}

void ItemSelectLayer::removeItemPopup() {
    if (eng::Node* overlay = getChildByTag(kTagOverlay)) overlay->removeFromParentAndCleanup(true);
    popupButtons = nullptr;
}
