/*
 * Runs the lottery kiosk screen, where numbered tickets and scratch cards are sold and a waiting
 * scratch card is brought in. Everything that changes hangs under one background node: a top menu,
 * a ticket panel or a scratch panel, each of which clears that node before building itself. A
 * purchase goes from a check to a sliding confirmation, then to KujiStore, and the result is shown
 * once the confirmation has slid away. Panels find their labels again by tag, and both share the
 * tags of the count and total labels. m_menu_mode tells late callbacks which panel is open.
 */
#include "lottery/KujiScene.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <new>

#include "ActionEase.h"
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
#include "Touch.h"
#include "Transition.h"
#include "Audio.h"
#include "core/AppPlatform.h"
#include "core/Util.h"
#include "core/UtilKeys.h"
#include "kit/FooterMenuLayer.h"
#include "kit/HeaderMenuLayer.h"
#include "kit/MessageLayer.h"
#include "kit/ModalLayer.h"
#include "lottery/KujiHistoryScene.h"
#include "lottery/KujiParts.h"
#include "lottery/KujiRules.h"
#include "lottery/KujiScratchCardLayer.h"
#include "lottery/KujiStore.h"
#include "kit/ScreenKit.h"
#include "kit/Screens.h"

using eng::Color3B;
using eng::Label;
using eng::Menu;
using eng::MenuItemSprite;
using eng::Node;
using eng::Size;
using eng::Sprite;
using eng::Vec2;

namespace {

// The product is taken in 64 bits and held at INT32_MAX before it is narrowed for formatNumber. A
// count of 10 passes 1000, while 30,000,000 would give 3,000,000,000, which no longer fits an int.
std::string totalText(int count) {
    return "合計 " + Util::formatNumber(static_cast<int>(std::min<int64_t>(int64_t(count) * 100, INT32_MAX))) + "元";
}

// The count shown in a count box (blue, right-aligned in a label `width` wide, centred on the box) and
// its unit "張" `gap` points right of the box.
void addCountLabels(Node* bg, const eng::Rect& box, float width, float gap) {
    // The fixed width makes the right alignment work: a second digit grows to the left and the
    // unit beside the box stays put. The text starts at "1" because both panels open with a count
    // of 1, and setTotal later finds the label by its tag.
    Label* count = Label::createWithSystemFont("1", ScreenKit::kFont, 14, Size(width, 0), eng::TextHAlignment::RIGHT);
    count->setTextColor(eng::Color4B(0, 0, 255, 255));
    count->setPosition(box.getMidX(), box.getMidY());
    bg->addChild(count, 8, KujiScene::kTagCountLabel);
    Label* unit = KujiParts::label("張", 14, KujiParts::kBlue);
    // Labels are placed by their centre, so half the unit's width is added to put its left edge
    // `gap` points past the box.
    unit->setPosition(box.getMaxX() + gap + unit->getContentSize().width / 2, box.getMidY());
    bg->addChild(unit, 8);
}

} // namespace

eng::Scene* KujiScene::createScene() { return Util::createSceneWith(KujiScene::create(), "KujiScene"); }

KujiScene* KujiScene::create() { return eng::createWith(new (std::nothrow) KujiScene(), &KujiScene::init); }

KujiScene::~KujiScene() = default;

// Builds the parts that outlive every panel, which are the background, header, footer, return
// button and touch handler, and then opens the top menu. It returns false before anything is added
// if the base layer cannot be set up.
bool KujiScene::init() {
    if (!initWithColor(eng::Color4B(255, 255, 255, 255))) return false;
    Util::setCurrentScene(scene_id::kKuji);
    m_kuji_type = KujiRules::kKindRandom;
    m_menu_mode = kModeTop;
    Util::setUserDefaultInt(keys::kStartRoulette, 0);
    KujiParts::loadSheet();

    const Size v = KujiParts::visibleSize();
    const Vec2 o = KujiParts::visibleOrigin();
    // The panels, the balloon and the count sheet are all children of this node, so clearing its
    // children wipes the kiosk while the header, footer and return button survive.
    Sprite* bg = KujiParts::frameOr("kujiuriba.png", v);
    bg->setPosition(o + Vec2(v.width / 2, v.height / 2));
    addChild(bg, 0, kTagBackground);

    HeaderMenuLayer* header = HeaderMenuLayer::addTo(this, 12, kTagHeader);
    FooterMenuLayer::addTo(this, 10, kTagFooter);

    // The return button: level with a title bar whose top lies 10 below the status bar.
    MenuItemSprite* back = KujiParts::button("button_return.png", [this](Node* item) { onKujiReturn(item); });
    back->setTag(kTagFirstItem);
    // Without a header the top of the visible area stands in for the header's lower edge. With
    // that edge at 518 and a title bar 44 high, the button's centre lies at 518 - 10 - 22 = 486.
    const float barBottom = header ? header->getBoundingBox().getMinY() : o.y + v.height;
    const Size titleBar = KujiParts::frameSize("titlebar.png", Size(v.width, 44));
    Menu* backMenu = Menu::create({back});
    backMenu->setPosition(o.x + 10 + back->getContentSize().width / 2, barBottom - 10 - titleBar.height / 2);
    addChild(backMenu, 11, kTagReturnMenu);

    // The count boxes are plain pictures, not menu items, so taps on them arrive through this
    // handler and are matched by position in onKujiTouchEnded.
    ScreenKit::claimTouches(this, false, [this](eng::Touch* touch) { onKujiTouchEnded(touch); });

    // This must come before the check for waiting cards: createTopMenu clears the background and
    // shows its own balloon, which would replace the reminder.
    createTopMenu();

    // Cards paid for but not yet scratched are kept in the stored stock, so one is brought in as
    // soon as the screen opens. The reminder gives way to the usual greeting after two seconds.
    if (Util::getScratchRmainNum() > 0) {
        showScratch();
        showFukidashi("有沒刮開的刮刮獎。");
        runAction(eng::Sequence::create(eng::DelayTime::create(2.0f),
                                        eng::CallFunc::create([this]() { showFukidashi("要買些什麼？"); })));
    }
    return true;
}

// Looked up by tag on each call and null when the node is absent, which is why the methods that
// build on it test the result first.
Node* KujiScene::background() const { return getChildByTag(kTagBackground); }

// Gives the world height 5 points under the return button's lower edge, used as a ceiling by the
// balloon and the count sheet. A button whose lower edge is at 470 gives 465. Without the button
// the top of the visible area is returned, so the ceiling falls back to the screen's edge.
float KujiScene::belowReturnButton() const {
    Node* menu = getChildByTag(kTagReturnMenu);
    Node* item = menu ? menu->getChildByTag(kTagFirstItem) : nullptr;
    if (!item) return KujiParts::visibleOrigin().y + KujiParts::visibleSize().height;
    return item->convertToWorldSpace(Vec2(0, 0)).y - 5;
}

// Turns a point measured from the visible area's lower left corner into the background's own
// coordinates. The picture need not start at that corner, so children laid out against the screen
// have to pass through here. Without a background the point comes back unchanged.
Vec2 KujiScene::toBackground(const Vec2& visiblePoint) const {
    Node* bg = background();
    return bg ? bg->convertToNodeSpace(KujiParts::visibleOrigin() + visiblePoint) : visiblePoint;
}

// Used at the start and whenever the return button leaves a panel. Clearing the background also
// removes the balloon and an open count sheet, so everything is built anew.
void KujiScene::createTopMenu() {
    Node* bg = background();
    if (!bg) return;
    bg->removeAllChildrenWithCleanup(true);
    const Size v = KujiParts::visibleSize();

    // The tutorial belongs to the first visit: the flag is read here and set below, so later calls
    // skip the block. The message starts just above the background's top edge and slides to the
    // middle of the visible area.
    if (Util::getUserDefaultInt(keys::kTutorial18) == 0) {
        if (MessageLayer* tutorial = MessageLayer::create()) {
            tutorial->setTutorial(keys::kTutorial18);
            const Size bs = bg->getContentSize();
            tutorial->setPosition(bs.width / 2, bs.height + tutorial->getContentSize().height / 2);
            bg->addChild(tutorial, 13, kTagTutorial);
            tutorial->runAction(ScreenKit::backSlide(Vec2(bs.width / 2, toBackground(Vec2(0, v.height / 2)).y)));
        }
        Util::setUserDefaultInt(keys::kTutorial18, 1);
    }

    m_menu_mode = kModeTop;
    showFukidashi("要買些什麼？");

    MenuItemSprite* kuji = KujiParts::button("kuji_button3.png", [this](Node* item) {
        Util::playSE("infl.mp3");
        // The button is switched off before the panel replaces the menu it belongs to, so a
        // further tap cannot start the change twice.
        static_cast<eng::MenuItem*>(item)->setEnabled(false);
        createKujiMenu();
    });
    MenuItemSprite* scratch = KujiParts::button("kuji_button4.png", [this](Node* item) {
        Util::playSE("infl.mp3");
        static_cast<eng::MenuItem*>(item)->setEnabled(false);
        createScratchMenu();
    });
    kuji->setTag(kTagFirstItem);
    scratch->setTag(kTagSecondItem);
    Menu* menu = Menu::create({kuji, scratch});
    menu->alignItemsVerticallyWithPadding(15);
    const Size b = kuji->getContentSize();
    // Short screens place the menu two button heights below the middle, taller ones three. With
    // buttons 50 high, a height of 480 gives 240 - 100 = 140 and a height of 568 gives 284 - 150 =
    // 134. createKujiTypeMenu uses the same rule, so the two menus stand in the same place.
    const float y = v.height / 2 - b.height * (v.height <= 480 ? 2 : 3);
    menu->setPosition(toBackground(Vec2(b.width + 20, y)));
    bg->addChild(menu, 0, kTagTopMenu);
}

// Shows the clerk's words in a balloon. The old balloon is removed first, so there is one at a
// time and the latest text wins. Text in square brackets is handed to colourBracketed with blue,
// which is how callers stress a date.
void KujiScene::showFukidashi(const std::string& text) {
    Node* bg = background();
    if (!bg) return;
    if (Node* old = bg->getChildByTag(kTagBalloon)) old->removeFromParentAndCleanup(true);
    Sprite* balloon = KujiParts::frameOr("fukidashi_left.png", Size(180, 100));
    const Size s = balloon->getContentSize();
    // Its own height above the middle, but never up under the return button (the 320 x 480 frame).
    const float top = bg->convertToNodeSpace(Vec2(0, belowReturnButton())).y;
    // The lower of two heights is taken. With a background 480 high and a balloon 100 high the
    // first is 240 + 100 = 340. If the ceiling is at 380, the second is 380 - 50 = 330, and that
    // one is used.
    balloon->setPosition(toBackground(Vec2(KujiParts::visibleSize().width / 2, 0)).x - s.width / 3,
                         std::min(bg->getContentSize().height / 2 + s.height, top - s.height / 2));
    bg->addChild(balloon, 9, kTagBalloon);

    Label* label = Label::createWithSystemFont(text, ScreenKit::kFont, 16, Size(s.width, 0), eng::TextHAlignment::CENTER,
                                               eng::TextVAlignment::CENTER);
    label->setTextColor(eng::Color4B(0, 0, 0, 255));
    label->setPosition(s.width / 2, s.height / 2);
    balloon->addChild(label, 0, kTagBalloonLabel);
    ScreenKit::colourBracketed(label, KujiParts::kBlue);
}

// Steps back one level: a panel returns to the top menu, and the top menu leaves for the casino.
void KujiScene::onKujiReturn(Node* button) {
    Util::playSE("infl.mp3");
    if (m_menu_mode != kModeTop) {
        createTopMenu();
        return;
    }
    // An invisible modal layer covers the screen while the button animates and the scene fades, so
    // nothing else can be started. It is not taken down here because the whole scene is being
    // replaced.
    if (ModalLayer* blocker = ModalLayer::create()) {
        blocker->setBackgroundOpacity(0);
        blocker->setTag(kTagOverlay);
        addChild(blocker);
    }
    button->runAction(eng::Sequence::create(Util::buttonScaleAction(), eng::CallFunc::create([]() {
        Screens::replaceWithFade(screen::kCasino, 2.5f);
    })));
}

// Each count box exists only while its panel is open, so finding the tag is enough to know which
// panel was touched. The touch is first converted to the background's space, in which the boxes'
// bounds are given.
void KujiScene::onKujiTouchEnded(eng::Touch* touch) {
    Node* bg = background();
    if (!bg) return;
    const Vec2 at = bg->convertToNodeSpace(touch->getLocation());
    if (Node* box = bg->getChildByTag(kTagKujiCountBox); box && box->getBoundingBox().containsPoint(at)) {
        // A sequential set is always ten tickets, so its count cannot be edited. The sheet opens
        // for random tickets alone.
        if (m_kuji_type == KujiRules::kKindSequential)
            showFukidashi("連號的彩卷\n只能購買10張。");
        else
            showKujiSheetInput();
        return;
    }
    if (Node* box = bg->getChildByTag(kTagScratchCountBox); box && box->getBoundingBox().containsPoint(at)) {
        if (m_scratch_num == 20)
            showFukidashi("一天之內只能\n購買20張喔。");
        else
            showScratchSheetInput();
    }
}

namespace {

// The lowest point, in world points, of a node of a panel: a menu by its items (a menu spans the
// screen), any other node by its box.
float worldBottom(Node* node) {
    // An empty menu yields the largest float, which leaves the caller's minimum untouched.
    if (dynamic_cast<Menu*>(node)) {
        float lowest = std::numeric_limits<float>::max();
        for (Node* item : node->getChildren()) lowest = std::min(lowest, worldBottom(item));
        return lowest;
    }
    // A bounding box is given in the parent's coordinates, so the parent has to do the conversion.
    // A node without a parent returns its raw lower edge.
    const eng::Rect box = node->getBoundingBox();
    Node* parent = node->getParent();
    return parent ? parent->convertToWorldSpace(Vec2(box.getMinX(), box.getMinY())).y : box.getMinY();
}

} // namespace

// A panel placed by its rules reaches under the navigation bar in the 320 x 568 frame (the scratch panel
// starts four label heights below the middle, and its box, total and buy button follow): the open panel
// is lifted until its lowest node stands 5 points above the bar. The balloon and the tutorial stay.
void KujiScene::keepPanelAboveFooter() {
    // Has to be called after the last node of a panel is added, since it measures what is there
    // and moves all of it by one amount, keeping the spacing.
    Node* bg = background();
    Node* footer = getChildByTag(kTagFooter);
    if (!bg || !footer) return;
    const float barTop = convertToWorldSpace(Vec2(0, footer->getBoundingBox().getMaxY())).y;
    auto inPanel = [](Node* child) { return child->getTag() != kTagBalloon && child->getTag() != kTagTutorial; };
    float lowest = std::numeric_limits<float>::max();
    for (Node* child : bg->getChildren()) {
        if (inPanel(child)) lowest = std::min(lowest, worldBottom(child));
    }
    // With the bar's top at 50 and the lowest node at 30, the lift is 50 + 5 - 30 = 25 points. A
    // result of zero or less means the panel already clears the bar, and the panel is never moved
    // down.
    const float lift = barTop + 5 - lowest;
    if (lowest == std::numeric_limits<float>::max() || lift <= 0) return;
    for (Node* child : bg->getChildren()) {
        if (inPanel(child)) child->setPositionY(child->getPositionY() + lift);
    }
    // The lift is remembered because selectKind rebuilds the kind menu afterwards, and the new
    // menu has to land on the row that was raised.
    m_panel_lift += lift;
}

// ---- Ticket panel ---------------------------------------------------------------------------------

void KujiScene::createKujiMenu() {
    Node* bg = background();
    if (!bg) return;
    bg->removeAllChildrenWithCleanup(true);
    // Lift and kind are reset before createKujiTypeMenu runs, since it reads both: the lift for
    // its height and the kind for the tint. A value left from an earlier visit would misplace the
    // menu.
    m_panel_lift = 0;
    m_menu_mode = kModeTicket;
    m_kuji_type = KujiRules::kKindRandom;
    m_kuji_num = 1;
    createKujiTypeMenu();
    const Size v = KujiParts::visibleSize();

    Node* kindMenu = bg->getChildByTag(kTagKindMenu);
    // The count box takes its height from the kind menu, so both sit on one row. If that menu is
    // missing, the middle of the background is used.
    const float rowY = kindMenu ? kindMenu->getPositionY() : bg->getContentSize().height / 2;
    Node* box = KujiParts::nineSlice("nyuryoku.png", Size(100, 30));
    box->setPosition(toBackground(Vec2(v.width / 2, 0)).x, rowY);
    bg->addChild(box, 7, kTagKujiCountBox);
    const eng::Rect boxRect = box->getBoundingBox();

    // The label is 20 points narrower than the box, which keeps the right-aligned digits 10 points
    // inside the frame.
    addCountLabels(bg, boxRect, 100 - 20, 2);

    // The date is one integer whose last four digits are month and day: ending in 0315, it gives 3
    // by / 100 % 100 and 15 by % 100.
    const int today = Util::getDateInteger(0);
    const int bought = static_cast<int>(Util::getKujiArray(today).size());
    Label* todayLabel = KujiParts::label(KujiParts::format("%d/%d購買數  %d/%d張", today / 100 % 100, today % 100, bought, 10), 14,
                                         KujiParts::kBlack);
    todayLabel->setHorizontalAlignment(eng::TextHAlignment::LEFT);
    // Half the label's own width is added to the box's left edge, so the text starts flush with
    // the box whatever its length.
    todayLabel->setPosition(boxRect.getMinX() + todayLabel->getContentSize().width / 2,
                            boxRect.getMaxY() + 5 + todayLabel->getContentSize().height / 2);
    bg->addChild(todayLabel, 8, kTagTodayLabel);

    Label* total = KujiParts::label(totalText(1), 16, KujiParts::kRed);
    total->setPosition(toBackground(Vec2(v.width / 2, 0)).x,
                       boxRect.getMinY() - 5 - total->getContentSize().height / 2);
    bg->addChild(total, 8, kTagTotalLabel);

    MenuItemSprite* buy = KujiParts::button("button5.png", [this](Node*) { checkKujiPurchase(); });
    buy->setTag(kTagFirstItem);
    Menu* buyMenu = Menu::create({buy});
    buyMenu->setPosition(bg->getContentSize().width / 2,
                         total->getBoundingBox().getMinY() - 5 - buy->getContentSize().height / 2);
    bg->addChild(buyMenu, 8, kTagBuyMenu);

    MenuItemSprite* history = KujiParts::button("button10.png", [this](Node* item) { openHistory(item); });
    history->setTag(kTagFirstItem);
    Menu* historyMenu = Menu::create({history});
    const Size hs = history->getContentSize();
    historyMenu->setPosition(toBackground(Vec2(v.width - 1.5f * hs.width, 0)).x,
                             total->getBoundingBox().getMinY() - 10 - hs.height / 2);
    bg->addChild(historyMenu, 8, kTagHistoryMenu);
    // The total and the buy and history buttons hang below the count box, so the panel can be
    // measured only once they are all in place.
    keepPanelAboveFooter();

    showFukidashi("彩卷一張100元。");
}

// Builds the pair of kind buttons with the current one tinted. It runs when the panel opens and
// again after each change of kind, so the tint follows m_kuji_type without any button being
// updated in place.
void KujiScene::createKujiTypeMenu() {
    Node* bg = background();
    if (!bg) return;
    auto kindButton = [this](const char* frameName, int kind) {
        MenuItemSprite* item = KujiParts::button(frameName, [this, kind](Node*) { selectKind(kind); });
        // Both pictures are tinted so that the chosen button keeps its colour while it is held
        // down.
        if (kind == m_kuji_type) {
            item->getNormalImage()->setColor(KujiParts::kChosen);
            item->getSelectedImage()->setColor(KujiParts::kChosen);
        }
        return item;
    };
    MenuItemSprite* sequential = kindButton("kuji_button2.png", KujiRules::kKindSequential);
    MenuItemSprite* random = kindButton("kuji_button1.png", KujiRules::kKindRandom);
    sequential->setTag(kTagFirstItem);
    random->setTag(kTagSecondItem);
    Menu* menu = Menu::create({sequential, random});
    menu->alignItemsVerticallyWithPadding(15);
    const Size v = KujiParts::visibleSize();
    const Size b = sequential->getContentSize();
    const float y = v.height / 2 - b.height * (v.height <= 480 ? 2 : 3);
    // The lift is zero on the first build, and keepPanelAboveFooter then raises the menu with the
    // rest. On a rebuild it is added here: a rule height of 134 with a lift of 25 gives 159.
    menu->setPosition(toBackground(Vec2(b.width + 20, y + m_panel_lift)));
    bg->addChild(menu, 0, kTagKindMenu);
}

// Changes the kind and everything that depends on it. Tapping the kind already chosen does
// nothing, so a typed count is not lost that way.
void KujiScene::selectKind(int kind) {
    if (kind == m_kuji_type) return;
    Node* bg = background();
    if (!bg) return;
    Util::playSE("infl.mp3");
    // This must be set before the menu is rebuilt, because createKujiTypeMenu tints the button
    // that matches it.
    m_kuji_type = kind;
    if (Node* old = bg->getChildByTag(kTagKindMenu)) old->removeFromParentAndCleanup(true);
    createKujiTypeMenu();
    const bool sequential = kind == KujiRules::kKindSequential;
    showFukidashi(sequential ? "連號一共是10張。" : "隨機是每次購買1張。");
    // The count follows the kind: ten for a sequential set, and back to one for random, even if
    // another count had been typed before.
    m_kuji_num = sequential ? 10 : 1;
    setTotal(m_kuji_num);
}

// Updates the display only; the callers set m_kuji_num or m_scratch_num themselves. It serves both
// panels because addCountLabels and the two total labels use the same tags, and a label that is
// not there is skipped.
void KujiScene::setTotal(int count) {
    Node* bg = background();
    if (!bg) return;
    if (auto* label = dynamic_cast<Label*>(bg->getChildByTag(kTagCountLabel))) label->setString(std::to_string(count));
    if (auto* label = dynamic_cast<Label*>(bg->getChildByTag(kTagTotalLabel))) label->setString(totalText(count));
}

void KujiScene::openHistory(Node* button) {
    Util::playSE("infl.mp3");
    // The overlay tag doubles as a busy mark: while a confirmation or a blocker is up, the history
    // does not open.
    if (getChildByTag(kTagOverlay)) return;
    if (ModalLayer* blocker = ModalLayer::create()) {
        blocker->setBackgroundOpacity(0);
        blocker->setTag(kTagOverlay);
        addChild(blocker);
    }
    button->runAction(eng::Sequence::create(Util::buttonScaleAction(), eng::CallFunc::create([this]() {
        // The history is pushed on top, so this scene stays underneath with its panel and counts.
        // The blocker is then removed, or it would still be catching taps when the player comes
        // back.
        eng::Director::getInstance()->pushScene(Screens::createScene(screen::kKujiHistory));
        if (Node* blocker = getChildByTag(kTagOverlay)) blocker->removeFromParentAndCleanup(true);
    })));
}

// ---- The count sheet --------------------------------------------------------------------------------

void KujiScene::showKujiSheetInput() { showSheetInput(Member::Kuji); }
void KujiScene::showScratchSheetInput() { showSheetInput(Member::Scratch); }

// Opens the sheet for typing a count. `member` decides which count fills the field and, through
// applyCountInput, which limit applies and where the result goes. A sheet that is already open is
// left as it is.
void KujiScene::showSheetInput(Member member) {
    Node* bg = background();
    if (!bg || bg->getChildByTag(kTagSheetOverlay)) return;
    ModalLayer* overlay = ModalLayer::create();
    if (!overlay) return;
    const Size v = KujiParts::visibleSize();
    const Size win = eng::Director::getInstance()->getWinSize();
    overlay->setPosition(bg->convertToNodeSpace(Vec2(win.width / 2, win.height / 2)));
    // The sheet is a child of the background, unlike the purchase confirmation, so rebuilding a
    // panel removes it as well.
    bg->addChild(overlay, 13, kTagSheetOverlay);

    const Size picture = KujiParts::frameSize("popup.png", Size(280, 240));
    // The picture is stretched to one and a half times its width but keeps 10 points free on the
    // screen: 280 becomes 420, which a screen 320 wide cuts to 310.
    const Size panelSize(std::min(picture.width * 1.5f, v.width - 10), picture.height);
    Node* panel = KujiParts::nineSlice("popup.png", panelSize);
    const Vec2 o = KujiParts::visibleOrigin();
    // One panel height below the top, but never up under the return button, which stays above the sheet.
    const float centreY = std::min(o.y + v.height - panelSize.height, belowReturnButton() - panelSize.height / 2);
    panel->setPosition(overlay->convertToNodeSpace(Vec2(o.x + v.width / 2, centreY)));
    overlay->addChild(panel, 1, kTagPanel);

    Label* title = KujiParts::label(KujiParts::format("購買張數(1張 %d元)", KujiRules::kTicketPrice, 0, 0, 0), 16, KujiParts::kBlack);
    title->setPosition(panelSize.width / 2, panelSize.height - 10 - title->getContentSize().height / 2);
    panel->addChild(title);
    // It starts empty and is filled by applyCountInput when the typed count is refused.
    Label* error = KujiParts::label("", 14, KujiParts::kRed, "Helvetica-Bold");
    error->setPosition(panelSize.width / 2, title->getBoundingBox().getMinY() - 10 - 8);
    panel->addChild(error, 1, kTagErrorLabel);

    eng::Scale9Sprite* field = eng::Scale9Sprite::createWithSpriteFrameName("nyuryoku.png");
    // If the field's frame cannot be loaded there is no edit box. The sheet still opens, so it can
    // be closed, and applyCountInput then checks an empty text.
    eng::EditBox* edit = field ? eng::EditBox::create(Size(100, 30), field) : nullptr;
    if (edit) {
        edit->setFontSize(15);
        edit->setFontColor(Color3B(0, 0, 0));
        // The length limit does not enforce the range: 999 can still be typed, and checkCountInput
        // has to judge it when the button is pressed.
        edit->setMaxLength(3);
        edit->setReturnType(eng::EditBox::KeyboardReturnType::DONE);
        edit->setInputMode(eng::EditBox::InputMode::NUMERIC);
        edit->setDelegate(this);
        edit->setText(std::to_string(member == Member::Kuji ? m_kuji_num : m_scratch_num));
        edit->setPosition(panelSize.width / 2, panelSize.height / 2 + 10);
        panel->addChild(edit, 14, kTagEditBox);
        Label* unit = KujiParts::label("張", 16, KujiParts::kBlue);
        unit->setPosition(edit->getBoundingBox().getMaxX() + 5 + unit->getContentSize().width / 2,
                          edit->getPositionY());
        panel->addChild(unit, 14);
    } else {
        eng::log("lottery: the count field cannot be built");
    }

    // The first button applies the typed text. The second closes the sheet and leaves the count as
    // it was.
    Menu* buttons = Menu::create({KujiParts::button("button3.png", [this, member](Node*) { applyCountInput(member); }),
                                  KujiParts::button("button4.png", [this](Node*) {
                                      Util::playSE("infl.mp3");
                                      closeSheet();
                                  })});
    buttons->getChildren()[0]->setTag(kTagFirstItem);
    buttons->getChildren()[1]->setTag(kTagSecondItem);
    buttons->alignItemsHorizontallyWithPadding(5);
    buttons->setPosition(panelSize.width / 2, KujiParts::frameSize("button4.png", Size(100, 40)).height + 30);
    panel->addChild(buttons, 1, kTagPopupButtons);
    // The keyboard is opened last, when the field has been placed and belongs to the panel.
    if (edit) edit->openKeyboard();
}

// Fades the sheet out and then removes it. The buttons are disabled and the keyboard is closed at
// once, so the sheet takes no more input during the half second of the fade.
void KujiScene::closeSheet() {
    Node* bg = background();
    Node* overlay = bg ? bg->getChildByTag(kTagSheetOverlay) : nullptr;
    if (!overlay) return;
    if (Node* panel = overlay->getChildByTag(kTagPanel)) {
        KujiParts::disableMenu(panel->getChildByTag<Menu>(kTagPopupButtons));
        if (auto* edit = panel->getChildByTag<eng::EditBox>(kTagEditBox)) edit->closeKeyboard();
    }
    overlay->setTag(-1);   // a new sheet may open while this one fades
    overlay->runAction(eng::Sequence::create(eng::FadeOut::create(0.5f), eng::RemoveSelf::create()));
}

// Reads the field, checks it against 10 tickets or 20 scratch cards, and stores the count of the
// matching kind. The limit here is a full day's allowance; what was already bought today is
// counted only when the buy button is pressed.
void KujiScene::applyCountInput(Member member) {
    Util::playSE("infl.mp3");
    Node* bg = background();
    Node* overlay = bg ? bg->getChildByTag(kTagSheetOverlay) : nullptr;
    Node* panel = overlay ? overlay->getChildByTag(kTagPanel) : nullptr;
    if (!panel) return;
    auto* error = panel->getChildByTag<Label>(kTagErrorLabel);
    auto* edit = panel->getChildByTag<eng::EditBox>(kTagEditBox);
    // An earlier refusal is cleared first, so an old message cannot stand beside a count that is
    // now accepted.
    if (error) error->setString("");
    const bool kuji = member == Member::Kuji;
    const KujiRules::CountCheck check = KujiRules::checkCountInput(
        edit ? edit->getText() : "", kuji ? 10 : 20, kuji ? "每天最多10張。" : "每天最多20張。");
    // On refusal the sheet stays open with the reason shown, and neither the stored count nor the
    // panel changes.
    if (!check.accepted()) {
        if (error) error->setString(check.message);
        return;
    }
    (kuji ? m_kuji_num : m_scratch_num) = check.value;
    setTotal(check.value);
    closeSheet();
}

// ---- Purchase -----------------------------------------------------------------------------------------

void KujiScene::checkKujiPurchase() {
    Util::playSE("infl.mp3");
    // The day's purchases are read again at the press instead of being taken from the label,
    // because the panel may have stayed open past midnight.
    const int bought = static_cast<int>(Util::getKujiArray(Util::getDateInteger(0)).size());
    const std::string refusal = KujiRules::checkTicketPurchase(bought, Util::getMoney(), m_kuji_num, m_kuji_type);
    if (!refusal.empty()) {
        showFukidashi(refusal);
        return;
    }
    showKujiBuyConfirm();
}

void KujiScene::showKujiBuyConfirm() { showBuyConfirm(Member::Kuji); }
void KujiScene::showScratchBuyConfirm() { showBuyConfirm(Member::Scratch); }

// Slides in the question before a purchase, for either kind. It gives up if an overlay is already
// there, because closeConfirm and showBuying find the panel through that one tag.
void KujiScene::showBuyConfirm(Member member) {
    if (!background() || getChildByTag(kTagOverlay)) return;
    ModalLayer* overlay = ModalLayer::create();
    if (!overlay) return;
    // As a child of the scene at depth 13, it lies above the return button's menu at 11, unlike
    // the count sheet.
    addChild(overlay, 13, kTagOverlay);
    const Size v = KujiParts::visibleSize();
    const Vec2 o = KujiParts::visibleOrigin();
    const bool kuji = member == Member::Kuji;
    const Size picture = KujiParts::frameSize("popup.png", Size(280, 240));
    // The scratch text takes one line where the ticket text takes two, so its panel is a fifth
    // lower.
    const Size panelSize(std::min(picture.width * 1.5f, v.width - 10), picture.height * (kuji ? 1.0f : 0.8f));
    Node* panel = KujiParts::nineSlice("popup.png", panelSize);
    // The panel starts out of sight: on a visible height of 568 with a panel 240 high its centre
    // is at 808 and its lower edge at 688. backSlide then brings it to the middle.
    panel->setPosition(overlay->convertToNodeSpace(o + Vec2(v.width / 2, v.height + panelSize.height)));
    overlay->addChild(panel, 1, kTagPanel);
    panel->runAction(ScreenKit::backSlide(overlay->convertToNodeSpace(o + Vec2(v.width / 2, v.height / 2))));

    Label* title = KujiParts::label(kuji ? "要購買彩卷嗎？" : "要購買刮刮彩嗎？", 16, KujiParts::kBlack);
    title->setPosition(panelSize.width / 2, panelSize.height - 10 - title->getContentSize().height / 2);
    panel->addChild(title);
    const int count = kuji ? m_kuji_num : m_scratch_num;
    // Counts are at most 20 by the sheet's check, so the product stays within 2000 and fits an
    // int.
    const std::string price = Util::formatNumber(count * KujiRules::kTicketPrice);
    std::string body;
    if (kuji) {
        body = std::string("[") + (m_kuji_type == KujiRules::kKindSequential ? "連號" : "隨機") + "]  " +
               std::to_string(count) + "張\n" + price + "元";
    } else {
        body = std::to_string(count) + "張 " + price + "元";
    }
    Label* bodyLabel = Label::createWithSystemFont(body, ScreenKit::kFont, 16, Size(0, 0), eng::TextHAlignment::CENTER);
    bodyLabel->setTextColor(eng::Color4B(0, 0, 255, 255));
    bodyLabel->setPosition(panelSize.width / 2, panelSize.height / 2);
    panel->addChild(bodyLabel);

    Menu* buttons = KujiParts::popupButtons({
        {"button1.png", [this, kuji](Node*) { kuji ? purchaseKuji() : purchaseScratch(); }},
        {"button2.png",
         [this](Node*) {
             Util::playSE("infl.mp3");
             closeConfirm(nullptr);
         }},
    });
    buttons->getChildren()[0]->setTag(kTagFirstItem);
    buttons->getChildren()[1]->setTag(kTagSecondItem);
    buttons->alignItemsHorizontallyWithPadding(20);
    buttons->setPosition(panelSize.width / 2, KujiParts::frameSize("button4.png", Size(100, 40)).height);
    panel->addChild(buttons, 1, kTagPopupButtons);
}

// Slides the panel out through the top, runs `after`, and removes the overlay. If there is no
// overlay with a panel, it returns at once and `after` is not run.
void KujiScene::closeConfirm(const std::function<void()>& after) {
    Node* overlay = getChildByTag(kTagOverlay);
    Node* panel = overlay ? overlay->getChildByTag(kTagPanel) : nullptr;
    if (!panel) return;
    const Vec2 target(panel->getPositionX(), overlay->getContentSize().height + panel->getContentSize().height);
    // The slide in may still be running, and two movements on one panel would pull against each
    // other.
    panel->stopAllActions();
    panel->runAction(eng::Sequence::create(ScreenKit::backSlide(target),
                                           eng::CallFunc::create([overlay, after]() {
                                               // The overlay still holds its tag while `after`
                                               // runs, so an `after` that calls showBuyConfirm
                                               // would be turned away. The removal comes last
                                               // because it also takes down the panel whose action
                                               // is running this.
                                               if (after) after();
                                               overlay->removeFromParentAndCleanup(true);
                                           })));
}

// Swaps the question for a waiting text. Removing the buttons keeps the purchase from being
// confirmed twice. False means that no confirmation is open, and the purchase methods then stop
// before anything is drawn or stored.
bool KujiScene::showBuying() {
    Node* overlay = getChildByTag(kTagOverlay);
    Node* panel = overlay ? overlay->getChildByTag(kTagPanel) : nullptr;
    if (!panel) return false;
    panel->removeAllChildrenWithCleanup(true);
    Label* buying = KujiParts::label("正在購買…", 14, KujiParts::kBlue);
    buying->setPosition(panel->getContentSize().width / 2, panel->getContentSize().height / 2);
    panel->addChild(buying);
    return true;
}

// Draws the tickets, stores them with the new balance, and reports once the panel has slid away.
// The limits were checked by checkKujiPurchase before the confirmation opened.
void KujiScene::purchaseKuji() {
    Util::playSE("infl.mp3");
    Node* bg = background();
    if (!bg || !showBuying()) return;

    const int cash = Util::getMoney();
    const int today = Util::getDateInteger(0);
    std::vector<int> taken;
    // Each stored entry's first value is its ticket number. Giving today's numbers to the draw
    // keeps the new tickets from repeating one already owned.
    for (const auto& entry : Util::getKujiArray(today)) taken.push_back(entry.first);
    const KujiRules::Rand rand = [](int a, int b) { return Util::getRand(a, b); };
    const std::vector<int> tickets = m_kuji_type == KujiRules::kKindSequential
                                         ? KujiRules::drawSequentialTickets(taken, rand)
                                         : KujiRules::drawRandomTickets(m_kuji_num, taken, rand);
    // The price follows the tickets actually drawn, not the count on display. Ten tickets cost
    // 1000, so cash of 1500 is stored as 500.
    const int price = static_cast<int>(tickets.size()) * KujiRules::kTicketPrice;
    const bool stored = KujiStore::buyTickets(tickets, today, std::max(0, cash - price));

    // The count is read back from the store rather than added up, so after a failed purchase the
    // label still shows what is really owned.
    const int bought = static_cast<int>(Util::getKujiArray(today).size());
    if (auto* label = bg->getChildByTag<Label>(kTagTodayLabel)) {
        label->setString(KujiParts::format("%d/%d購買數  %d/%d張", today / 100 % 100, today % 100, bought, 10));
    }
    if (!stored) {
        eng::log("lottery: the tickets could not be stored; nothing was charged");
        closeConfirm([this]() { showFukidashi("購買失敗。"); });
        return;
    }
    closeConfirm([this]() {
        const int tomorrow = Util::getDateInteger(1);
        showFukidashi("多謝惠顧〜。\n開獎結果\n[" + KujiParts::monthDay(tomorrow) + "](明天)公佈。");
    });
}

// ---- Scratch panel ------------------------------------------------------------------------------------

namespace {
constexpr int kScratchPerDay = 20;
constexpr int kTagScratchCardLayer = 25;   // the paid card on the kiosk (a leaving card loses the tag)
} // namespace

// Builds the scratch panel downward from the day's label: the paid side on the left and, when a
// video is ready, the free side on the right.
void KujiScene::createScratchMenu() {
    Node* bg = background();
    if (!bg) return;
    bg->removeAllChildrenWithCleanup(true);
    m_panel_lift = 0;
    m_menu_mode = kModeScratch;
    m_scratch_num = 1;
    const Size bs = bg->getContentSize();
    const int today = Util::getDateInteger(0);
    const int bought = Util::getScratchBuyNum(today);
    const bool full = bought >= kScratchPerDay;

    Label* todayLabel = KujiParts::label(
        KujiParts::format("[%d/%d]購買數  %d/%d張", today / 100 % 100, today % 100, bought, kScratchPerDay), 14,
        KujiParts::kBlack);
    todayLabel->setHorizontalAlignment(eng::TextHAlignment::LEFT);
    // The rest of the panel is measured from this label. With a background 568 high and a label 16
    // high its centre is at 284 - 64 = 220 and its lower edge at 212, so the count box below is
    // centred at 212 - 5 - 15 = 192.
    todayLabel->setPosition(bs.width / 2, bs.height / 2 - 4 * todayLabel->getContentSize().height);
    bg->addChild(todayLabel, 8, kTagTodayLabel);
    const float belowToday = todayLabel->getBoundingBox().getMinY();

    // The paid side, in the left half.
    Node* box = KujiParts::nineSlice("nyuryoku.png", Size(80, 30));
    box->setPosition(bs.width / 4 + 10, belowToday - 5 - 15);
    bg->addChild(box, 7, kTagScratchCountBox);
    const eng::Rect boxRect = box->getBoundingBox();
    addCountLabels(bg, boxRect, 80 - 20, 5);
    Label* total = KujiParts::label(totalText(1), 16, KujiParts::kRed);
    total->setPosition(boxRect.getMidX() + 10, boxRect.getMinY() - 5 - total->getContentSize().height / 2);
    bg->addChild(total, 8, kTagTotalLabel);
    MenuItemSprite* buy = KujiParts::button("button5.png", [this](Node*) { checkScratchPurchase(); });
    buy->setTag(kTagFirstItem);
    // A full day darkens the button but leaves it working: pressing it brings the balloon that
    // explains the limit.
    if (full) buy->getNormalImage()->setColor(KujiParts::kPressed);
    Menu* buyMenu = Menu::create({buy});
    buyMenu->setPosition(total->getPositionX(), total->getBoundingBox().getMinY() - 5 - buy->getContentSize().height / 2);
    bg->addChild(buyMenu, 8, kTagBuyMenu);

    showFukidashi("刮刮彩\n1張100元喔。");

    if (Sprite* divider = KujiParts::frame("kuji_shikirisen.png")) {
        divider->setPosition(bs.width / 2, belowToday - 10 - divider->getContentSize().height / 2);
        bg->addChild(divider, 7);
    }

    // The free side, in the right half, only while a video is ready.
    if (!AppPlatform::isAdMovie()) {
        // Both ways out of this method adjust the panel, each after its last node has been added.
        keepPanelAboveFooter();
        return;
    }
    Label* free = Label::createWithSystemFont("看影片\n免費獲得1張！", ScreenKit::kFont, 14, Size(0, 0), eng::TextHAlignment::CENTER);
    free->setTextColor(eng::Color4B(0, 0, 0, 255));
    free->setPosition(bs.width * 3 / 4 - 20, belowToday - 10 - free->getContentSize().height / 2);
    bg->addChild(free, 8, kTagFreeLabel);
    MenuItemSprite* freeButton = KujiParts::button("kuji_button5.png", [this](Node*) { startScratchAdMovie(); });
    freeButton->setTag(kTagFirstItem);
    if (full) freeButton->getNormalImage()->setColor(KujiParts::kPressed);
    Menu* freeMenu = Menu::create({freeButton});
    // The free button takes the height of the buy button. The lift comes afterwards and moves
    // both, so they stay level.
    freeMenu->setPosition(free->getPositionX(), buyMenu->getPositionY());
    bg->addChild(freeMenu, 8, kTagFreeMenu);
    keepPanelAboveFooter();
}

// Looks for a reason to refuse in a fixed order: the day is full, the cash is short, the count
// would pass the limit. With 15 bought, 6 wanted and 500 in cash, the player hears about the cash
// first; with enough cash, 15 + 6 = 21 is refused for the limit.
void KujiScene::checkScratchPurchase() {
    Util::playSE("infl.mp3");
    const int bought = Util::getScratchBuyNum(Util::getDateInteger(0));
    const std::string full = "每天最多20張。";
    if (bought >= kScratchPerDay) {
        showFukidashi(full);
    } else if (Util::getMoney() < int64_t(m_scratch_num) * KujiRules::kTicketPrice) {
        showFukidashi("現金不夠哎。");
    } else if (bought + m_scratch_num > kScratchPerDay) {
        showFukidashi(full);
    } else {
        showScratchBuyConfirm();
    }
}

void KujiScene::purchaseScratch() {
    Util::playSE("infl.mp3");
    Node* bg = background();
    if (!bg || !showBuying()) return;

    const int cash = Util::getMoney();
    const int today = Util::getDateInteger(0);
    const int bought = Util::getScratchBuyNum(today);
    const int stock = Util::getScratchRmainNum();
    // The store receives the new totals, not the differences. With 3 bought today, 1 card in stock
    // and 1000 in cash, buying 2 passes 5, 3 and 800. The stock is separate from the day's count
    // because unscratched cards remain in it.
    const bool stored = KujiStore::buyScratchCards(today, bought + m_scratch_num, stock + m_scratch_num,
                                                   std::max(0, cash - m_scratch_num * KujiRules::kTicketPrice));
    const int nowBought = Util::getScratchBuyNum(today);
    if (auto* label = bg->getChildByTag<Label>(kTagTodayLabel)) {
        label->setString(
            KujiParts::format("%d/%d購買數  %d/%d張", today / 100 % 100, today % 100, nowBought, kScratchPerDay));
    }
    if (!stored) {
        closeConfirm([this]() { showFukidashi("購買失敗。"); });
        return;
    }
    // The card comes in only after the confirmation has left.
    closeConfirm([this]() { showScratchCard(); });
}

void KujiScene::showScratchCard() {
    // The clerk talks of scratch cards only while the scratch panel is open (a free card may arrive on
    // another panel); the card comes whichever panel is open.
    if (m_menu_mode == kModeScratch) showFukidashi("多謝惠顧〜。\n快點刮開看看吧。");
    showScratch();
    // The mode is tested again after the two seconds, since the player may have moved to another
    // panel whose balloon must not be replaced.
    runAction(eng::Sequence::create(eng::DelayTime::create(2.0f), eng::CallFunc::create([this]() {
        if (m_menu_mode == kModeScratch) showFukidashi("刮刮彩\n1張100元喔。");
    })));
}

void KujiScene::showScratch() {
    // A card already on the kiosk works through the raised stock itself.
    if (getChildByTag(kTagScratchCardLayer)) return;
    KujiScratchCardLayer* card = KujiScratchCardLayer::create();
    if (!card) return;
    const Size v = KujiParts::visibleSize();
    const Vec2 o = KujiParts::visibleOrigin();
    // The card starts wholly beyond the right edge, waits three quarters of a second and slides to
    // the middle in half a second. At depth 11 it lies above the footer and below the header and
    // the confirmations.
    card->setPosition(o + Vec2(v.width + card->getContentSize().width / 2, v.height / 2));
    addChild(card, 11, kTagScratchCardLayer);
    card->runAction(eng::Sequence::create(eng::DelayTime::create(0.75f),
                                          eng::MoveTo::create(0.5f, o + Vec2(v.width / 2, v.height / 2))));
}

// Free cards count towards the same 20 a day, so the limit is checked before a video is started.
// The watch reports back once with the outcome, which selects completeAdMovie or cancelAdMovie.
void KujiScene::startScratchAdMovie() {
    Util::playSE("infl.mp3");
    if (Util::getScratchBuyNum(Util::getDateInteger(0)) >= kScratchPerDay) {
        showFukidashi("每天最多20張。");
        return;
    }
    adMovieWatch.start(this, [this](bool rewarded) {
        if (rewarded) completeAdMovie();
        else cancelAdMovie();
    });
    AppPlatform::sendTrackingEvent("tracking_event_id_scratch_movie");
}

void KujiScene::completeAdMovie() {
    AppPlatform::setAdMovieDelegate(nullptr);
    eng::Audio::resumeBackgroundMusic();
    const int today = Util::getDateInteger(0);
    // One card is added to both the day's count and the stock. A free card has no price, so -1
    // goes where purchaseScratch passes the new balance. This is done before the background is
    // looked up, so the earned card does not depend on what is on screen.
    const bool stored =
        KujiStore::buyScratchCards(today, Util::getScratchBuyNum(today) + 1, Util::getScratchRmainNum() + 1, -1);
    Node* bg = background();
    if (!bg) return;
    if (!stored) {
        showFukidashi("購買失敗。");
        return;
    }
    // The day's count is the scratch panel's; another panel shows no such label.
    auto* label = m_menu_mode == kModeScratch ? bg->getChildByTag<Label>(kTagTodayLabel) : nullptr;
    // The mode matters because the ticket panel uses the same tag for its own count, which the
    // scratch figures would otherwise overwrite.
    if (label) {
        label->setString(KujiParts::format("%d/%d購買數  %d/%d張", today / 100 % 100, today % 100,
                                           Util::getScratchBuyNum(today), kScratchPerDay));
    }
    showScratchCard();
}

void KujiScene::cancelAdMovie() {
    AppPlatform::setAdMovieDelegate(nullptr);
    eng::Audio::resumeBackgroundMusic();
    // With a confirmation or blocker already up, the failure notice is left out, since a second
    // overlay with the same tag would confuse the lookups.
    if (getChildByTag(kTagOverlay)) return;
    showAdMovieFailure();
}

// Uses the same overlay and panel tags as the purchase confirmation, so closeConfirm can slide it
// away too. It does not look for an open overlay itself; cancelAdMovie does that first.
void KujiScene::showAdMovieFailure() {
    ModalLayer* overlay = ModalLayer::create();
    if (!overlay) return;
    addChild(overlay, 13, kTagOverlay);
    const Size v = KujiParts::visibleSize();
    const Vec2 o = KujiParts::visibleOrigin();
    const Size picture = KujiParts::frameSize("popup.png", Size(280, 240));
    const Size ps(std::min(picture.width * 1.5f, v.width - 10), picture.height);
    Node* panel = KujiParts::nineSlice("popup.png", ps);
    panel->setPosition(overlay->convertToNodeSpace(o + Vec2(v.width / 2, v.height + ps.height)));
    overlay->addChild(panel, 1, kTagPanel);
    panel->runAction(ScreenKit::backSlide(overlay->convertToNodeSpace(o + Vec2(v.width / 2, v.height / 2))));
    Label* text = KujiParts::label("無法播放影片", 15, KujiParts::kBlack);
    text->setPosition(ps.width / 2, ps.height - 50);
    panel->addChild(text, 1);
    Menu* buttons = KujiParts::popupButtons({{"button4.png", [this](Node*) {
                                                 Util::playSE("infl.mp3");
                                                 closeConfirm(nullptr);
                                             }}});
    buttons->getChildren()[0]->setTag(kTagFirstItem);
    buttons->setPosition(ps.width / 2, 30);
    panel->addChild(buttons, 1, kTagPopupButtons);
}

// Once the video has ended, completeAdMovie or cancelAdMovie has already resumed the music, so
// this covers just the case where the screen goes away first.
void KujiScene::onExit() {
    // Leaving while the free-card video is awaited: the paused music plays again.
    if (adMovieWatch.isWaiting()) eng::Audio::resumeBackgroundMusic();
    eng::LayerColor::onExit();
}
