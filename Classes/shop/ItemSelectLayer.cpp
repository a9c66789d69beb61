/*
 * Builds a bar of owned items and takes a tapped one through confirmation to its effect. showItem
 * makes the icons, a tap opens showPopup, and the use button spends or arms the item before the
 * panel slides out; only then does applyUsedItem act on it. The popup has no member of its own:
 * its parts are found by tag, and the overlay's presence means that one is open. The layer must
 * already be a child of its host when a popup opens, because the host is looked up through the
 * parent.
 */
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
#include "core/SaveTransaction.h"
#include "core/Util.h"
#include "core/UtilKeys.h"
#include "kit/ItemHost.h"
#include "kit/ModalLayer.h"
#include "kit/Screens.h"
#include "shop/ShopKit.h"

namespace {

const eng::Color4B kBlue(0, 0, 255, 255);
// Told in place of the question when item 1 or 2 could not be taken from the stock.
const char* const kNotUsed = "道具未能使用。";

// Pads to two digits without cutting longer numbers: 1 gives icon_item01.png and 103 gives
// icon_item103.png. The buffer has room for any int.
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

bool isSlotItem(int itemNo) { return itemNo >= 201 && itemNo <= 203; }
// Wider than the items offered on the betting screen: item 3, offered in scene 12, also makes the
// host hear of its arming.
bool isKeibaItem(int itemNo) { return itemNo == 3 || itemNo == 4 || (itemNo >= 101 && itemNo <= 103); }

} // namespace

ItemSelectLayer* ItemSelectLayer::create() {
    return eng::createWith(new (std::nothrow) ItemSelectLayer(), &ItemSelectLayer::init);
}

bool ItemSelectLayer::init() {
    // Alpha 0 keeps the red colour invisible.
    if (!initWithColor(eng::Color4B(255, 0, 0, 0))) return false;
    // A layer ignores its anchor point by default; without this call setPosition would place the
    // lower left corner and not the centre.
    setIgnoreAnchorPointForPosition(false);
    setAnchorPoint(eng::Vec2(0.5f, 0.5f));
    return true;
}

// An unlisted scene gets an empty list, which leads to a bar without icons.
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
    // Also removes an open popup. The list of shown items is emptied with the icons because both
    // are read by the same index later.
    removeAllChildrenWithCleanup(true);
    shownItems.clear();

    std::vector<eng::MenuItem*> icons;
    for (int itemNo : offeredItems(sceneId)) {
        if (Util::getUserItemNum(itemNo) < 1) continue;
        eng::MenuItemSprite* icon =
            Util::createFrameButton(iconFrame(itemNo), [this, itemNo](eng::Ref*) { onItemIconTapped(itemNo); });
        // An icon that cannot be made is skipped before either list grows, so icons[i] and
        // shownItems[i] stay a pair.
        if (!icon) continue;
        icons.push_back(icon);
        shownItems.push_back(itemNo);
    }

    eng::Size icon(0, 0);
    // One fixed frame sets the icon size for the bar, whether or not that item is on show. The
    // first icon stands in when the frame is missing; with neither, the size stays 0.
    if (eng::Sprite* measure = Util::createFrameSprite("icon_item103.png")) {
        icon = measure->getContentSize();
    } else if (!icons.empty()) {
        icon = icons.front()->getContentSize();
    }
    const float n = static_cast<float>(icons.size());

    std::vector<eng::Menu*> menus;
    if (layout == kRows) {
        // Room for two icons side by side and two lines: icons of 40 x 40 make a bar of 100 x 100.
        setContentSize(eng::Size(2 * icon.width + 20, 2.5f * icon.height));
        const eng::Size bar = getContentSize();
        std::vector<eng::MenuItem*> upper, lower;
        for (size_t i = 0; i < icons.size(); ++i) {
            // Up to two icons make a single line; from the third on they go into the second line,
            // so three are split 2 and 1, four 2 and 2.
            if (icons.size() <= 2 || i < 2) {
                upper.push_back(icons[i]);
            } else {
                lower.push_back(icons[i]);
            }
        }
        eng::Menu* first = eng::Menu::createWithArray(upper);
        first->alignItemsHorizontallyWithPadding(5);
        // A single line sits at the lower place, and moves up only when a second line needs that
        // place. In a bar 100 high that is 25 alone, or 75 with the second line at 25.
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
            // Each icon counts with its padding: three icons 40 high make (40 + 5) * 3 = 135. With
            // no icons the height is 0.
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

    // The icon of item 1 hops in the single-line layouts. This must follow the alignment, since
    // the jump ends at the position read here. Five hops of height 10 take 2 seconds, then it
    // rests for 1.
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
    // Name and description were copied into strings first, because the item may be gone after this
    // release.
    item->release();

    ModalLayer* overlay = ModalLayer::create();
    if (!overlay) return;
    eng::Director* director = eng::Director::getInstance();
    const eng::Size v = director->getVisibleSize();
    // The bar is small and may sit anywhere, so the centre of the visible area is converted into
    // its coordinates.
    overlay->setPosition(convertToNodeSpace(director->getVisibleOrigin() + eng::Vec2(v.width / 2, v.height / 2)));
    addChild(overlay, 1, kTagOverlay);
    eng::Scale9Sprite* panel = ShopKit::dropPanel(overlay, 1.5f, 1.4f, kTagPanel);
    if (!panel) {
        // An overlay without a panel has no button to close it and would keep its tag, so no popup
        // could open again.
        overlay->removeFromParentAndCleanup(true);
        return;
    }
    const eng::Size p = panel->getContentSize();

    float pictureBottom = p.height - 40;   // where the description goes without a picture
    if (eng::Sprite* picture = ShopKit::addNameAndPicture(panel, name, pictureFrame(itemNo))) {
        const eng::Size pic = picture->getContentSize();
        const int count = Util::getUserItemNum(itemNo);
        eng::log("itemNo:%d   %s => %d個", itemNo, name.c_str(), count);
        eng::Label* times = ShopKit::label("x", 16, eng::Color4B::BLACK);
        const eng::Size t = times->getContentSize();
        times->setPosition(pic.width + t.width, t.height / 2);
        picture->addChild(times);
        eng::Label* owned = ShopKit::label(Util::formatNumber(count), 18, eng::Color4B::BLACK);
        const eng::Size c = owned->getContentSize();
        owned->setPosition(times->getPositionX() + t.width / 2 + c.width, c.height / 2);
        picture->addChild(owned);
        pictureBottom = picture->getPositionY() - pic.height / 2;
    }

    eng::Label* description = ShopKit::description(detail, p.width);
    const float descH = description->getContentSize().height;
    // Leaves 5 between picture and text. With the picture ending at 150 and a text 40 high, the
    // text is centred at 125; a question 20 high then lands at 125 - 20 - 20 - 10 = 75.
    description->setPosition(p.width / 2, pictureBottom - descH / 2 - 5);
    panel->addChild(description);

    bool inUse = false;
    bool note = false;
    auto* host = dynamic_cast<ItemHost*>(getParent());
    // On the slot machine the host knows which item is in use. With 202 in use, tapping 202 gives
    // the notice that it is in use, tapping 201 gives the question with the cancel warning, and
    // with 0 there is only the question.
    if (Util::getCurrentScene() == scene_id::kSlot && host && isSlotItem(itemNo)) {
        const int used = host->getCurrentUseItem();
        inUse = used == itemNo;
        note = !inUse && used != 0;
    } else {
        // Elsewhere any armed item brings the warning, even when it is the one tapped. A parent
        // that is no ItemHost ends up here too.
        note = Util::getCurrentUseItemNo() != 0;
    }
    eng::Label* question = ShopKit::label(inUse ? "正在使用中。" : "要使用嗎？", 16, kBlue);
    const float qH = question->getContentSize().height;
    question->setPosition(p.width / 2, description->getPositionY() - descH / 2 - qH - 10);
    panel->addChild(question, 0, kTagQuestion);
    if (note) {
        eng::Label* warning = ShopKit::label("(會取消現在\n正在使用的道具。)", 14, kBlue);
        warning->setPosition(p.width / 2, question->getPositionY() - qH / 2 - warning->getContentSize().height / 2 - 2);
        panel->addChild(warning, 0, kTagNote);
    }

    eng::Menu* menu = nullptr;
    // An item already in use can only be closed, so it cannot be armed a second time from this
    // popup.
    if (inUse) {
        menu = eng::Menu::create({ShopKit::button("button4.png", "關閉", [this](eng::Ref*) { closeItemInUse(); })});
    } else {
        menu = eng::Menu::create(
            {ShopKit::button("button1.png", "使用", [this, itemNo](eng::Ref*) { onUseItemButton(itemNo); }),
             ShopKit::button("button2.png", "取消", [this](eng::Ref*) { cancelItemUse(); })});
    }
    menu->alignItemsHorizontallyWithPadding(20);
    // Made only to learn the button height, which sets the height of the menu; 40 serves when the
    // frame is missing.
    eng::Sprite* measure = Util::createFrameSprite("button4.png");
    menu->setPosition(p.width / 2, measure ? measure->getContentSize().height : 40);
    panel->addChild(menu, 0, kTagButtons);
}

void ItemSelectLayer::onUseItemButton(int itemNo) {
    Util::playSE("infl.mp3");
    // One tap uses one item: the popup's buttons go dead at once.
    ShopKit::disableButtons(getChildByTag(kTagOverlay));
    // Items 1 and 2 are paid for before their effect. If that fails, the method ends here with the
    // popup still open and the armed item unchanged.
    if ((itemNo == 1 || itemNo == 2) && !takeItem(itemNo)) {
        eng::log("ItemSelectLayer: item %d could not be taken from the stock: not used", itemNo);
        showNotUsed();
        return;
    }
    // Clears whatever was armed, also when item 1 or 2 is used, which is what the warning on the
    // panel announces. Other items are armed without touching the stock here.
    Util::setCurrentUseItemNo(0);
    if (itemNo != 1 && itemNo != 2) Util::setCurrentUseItemNo(itemNo);
    slidePanelOut([this, itemNo] { applyUsedItem(itemNo); });
}

bool ItemSelectLayer::takeItem(int itemNo) {
    SaveTransaction save;
    const int stock = save.readInt("SELECT num FROM user_item WHERE item_no=?", {itemNo});
    // Leaving before the commit stores nothing, so a failed read or an empty stock changes neither
    // count nor tutorial step.
    if (!save.ok() || stock < 1) return false;
    save.write("UPDATE user_item SET num=? WHERE item_no=?", {stock - 1, itemNo});
    if (itemNo == 2) {
        // The tutorial step that asks for item 2 is done (the key is a constant of the game, not input).
        const std::string key = std::string("'") + keys::kTutorial33 + "'";
        // A missing key row is inserted with 1. An existing row changes only from 0 to 1, so any
        // other value stays as it is.
        if (!save.hasRow(("SELECT no FROM user_default_int WHERE keyname=" + key).c_str()))
            save.write(("INSERT INTO user_default_int (keyvalue, keyname) VALUES(1, " + key + ")").c_str());
        else
            save.write(("UPDATE user_default_int SET keyvalue=1 WHERE keyvalue=0 AND keyname=" + key).c_str());
    }
    // Stock and tutorial step are stored together or not at all, and the caller goes on only when
    // this succeeds.
    return save.commit();
}

// Reuses the open panel: the question label gets the new text, and the disabled buttons give way
// to a fresh close button under the same tag.
void ItemSelectLayer::showNotUsed() {
    eng::Node* overlay = getChildByTag(kTagOverlay);
    eng::Node* panel = overlay ? overlay->getChildByTag(kTagPanel) : nullptr;
    if (!panel) return;
    panel->removeChildByTag(kTagNote);
    panel->removeChildByTag(kTagButtons);
    if (auto* question = panel->getChildByTag<eng::Label>(kTagQuestion)) question->setString(kNotUsed);
    eng::Menu* menu = eng::Menu::create({ShopKit::button("button4.png", "關閉", [this](eng::Ref*) { closeItemInUse(); })});
    eng::Sprite* measure = Util::createFrameSprite("button4.png");
    menu->setPosition(panel->getContentSize().width / 2, measure ? measure->getContentSize().height : 40);
    panel->addChild(menu, 0, kTagButtons);
}

void ItemSelectLayer::applyUsedItem(int itemNo) {
    eng::Node* overlay = getChildByTag(kTagOverlay);
    if (!overlay) return;
    // The popup goes first, because the host may replace this whole bar when it is told below.
    overlay->removeFromParentAndCleanup(true);
    if (itemNo == 1 || itemNo == 2) {
        if (itemNo == 1) {
            // Both counters are set and not added to: using item 2 with one lucky visitor left
            // gives 3, not 4.
            Util::setActionCount(6);
        } else {
            Util::setUserDefaultInt(keys::kLuckyVisitorCount, 3);
        }
        Screens::replaceWithFade(screen::kRoom, 1.0f);
        return;
    }
    // The slot machine takes one of an armed slot item and builds a new bar in place of this one; the
    // betting screen shows an armed race item.
    if (isSlotItem(itemNo) || isKeibaItem(itemNo)) {
        // Must stay the last step: the host may drop this layer during the call, so no member may
        // be used after it.
        if (auto* host = dynamic_cast<ItemHost*>(getParent())) host->itemUseChanged();
    }
}

// Leaves the armed item and the stock alone. The buttons are disabled first so that one tap starts
// one slide.
void ItemSelectLayer::cancelItemUse() {
    Util::playSE("infl.mp3");
    ShopKit::disableButtons(getChildByTag(kTagOverlay));
    slidePanelOut([this] { removeItemPopup(); });
}

// Closing the in-use notice or the message that the item was not used needs nothing beyond what
// cancelling does.
void ItemSelectLayer::closeItemInUse() { cancelItemUse(); }

// The overlay stays in place during the slide, so its removal belongs in the function passed here.
void ItemSelectLayer::slidePanelOut(const std::function<void()>& then) {
    eng::Node* overlay = getChildByTag(kTagOverlay);
    ShopKit::slideOut(overlay ? overlay->getChildByTag(kTagPanel) : nullptr, then);
}

void ItemSelectLayer::removeItemPopup() {
    if (eng::Node* overlay = getChildByTag(kTagOverlay)) overlay->removeFromParentAndCleanup(true);
}
