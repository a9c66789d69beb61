/*
 * Shows the owned items as a two-tab catalogue, all of it hung from one background sprite. init
 * fills the two item lists once; after that a tab switch hands a TabLook to showTab, which empties
 * the background and lays out title, page, tab button, cells and close button again. A cell
 * remembers only its tab and its index, so the lists must keep their order while the screen lives.
 * Tapping a cell hangs a detail overlay on the same background, and the overlay's tag is what
 * marks a popup as open.
 */
#include "shop/ItemScene.h"

#include <algorithm>
#include <cstdio>
#include <new>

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
#include "core/ItemData.h"
#include "core/Util.h"
#include "kit/ScreenKit.h"
#include "core/UtilKeys.h"
#include "kit/ModalLayer.h"
#include "shop/ShopKit.h"

namespace {

const eng::Color4B kBlack(0, 0, 0, 255);
const eng::Color3B kSilhouette(0, 0, 0);

std::string pictureName(const char* format, int itemNo) { return ScreenKit::format(format, itemNo); }

// Reads the saved flag of the item and not its owned count, so a count of 0 alone does not turn a
// picture black.
bool everObtained(int itemNo) {
    char key[32];
    std::snprintf(key, sizeof(key), keys::kItemObtainedFormat, itemNo);
    return Util::getUserDefaultInt(key) != 0;
}


} // namespace

// How one tab looks; the row heights and the place of the close button depend on the sizes of the page
// and the tab button.
struct ItemScene::TabLook {
    // 1 for the general items, 2 for the hostess items; it picks the item list as well as the
    // layout formulas below.
    int tab;
    const char* title;
    const char* page;
    // Frame of the button that leads to the other tab: the look of tab 1 holds item_tab2.png.
    const char* tabFrame;
    const char* pictureFormat;
    bool silhouettes;
    bool closeFromScreen;   // the close button's point is taken on the screen (else in the background)
    // Centre of the tab button, in page coordinates. With a page 300 wide and a button 100 wide,
    // tab 1 gives 150 + 50 + 35 = 235 and tab 2 gives 150 - 16 = 134.
    float tabX(float pageWidth, float tabWidth) const {
        return tab == 1 ? pageWidth / 2 + tabWidth / 2 + 35 : pageWidth / 2 - 16;
    }
    // Height of a row's centre above the bottom of the page. The row must be 0 to 2, as the arrays
    // are indexed without a check. For tab 2 with a page 300 high and a tab button 30 high, a is
    // 270 and the rows lie at 210, 135 and 75.
    float rowY(int row, float pageHeight, float tabHeight) const {
        const float a = pageHeight - tabHeight;
        if (tab == 1) {
            const float ys[3] = {a - a / 3, a - 2 * (a / 3), a - 3 * (a / 4)};
            return ys[row];
        }
        const float ys[3] = {pageHeight - 3 * tabHeight, a - a / 2, 2.5f * tabHeight};
        return ys[row];
    }
    // Space between the cells of a row: 40 in the lower two rows of tab 1, 25 elsewhere.
    float rowGap(int row) const { return tab == 1 && row > 0 ? 40 : 25; }
};

namespace {
// Pads to two digits, so item 3 is item03.png. Cells and detail popup share these two formats and
// so show the same picture.
const char* const kGeneralFormat = "item%02d.png";
const char* const kKyabaFormat = "item%d.png";
} // namespace

eng::Scene* ItemScene::createScene() { return Util::createSceneWith(ItemScene::create(), "ItemScene"); }

ItemScene* ItemScene::create() { return eng::createWith(new (std::nothrow) ItemScene(), &ItemScene::init); }

// Each list holds one reference per item, given back here. The cell callbacks hold indexes and no
// item pointers, so they need no release of their own.
ItemScene::~ItemScene() {
    for (ItemData* item : generalList) item->release();
    for (ItemData* item : kyabaList) item->release();
}

// Fails without the background picture, because every later step finds its parent through the
// background's tag.
bool ItemScene::init() {
    if (!eng::Layer::init()) return false;
    eng::Director* director = eng::Director::getInstance();
    const eng::Size v = director->getVisibleSize();
    eng::Sprite* background = ShopKit::picture("itembg.png", v);
    if (!background) return false;
    background->setPosition(director->getVisibleOrigin() + eng::Vec2(v.width / 2, v.height / 2));
    background->setOpacity(120);
    addChild(background, 0, kTagBackground);

    for (ItemData* item : Util::getItemDataArray(1)) {
        // Null entries are dropped here, so the code below can use a list element without testing
        // it and the cells have no holes.
        if (item) generalList.push_back(item);
    }
    for (ItemData* item : Util::getItemDataArray(2)) {
        if (item) kyabaList.push_back(item);
    }
    // Comes last: showTab needs both the tagged background and the filled lists.
    showItems();
    return true;
}

void ItemScene::showItems() {
    static const TabLook look{1, "道具", "item_page1.png", "item_tab2.png", kGeneralFormat, false, true};
    showTab(look);
}

void ItemScene::showKyabaitems() {
    // Unlike the first tab, this one blackens items never obtained and places the close button
    // directly in background coordinates.
    static const TabLook look{2, "公關夜店道具", "item_page2.png", "item_tab1.png", kKyabaFormat, true, false};
    showTab(look);
}

void ItemScene::showTab(const TabLook& look) {
    eng::Node* background = getChildByTag(kTagBackground);
    if (!background) return;
    // Takes an open detail overlay away too, so a rebuilt tab starts without a popup and with each
    // tag free again.
    background->removeAllChildrenWithCleanup(true);
    tab = look.tab;
    const eng::Size bg = background->getContentSize();

    if (eng::Sprite* titleBar = ShopKit::frame("titlebar.png")) {
        const eng::Size t = titleBar->getContentSize();
        // One bar height below the top of the screen, which is lower than the background's top edge
        // where the background is taller than the screen (the 320 x 480 frame).
        const eng::Vec2 top = ScreenKit::visibleOrigin() + eng::Vec2(0, ScreenKit::visibleSize().height);
        // Height of the screen's top edge in background coordinates, capped at the background's
        // own top. An unscaled background 480 high, centred on a screen 400 high, gives min(480,
        // 440) = 440, and a bar 40 high is then placed at 400.
        const float screenTop = std::min(bg.height, background->convertToNodeSpace(top).y);
        titleBar->setPosition(bg.width / 2, screenTop - t.height);
        background->addChild(titleBar, 1, kTagTitleBar);
        eng::Label* title = ShopKit::label(look.title, 18, kBlack);
        title->setPosition(t.width / 2, t.height / 2);
        titleBar->addChild(title);
    }

    eng::Sprite* page = ShopKit::picture(look.page, eng::Size(bg.width * 0.9f, bg.height * 0.6f));
    if (!page) return;
    page->setPosition(bg.width / 2, bg.height / 2);
    background->addChild(page);
    const eng::Size p = page->getContentSize();

    // Stays 0 when the tab button cannot be made; the rows are then spread over the full page
    // height.
    float tabHeight = 0;
    const int otherTab = look.tab == 1 ? 2 : 1;
    if (eng::MenuItemSprite* tabButton = ShopKit::button(look.tabFrame, otherTab == 2 ? "公關夜店道具" : "道具",
                                                         [this, otherTab](eng::Ref*) {
                                                             Util::playSE("infl.mp3");
                                                             if (otherTab == 2)
                                                                 showKyabaitems();
                                                             else
                                                                 showItems();
                                                         })) {
        const eng::Size t = tabButton->getContentSize();
        tabHeight = t.height;
        eng::Menu* menu = eng::Menu::create({tabButton});
        // Half the button's height below the page's top, so the two upper edges are flush.
        menu->setPosition(look.tabX(p.width, t.width), p.height - t.height / 2);
        page->addChild(menu);
    }

    const std::vector<ItemData*>& list = look.tab == 1 ? generalList : kyabaList;
    // Row 1 takes indexes 3 to 5. With five items it holds two cells and row 2 is an empty menu;
    // items after the ninth get no cell.
    for (int row = 0; row < 3; ++row) {
        eng::Menu* menu = eng::Menu::create();
        for (int index = row * 3; index < row * 3 + 3 && index < static_cast<int>(list.size()); ++index) {
            const int number = list[index]->getNo();
            const std::string frame = pictureName(look.pictureFormat, number);
            const bool black = look.silhouettes && !everObtained(number);
            // Read while the tab is built, so the number on a cell stays as it is until the tab is
            // shown again.
            const int count = Util::getUserItemNum(number);
            eng::Node* images[2] = {nullptr, nullptr};
            // A node can have only one parent, so the normal and the pressed image each get their
            // own sign and count label.
            for (int pressed = 0; pressed < 2; ++pressed) {
                eng::Sprite* picture = ShopKit::frame(frame, pressed == 1);
                if (!picture) break;
                if (black) picture->setColor(kSilhouette);
                const eng::Size s = picture->getContentSize();
                eng::Label* sign = ShopKit::label("x", 12, kBlack);
                const eng::Size x = sign->getContentSize();
                // Half its height below the picture in every row, apart from it (also under a black
                // silhouette in the second tab's last row).
                sign->setPosition(s.width / 2, -x.height / 2);
                picture->addChild(sign);
                eng::Label* owned = ShopKit::label(Util::formatNumber(count), 14, kBlack);
                // The distance grows with the number's width, which keeps long numbers off the
                // sign. A sign centred at 30 and 6 wide with a number 14 wide puts the number's
                // centre at 30 + 3 + 14 = 47.
                owned->setPosition(sign->getPositionX() + x.width / 2 + owned->getContentSize().width, sign->getPositionY());
                picture->addChild(owned);
                images[pressed] = picture;
            }
            // A cell without both images is left out, and the others in its row close up. Its
            // index is skipped too, so the remaining cells still open their own items.
            if (!images[0] || !images[1]) continue;
            // Copied so that the callback keeps the tab this cell was built for, together with its
            // index.
            const int shownTab = look.tab;
            menu->addItem(eng::MenuItemSprite::create(images[0], images[1], [this, shownTab, index](eng::Ref*) {
                Util::playSE("infl.mp3");
                showItemPopup(shownTab, index);
            }));
        }
        menu->alignItemsHorizontallyWithPadding(look.rowGap(row));
        menu->setPosition(p.width / 2, look.rowY(row, p.height, tabHeight));
        page->addChild(menu);
    }

    if (eng::MenuItemSprite* close = ShopKit::button("button4.png", "關閉", [this](eng::Ref* sender) {
            closeItemScene(dynamic_cast<eng::Node*>(sender));
        })) {
        // One button height below the page's lower edge, centred across the background.
        eng::Vec2 at(bg.width / 2, page->getPositionY() - p.height / 2 - close->getContentSize().height);
        // On the first tab the same numbers are read as a screen point. If an unscaled background
        // starts 20 to the left of the screen's edge, x = 150 becomes 170 inside the background.
        if (look.closeFromScreen) at = background->convertToNodeSpace(at);
        eng::Menu* menu = eng::Menu::create({close});
        menu->setPosition(at);
        background->addChild(menu);
    }
}

void ItemScene::showItemPopup(int shownTab, int index) {
    eng::Node* background = getChildByTag(kTagBackground);
    // The overlay keeps its tag until its panel has slid out, so a further call during that time
    // opens nothing.
    if (!background || background->getChildByTag(kTagDetail)) return;
    const std::vector<ItemData*>& list = shownTab == 1 ? generalList : kyabaList;
    // The method is public, so the index is checked here and not left to the cells.
    if (index < 0 || index >= static_cast<int>(list.size())) return;
    ItemData* item = list[index];
    const int number = item->getNo();

    ModalLayer* overlay = ModalLayer::create();
    if (!overlay) return;
    eng::Director* director = eng::Director::getInstance();
    const eng::Size v = director->getVisibleSize();
    // Over the whole screen, whatever the background's size.
    overlay->setPosition(background->convertToNodeSpace(director->getVisibleOrigin() + eng::Vec2(v.width / 2, v.height / 2)));
    background->addChild(overlay, 4, kTagDetail);
    eng::Scale9Sprite* panel = ShopKit::dropPanel(overlay, 1.5f, 1.2f, kTagDetailPanel);
    if (!panel) {
        // Without a panel there would be no button to close the overlay, and its tag would block
        // every later popup.
        overlay->removeFromParentAndCleanup(true);
        return;
    }
    const eng::Size p = panel->getContentSize();
    eng::Sprite* picture = ShopKit::addNameAndPicture(panel, item->getName(),
                                                      pictureName(shownTab == 1 ? kGeneralFormat : kKyabaFormat, number));
    const int count = Util::getUserItemNum(number);
    eng::log("itemNo:%d   %s => %d個", number, item->getName().c_str(), count);
    // Where the description hangs from when the picture cannot be made.
    float pictureBottom = p.height - 60;
    if (picture) {
        // The same rule as in the cells, so the popup does not reveal a picture that its cell
        // hides.
        if (shownTab != 1 && !everObtained(number)) picture->setColor(kSilhouette);
        const eng::Size s = picture->getContentSize();
        pictureBottom = picture->getPositionY() - s.height / 2;
        eng::Label* sign = ShopKit::label("x", 16, kBlack);
        const eng::Size x = sign->getContentSize();
        sign->setPosition(s.width + x.width, x.height / 2);
        picture->addChild(sign);
        eng::Label* owned = ShopKit::label(Util::formatNumber(count), 18, kBlack);
        const eng::Size o = owned->getContentSize();
        owned->setPosition(sign->getPositionX() + x.width / 2 + o.width, o.height / 2);
        picture->addChild(owned);
    }
    // The width is fixed at 10 less than the panel on either side and the height is 0, so the text
    // wraps and the label grows as tall as it needs.
    eng::Label* detail = eng::Label::createWithSystemFont(item->getDetail(), ShopKit::kFont, 16,
                                                          eng::Size(p.width - 20, 0), eng::TextHAlignment::CENTER);
    if (detail) {
        detail->setTextColor(kBlack);
        // The centre lies a full text height below the picture, leaving a gap of half that height:
        // a text 40 high under a picture ending at 150 is centred at 110 and starts at 130.
        detail->setPosition(p.width / 2, pictureBottom - detail->getContentSize().height);
        panel->addChild(detail);
    }

    if (eng::MenuItemSprite* close = ShopKit::button("button4.png", "關閉", [this](eng::Ref*) { closeItemDetail(); })) {
        eng::Menu* menu = eng::Menu::create({close});
        menu->alignItemsHorizontallyWithPadding(10);
        menu->setPosition(p.width / 2, close->getContentSize().height);
        panel->addChild(menu);
    }
}

void ItemScene::closeItemDetail() {
    Util::playSE("infl.mp3");
    eng::Node* background = getChildByTag(kTagBackground);
    eng::Node* overlay = background ? background->getChildByTag(kTagDetail) : nullptr;
    eng::Node* panel = overlay ? overlay->getChildByTag(kTagDetailPanel) : nullptr;
    if (!panel) return;
    // Done before the slide starts, so a second tap cannot start another one.
    ShopKit::disableButtons(overlay);
    ShopKit::slideOut(panel, [this] { removeItemDetail(); });
}

// Runs when the slide has ended. It finds the overlay by tag again because the background's
// children may have changed meanwhile.
void ItemScene::removeItemDetail() {
    eng::Node* background = getChildByTag(kTagBackground);
    if (background) background->removeChildByTag(kTagDetail, true);
}

void ItemScene::closeItemScene(eng::Node* button) {
    Util::playSE("infl.mp3");
    // An invisible layer over the background that keeps further taps away while the button
    // animates. A second popScene would also take away the screen beneath this one.
    if (ModalLayer* blocker = ModalLayer::create()) {
        blocker->setBackgroundOpacity(0);
        addChild(blocker, 0);
    }
    auto pop = [] { eng::Director::getInstance()->popScene(); };
    // With no button there is no animation to wait for, so the scene is popped at once.
    if (!button) {
        pop();
        return;
    }
    button->runAction(eng::Sequence::create(Util::buttonScaleAction(), eng::CallFunc::create(pop)));
}

// Both ends of each range count. Items numbered below 100 get false in every scene, so this is not
// the same set as the items offered by the item bar.
bool ItemScene::canUseItem(int itemNo) {
    switch (Util::getCurrentScene()) {
    case scene_id::kKeiba: return itemNo >= 101 && itemNo <= 103;
    case scene_id::kSlot: return itemNo >= 201 && itemNo <= 203;
    case scene_id::kKuji: return itemNo >= 301 && itemNo <= 303;
    default: return false;
    }
}
