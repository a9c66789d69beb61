/*
 * Runs the shop as a layer over another screen and sells items for gold wings. A tap on an item
 * leads through askBuyItem to askBuy, which opens the confirmation; confirmBuyItem or
 * cancelBuyItem then slides its panel out, and removeBuyConfirm drops the overlay and the held
 * record. Payment is stored before the panel moves, so the animation only reports a result already
 * settled. The clerk's balloon runs a loop of its own, from showFukidashi to endFukidashi to
 * fukidashiTimer and back. The steps find their nodes by tag, so a node that is gone ends the step
 * quietly.
 */
#include "shop/ShopScene.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <new>

#include "ActionInstant.h"
#include "ActionInterval.h"
#include "Director.h"
#include "EventDispatcher.h"
#include "EventListenerTouch.h"
#include "Label.h"
#include "Log.h"
#include "Menu.h"
#include "MenuItem.h"
#include "Scale9Sprite.h"
#include "Scene.h"
#include "Sprite.h"
#include "core/ItemData.h"
#include "core/SaveTransaction.h"
#include "core/Util.h"
#include "core/UtilKeys.h"
#include "kit/HeaderMenuLayer.h"
#include "kit/ItemHost.h"
#include "kit/ModalLayer.h"
#include "shop/BuyScene.h"
#include "shop/ShopKit.h"

#include "shop/GoldWingAskLayer.h"
#include "kit/ScreenKit.h"

namespace {

const eng::Color4B kBlack(0, 0, 0, 255);
// The clerk's line when a purchase could not be stored.
const char* const kPurchaseFailed = "購買失敗。";

struct Clerk {
    const char* picture;
    std::vector<std::string> lines;   // 0 thanks, 1 greeting, then the random lines
};

// A roll of 1 picks the first clerk and any other roll the second. The table is static, so the
// returned reference stays valid after the call.
const Clerk& drawClerk() {
    static const Clerk kClerks[] = {
        {"shoptenin_2.png", {"謝謝惠顧！", "歡迎光臨！", "炸雞塊\n新產品！", "收到了\n1萬元"}},
        {"shoptenin_1.png", {"謝謝！", "歡迎！", "快點下班", "好了", "拜"}},
    };
    return Util::getRand(1, 4) == 1 ? kClerks[0] : kClerks[1];
}

// The number is padded to two digits: item 3 gives "item03.png".
std::string itemFrame(int itemNo) { return ScreenKit::format("item%02d.png", itemNo); }


// Makes a sprite just to measure it; the sprite is not added to any node. The second argument is
// the answer when the frame gives no sprite.
float frameHeight(const std::string& frameName, float otherwise) {
    eng::Sprite* sprite = Util::createFrameSprite(frameName);
    return sprite ? sprite->getContentSize().height : otherwise;
}

} // namespace

ShopScene* ShopScene::create() { return eng::createWith(new (std::nothrow) ShopScene(), &ShopScene::init); }

eng::Scene* ShopScene::createScene() { return Util::createSceneWith(ShopScene::create(), "ShopScene"); }

ShopScene::~ShopScene() {
    // Covers a shop that is destroyed while a confirmation is still open, when removeBuyConfirm
    // has not run.
    if (shownItem) shownItem->release();
}

bool ShopScene::init() {
    if (!eng::Layer::init()) return false;
    eng::Director* director = eng::Director::getInstance();
    const eng::Size v = director->getVisibleSize();
    const eng::Vec2 origin = director->getVisibleOrigin();

    // Set before the item images are built, because makeItemImage prints this price on every tag.
    itemPrice = 3;
    // Before the status bar is built, so that the bar sees the shop's id.
    previousScene = Util::getCurrentScene();
    // The old id is already held in previousScene. In the other order the shop would remember its
    // own id and closeShop would put that back.
    Util::setCurrentScene(scene_id::kShop);

    // With the anchor in the middle and no longer ignored, a position given to this layer places
    // its centre, not its lower left corner.
    setIgnoreAnchorPointForPosition(false);
    setAnchorPoint(eng::Vec2(0.5f, 0.5f));

    ScreenKit::claimTouches(this, true);

    eng::Sprite* background = ShopKit::picture("shopbg.png", v);
    if (!background) return true;
    background->setPosition(origin + eng::Vec2(v.width / 2, v.height / 2));
    addChild(background, 0, kTagBackground);
    // The clerk, the counter front and the close button are children of the background, so their
    // positions are worked out from its size and not from the screen's.
    const eng::Size bg = background->getContentSize();

    HeaderMenuLayer::addTo(this, 8, kTagHeader);

    const Clerk& clerk = drawClerk();
    // Kept in a member because the balloon timer and finishBuyItem read the lines long after init
    // has returned.
    clerkLines = clerk.lines;
    if (eng::Sprite* clerkSprite = ShopKit::frame(clerk.picture)) {
        clerkSprite->setPosition(bg.width / 2, bg.height / 2 + clerkSprite->getContentSize().height + 5);
        background->addChild(clerkSprite, 1, kTagClerk);
    }
    // Has to follow the adding of both the background and the clerk: showFukidashi looks them up
    // by tag and shows nothing without them.
    showFukidashi(clerkLines[1]);

    eng::Sprite* front = ShopKit::picture("shopfront.png", eng::Size(bg.width, bg.height / 3));
    if (front) {
        front->setPosition(bg.width / 2, bg.height / 2);
        background->addChild(front, 2, kTagFront);
        const eng::Size f = front->getContentSize();
        eng::Menu* upper = eng::Menu::create();
        eng::Menu* lower = eng::Menu::create();
        for (int itemNo = kFirstItem; itemNo <= kLastItem; ++itemNo) {
            ItemData* record = Util::getItemData(itemNo);
            if (!record) {
                eng::log("shop: item %d has no master record, not offered", itemNo);
                continue;
            }
            // The record was fetched only to learn that it exists. Each fetched record must be
            // released by its receiver, and askBuy fetches a new one on a tap.
            record->release();
            eng::Node* normal = makeItemImage(itemNo, false);
            eng::Node* pressed = makeItemImage(itemNo, true);
            if (!normal || !pressed) continue;
            auto* item = eng::MenuItemSprite::create(normal, pressed, [this, itemNo](eng::Ref*) { askBuyItem(itemNo); });
            // Items 1 to 3 stand in the upper row, 4 and 5 in the lower one.
            if (item) (itemNo <= 3 ? upper : lower)->addItem(item);
        }
        upper->alignItemsHorizontallyWithPadding(10);
        upper->setPosition(f.width / 2, f.height / 2 + 7);
        front->addChild(upper);
        lower->alignItemsHorizontallyWithPadding(20);
        // A front 110 high gives 55 - 20 = 35, which puts the lower row under the upper one at 62.
        lower->setPosition(f.width / 2, f.height / 2 - f.height / 5.5f);
        front->addChild(lower);
    }

    if (eng::MenuItemSprite* close = ShopKit::button("button13.png", "關閉", [this](eng::Ref*) { closeShop(); })) {
        eng::Menu* menu = eng::Menu::create({close});
        menu->setPosition(bg.width / 2, 80);
        background->addChild(menu, 7);
    }
    return true;
}

// Builds the item's picture with the price tag hanging from it. It is called once for the normal
// and once for the pressed image, since a menu item needs two separate nodes. Null means the
// picture's frame is missing; without the tag's frame the picture is returned bare. Only the
// picture takes the pressed look.
eng::Node* ShopScene::makeItemImage(int itemNo, bool pressed) const {
    eng::Sprite* picture = ShopKit::frame(itemFrame(itemNo), pressed);
    if (!picture) return nullptr;
    picture->setScale(0.8f);
    if (eng::Sprite* tag = ShopKit::frame("shopnefuda.png")) {
        const eng::Size p = picture->getContentSize();
        const eng::Size t = tag->getContentSize();
        // In the picture's own coordinates its bottom edge is 0, so half the tag's height below
        // that makes the tag's top edge touch it. As a child the tag also shares the 0.8 scale.
        tag->setPosition(p.width / 2, -t.height / 2);
        picture->addChild(tag);
        if (eng::Sprite* mark = ShopKit::frame("shophane.png")) {
            // Mark, "x" and price stand at one, two and three quarters of the tag's width: 20, 40
            // and 60 on a tag 80 wide.
            mark->setPosition(t.width / 2 - t.width / 4, t.height / 2);
            tag->addChild(mark);
        }
        eng::Label* times = ShopKit::label("x", 14, kBlack);
        times->setPosition(t.width / 2, t.height / 2);
        tag->addChild(times);
        eng::Label* price = ShopKit::label(Util::formatNumber(itemPrice), 14, kBlack);
        price->setPosition(t.width / 2 + t.width / 4, t.height / 2);
        tag->addChild(price);
    }
    return picture;
}

// ---- buying --------------------------------------------------------------------------------------

void ShopScene::askBuyItem(int itemNo) {
    // The tap sound belongs here and not in askBuy, so code that opens the confirmation directly
    // does so silently.
    Util::playSE("infl.mp3");
    askBuy(itemNo);
}

void ShopScene::askBuy(int itemNo) {
    if (getChildByTag(kTagConfirm)) return;   // one confirmation at a time
    ItemData* item = Util::getItemData(itemNo);
    if (!item) {
        eng::log("shop: item %d has no master record", itemNo);
        return;
    }
    // Until shownItem takes the record over, every early return from here on has to release it.
    ModalLayer* overlay = ModalLayer::create();
    if (!overlay) {
        item->release();
        return;
    }
    const eng::Size v = eng::Director::getInstance()->getVisibleSize();
    overlay->setPosition(v.width / 2, v.height / 2);
    addChild(overlay, 9, kTagConfirm);
    // The panel is made before anything is put into shownItem, so a failure only has to undo the
    // overlay and the record.
    eng::Scale9Sprite* panel = ShopKit::dropPanel(overlay, 1.5f, 1.4f, kTagPanel);
    if (!panel) {
        overlay->removeFromParentAndCleanup(true);
        item->release();
        return;
    }
    // A record still held from an earlier confirmation is given up first, or its reference would
    // be lost.
    if (shownItem) shownItem->release();
    shownItem = item;

    const eng::Size p = panel->getContentSize();
    eng::Sprite* picture = ShopKit::addNameAndPicture(panel, item->getName(), itemFrame(itemNo));
    eng::Label* detail = ShopKit::description(item->getDetail(), p.width);
    const float above = picture ? picture->getPositionY() - picture->getContentSize().height / 2
                                : p.height - 40;
    // With that edge at 120 and a text 30 high the centre is 120 - 5 - 15 = 100, leaving a gap of
    // 5 above the text.
    detail->setPosition(p.width / 2, above - 5 - detail->getContentSize().height / 2);
    panel->addChild(detail);

    // This comes to a quarter of the panel's height, measured from the bottom: 50 on a panel 200
    // high.
    const float priceY = p.height / 2 - p.height / 4;
    if (eng::Sprite* mark = ShopKit::frame("shophane.png")) {
        mark->setPosition(p.width / 2 - mark->getContentSize().width, priceY);
        panel->addChild(mark);
    }
    eng::Label* times = ShopKit::label("x", 14, kBlack);
    times->setPosition(p.width / 2, priceY);
    panel->addChild(times);
    eng::Label* price = ShopKit::label(Util::formatNumber(itemPrice), 16, kBlack);
    price->setPosition(p.width / 2 + price->getContentSize().width, priceY);
    panel->addChild(price);

    eng::log("itemNo:%d   %s => %d個", itemNo, item->getName().c_str(), Util::getUserItemNum(itemNo));

    // The item number is captured by value, so yes buys the item this confirmation was opened for.
    eng::Menu* buttons = eng::Menu::create(
        {ShopKit::button("button5.png", "購買", [this, itemNo](eng::Ref*) { confirmBuyItem(itemNo); }),
         ShopKit::button("button11.png", "取消", [this](eng::Ref*) { cancelBuyItem(); })});
    buttons->alignItemsHorizontallyWithPadding(20);
    buttons->setPosition(p.width / 2, frameHeight("button4.png", 40));
    panel->addChild(buttons);
}

void ShopScene::confirmBuyItem(int itemNo) {
    Util::playSE("infl.mp3");
    eng::Node* overlay = getChildByTag(kTagConfirm);
    if (!overlay) return;
    const int wings = Util::getGoldWing();
    // This test only chooses between paying and the shortage popup; payForItem reads the wings
    // again inside its transaction. Exactly 3 wings are enough for a price of 3.
    if (wings < itemPrice) {
        // Nothing is charged; the confirmation stays open (and its buttons live) under the popup.
        showBuyWing();
        return;
    }
    // Done before paying, so that a second tap during the slide-out cannot buy the item twice. It
    // comes after the shortage test because yes must stay usable there.
    ShopKit::disableButtons(overlay);
    if (payForItem(itemNo, itemPrice)) {
        // The thanks wait until the panel has gone, while the purchase itself is already stored.
        ShopKit::slideOut(overlay->getChildByTag(kTagPanel), [this] { finishBuyItem(); });
    } else {
        // Nothing was stored: the clerk says so instead of thanking.
        ShopKit::slideOut(overlay->getChildByTag(kTagPanel), [this] {
            removeBuyConfirm();
            showFukidashi(kPurchaseFailed);
        });
    }
}

bool ShopScene::payForItem(int itemNo, int price) {
    SaveTransaction save;
    const int wings = save.readInt("SELECT gold_wing FROM user_status");
    // A negative count in the save is taken as 0, so the next purchase brings it to 1.
    const int stock = std::max(0, save.readInt("SELECT num FROM user_item WHERE item_no=?", {itemNo}));
    // Has to come before the values are judged: a failed read must not pass for a real balance or
    // stock.
    if (!save.ok()) return false;
    // At INT_MAX one more item would overflow the count, so the sale is refused before any wings
    // are taken.
    if (wings < price || stock == INT_MAX) {
        eng::log("shop: item %d not bought (gold wings %d, stock %d)", itemNo, wings, stock);
        return false;
    }
    // The new balance is computed from the value read above: 5 wings at a price of 3 leave 2. It
    // cannot go below 0 after the test for enough wings.
    save.write("UPDATE user_status SET gold_wing=?", {wings - price});
    // An item that was never owned may have no row, and an UPDATE would then change nothing while
    // the wings were still charged. Such an item gets a new row instead.
    if (save.hasRow("SELECT no FROM user_item WHERE item_no=?", {itemNo}))
        save.write("UPDATE user_item SET num=? WHERE item_no=?", {stock + 1, itemNo});
    else
        save.write("INSERT INTO user_item (item_no, num) VALUES(?,?)", {itemNo, stock + 1});
    // Both writes take effect together or not at all, and the caller thanks the player only when
    // this is true.
    return save.commit();
}

void ShopScene::cancelBuyItem() {
    Util::playSE("infl.mp3");
    eng::Node* overlay = getChildByTag(kTagConfirm);
    if (!overlay) return;
    // Keeps yes from paying while the panel is already on its way out.
    ShopKit::disableButtons(overlay);
    ShopKit::slideOut(overlay->getChildByTag(kTagPanel), [this] { removeBuyConfirm(); });
}

void ShopScene::finishBuyItem() {
    removeBuyConfirm();
    // Index 0 is the thank-you line, which the random draw in fukidashiTimer leaves out.
    showFukidashi(clerkLines[0]);
}

void ShopScene::removeBuyConfirm() {
    if (eng::Node* overlay = getChildByTag(kTagConfirm)) overlay->removeFromParentAndCleanup(true);
    // Clearing the pointer after the release keeps the destructor, or a second call, from
    // releasing the record again.
    if (shownItem) {
        shownItem->release();
        shownItem = nullptr;
    }
}

void ShopScene::showBuyWing() {
    // One popup at a time, since yes stays live beneath it and can be tapped again.
    if (getChildByTag(kTagShortage)) return;
    GoldWingAskLayer* popup = GoldWingAskLayer::create();
    if (!popup) return;
    eng::Director* director = eng::Director::getInstance();
    const eng::Size v = director->getVisibleSize();
    popup->setPosition(director->getVisibleOrigin() + eng::Vec2(v.width / 2, v.height / 2));
    // Z 10 puts it above the confirmation at 9, which stays open below.
    addChild(popup, 10, kTagShortage);
}

// ---- the clerk's balloon -------------------------------------------------------------------------

void ShopScene::showFukidashi(std::string text) {
    eng::Node* background = getChildByTag(kTagBackground);
    if (!background) return;
    // Cleaning up the old balloon also ends the countdown running on it, which would otherwise
    // remove the new balloon too early.
    background->removeChildByTag(kTagBalloon, true);
    eng::Node* clerk = background->getChildByTag(kTagClerk);
    if (!clerk) return;
    eng::Sprite* balloon = ShopKit::frame("shopfukidashi.png");
    if (!balloon) return;
    const eng::Size b = balloon->getContentSize();
    // Leaves 5 between the balloon and the background's right edge: on a width of 320 a balloon
    // 120 wide is centred at 255.
    balloon->setPosition(background->getContentSize().width - b.width / 2 - 5,
                         clerk->getPositionY() + clerk->getContentSize().height / 2);
    background->addChild(balloon, 3, kTagBalloon);
    // The text wraps at the balloon's width, and the height of 0 lets it take as many lines as it
    // needs.
    eng::Label* line = eng::Label::createWithSystemFont(text, ShopKit::kFont, 14, eng::Size(b.width, 0),
                                                        eng::TextHAlignment::CENTER);
    if (line) {
        line->setTextColor(kBlack);
        line->setPosition(b.width / 2, b.height / 2);
        balloon->addChild(line);
    }
    // The countdown runs on the balloon, so it lives and dies with it. It also drives the loop:
    // when no balloon is made, no further line follows from this call.
    balloon->runAction(eng::Sequence::create(eng::DelayTime::create(5.0f),
                                             eng::CallFunc::create([this] { endFukidashi(); })));
}

void ShopScene::endFukidashi() {
    if (eng::Node* background = getChildByTag(kTagBackground)) background->removeChildByTag(kTagBalloon, true);
    // Scheduled on the shop layer, because the balloon that carried the countdown has just been
    // removed.
    scheduleOnce(&ShopScene::fukidashiTimer, 5.0f);
}

void ShopScene::fukidashiTimer(float) {
    const int n = static_cast<int>(clerkLines.size());
    if (n < 2) return;
    // The draw starts at 1 to pass over the thank-you line: with four lines the index is 1, 2 or
    // 3. Fewer than two lines leave nothing to draw from.
    const int i = Util::getRand(1, n - 1);
    if (i < n) showFukidashi(clerkLines[i]);
}

// ---- closing -------------------------------------------------------------------------------------

void ShopScene::closeShop() {
    Util::playSE("infl.mp3");
    // Must come before tellHost, which goes by the id now in force, and the parent has to be read
    // before the layer is removed from it.
    Util::setCurrentScene(previousScene);
    tellHost(Util::getCurrentScene(), getParent());
    // Removal may drop the last reference to the shop while this method is still running; the
    // extra one keeps it alive until the end.
    retain();
    removeFromParentAndCleanup(true);
    release();
}

void ShopScene::tellHost(int sceneId, eng::Node* host) {
    // Only the home screen (not on the repayment day) and the betting screen show what was bought.
    if (sceneId != scene_id::kKeiba && sceneId != scene_id::kRoom) return;
    // The cast gives null for a null host as well as for one that is not an ItemHost, so both are
    // passed over.
    if (auto* itemHost = dynamic_cast<ItemHost*>(host)) itemHost->itemUseChanged();
}
