/*
 * Shows ticket purchases as a drill-down of three views, all built as children of one background
 * sprite. A view starts with beginView(), which empties the background, is filled from the records
 * that Util returns and ends with addBackButton(). The touch handlers find the row under the
 * finger by its tag, which is the month or day number itself, and open the next view down; the
 * back button leads up again. monthNumbers and dayNumbers carry those tags from the list builders
 * to the touch handlers.
 */
#include "lottery/KujiHistoryScene.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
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
#include "Scene.h"
#include "ScrollView.h"
#include "Sprite.h"
#include "Touch.h"
#include "core/Util.h"
#include "kit/ModalLayer.h"
#include "lottery/KujiParts.h"
#include "kit/ScreenKit.h"

using eng::Label;
using eng::Node;
using eng::Size;
using eng::Sprite;
using eng::Vec2;

namespace {

// The pattern must take the prize text first and the count second; snprintf cuts a longer result
// at 127 bytes.
std::string prizeLine(const char* pattern, const char* prize, int count) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, pattern, prize, count);
    return buffer;
}

// Names the view a back button stands on, not the one it leads to.
enum View { kMonthView = 0, kDayView = 1, kResultView = 2 };

} // namespace

eng::Scene* KujiHistoryScene::createScene() { return Util::createSceneWith(KujiHistoryScene::create(), "KujiHistoryScene"); }

KujiHistoryScene* KujiHistoryScene::create() {
    return eng::createWith(new (std::nothrow) KujiHistoryScene(), &KujiHistoryScene::init);
}

bool KujiHistoryScene::init() {
    if (!eng::Layer::init()) return false;
    // Loaded before the first view is built, because the rows and the back button look for their
    // pictures in the frame cache.
    KujiParts::loadSheet();
    const Size v = KujiParts::visibleSize();
    const Vec2 o = eng::Director::getInstance()->getVisibleOrigin();
    Sprite* bg = Sprite::create("bg_none.png");
    if (!bg) {
        eng::log("lottery history: the picture bg_none.png is missing");
        // A plain sprite of the visible size takes the picture's place, since every view hangs on
        // this node and beginView() gives up without it.
        bg = Sprite::create();
        bg->setTextureRect(eng::Rect(0, 0, v.width, v.height));
    }
    bg->setPosition(o + Vec2(v.width / 2, v.height / 2));
    addChild(bg, 0, kTagBackground);

    auto* listener = eng::EventListenerTouchOneByOne::create();
    // A touch claimed for a row still goes on to the other listeners, so pressing a row does not
    // keep it from them.
    listener->setSwallowTouches(false);
    listener->onTouchBegan = [this](eng::Touch* touch, eng::Event*) { return onHistoryTouchBegan(touch); };
    listener->onTouchEnded = [this](eng::Touch* touch, eng::Event*) { onHistoryTouchEnded(touch); };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);

    showMonthList();
    return true;
}

Sprite* KujiHistoryScene::createMenuItem(const std::string& text, int tag) {
    Sprite* row = KujiParts::frameOr("baitobar.png", Size(200, 20));
    row->setTag(tag);
    Label* label = KujiParts::label(text, 16, KujiParts::kBlack);
    label->setPosition(row->getContentSize().width / 2, row->getContentSize().height / 2);
    row->addChild(label);
    return row;
}

// Removing all children also removes their tags, so a later lookup of kTagScroll finds nothing in
// the result view and row touches are ignored there. False means that the background is missing;
// the callers then stop with their own list already emptied.
bool KujiHistoryScene::beginView(const std::string& title) {
    Node* bg = getChildByTag(kTagBackground);
    if (!bg) return false;
    bg->removeAllChildrenWithCleanup(true);
    const Size v = KujiParts::visibleSize();
    Label* label = KujiParts::label(title, 18, KujiParts::kBlack);
    // The place is worked out in screen points and then converted, because the background picture
    // need not be the size of the visible area.
    label->setPosition(bg->convertToNodeSpace(
        eng::Director::getInstance()->getVisibleOrigin() +
        Vec2(v.width / 2, v.height - label->getContentSize().height / 2 - 10)));
    bg->addChild(label, 1, kTagTitle);
    return true;
}

void KujiHistoryScene::addList(const std::vector<int>& numbers) {
    Node* bg = getChildByTag(kTagBackground);
    if (!bg) return;
    // The address of the list, not its contents, tells months from days, so callers have to pass
    // the member itself: a copy of monthNumbers would be split up as days.
    const bool months = &numbers == &monthNumbers;
    const Size v = KujiParts::visibleSize();
    const float rowHeight = KujiParts::frameOr("baitobar.png", Size(200, 20))->getContentSize().height;
    eng::LayerColor* container = eng::LayerColor::create(eng::Color4B(0, 0, 255, 0));
    const Size size(v.width, rowHeight * numbers.size());
    container->setContentSize(size);
    for (size_t i = 0; i < numbers.size(); ++i) {
        const int n = numbers[i];
        // 202403 splits into 2024 and 3; 20240315 splits into 2024, 3 (315 / 100) and 15.
        const std::string text = months ? KujiParts::format("%d年%d月", n / 100, n % 100)
                                        : KujiParts::format("%d年%d月%d日", n / 10000, n % 10000 / 100, n % 100);
        Sprite* row = createMenuItem(text, n);
        // Node coordinates grow upwards, so the first row takes the highest place: three rows of
        // 20 points make a height of 60 with centres at 50, 30 and 10.
        row->setPosition(size.width / 2, size.height - rowHeight / 2 - rowHeight * i);
        container->addChild(row);
    }
    eng::ScrollView* scroll = eng::ScrollView::create(Size(v.width, v.height / 1.5f), container);
    scroll->setContentSize(size);
    scroll->setDirection(eng::ScrollView::Direction::VERTICAL);
    scroll->setBounceable(false);
    scroll->setIgnoreAnchorPointForPosition(false);
    scroll->setAnchorPoint(Vec2(0.5f, 0.5f));
    scroll->setPosition(bg->getContentSize().width / 2, bg->getContentSize().height / 2);
    // A negative offset moves the container down, towards the top end of the list, where the
    // newest month or day stands.
    scroll->setContentOffset(Vec2(0, -size.height), false);
    bg->addChild(scroll, 0, kTagScroll);
}

// `argument` is read only by the result view's button, as the month whose days it reopens. Both
// values are captured by copy, since the press comes long after this call has returned.
void KujiHistoryScene::addBackButton(int view, int argument) {
    Node* bg = getChildByTag(kTagBackground);
    if (!bg) return;
    eng::MenuItemSprite* item = KujiParts::button("button4.png", [this, view, argument](Node* button) {
        Util::playSE("infl.mp3");
        if (view == kMonthView) {
            // The blocker's tag marks that leaving has begun: a second press during the animation
            // finds it and returns, where another popScene() would take the screen beneath away
            // too.
            if (getChildByTag(kTagBlocker)) return;
            if (ModalLayer* blocker = ModalLayer::create()) {
                blocker->setBackgroundOpacity(0);
                addChild(blocker, 999, kTagBlocker);
            }
            // The scene is popped as the last step of the sequence, so the button's scaling is
            // seen to its end.
            button->runAction(eng::Sequence::create(Util::buttonScaleAction(), eng::CallFunc::create([]() {
                eng::Director::getInstance()->popScene();
            })));
        } else if (view == kDayView) {
            showMonthList();
        } else {
            showDayList(argument);
        }
    });
    item->setTag(1);
    eng::Menu* menu = eng::Menu::create({item});
    const Size v = KujiParts::visibleSize();
    const Size b = item->getContentSize();
    // The button's centre stands one full button size in from the top right corner: in a visible
    // area of 320 x 480 a 60 x 30 button is centred on (260, 450).
    Vec2 at = bg->convertToNodeSpace(eng::Director::getInstance()->getVisibleOrigin() +
                                     Vec2(v.width - b.width, v.height - b.height));
    // One button height below the top edge the button would cover the view's title: it stands 5 points
    // below the title instead.
    if (Node* title = bg->getChildByTag(kTagTitle)) {
        const eng::Rect t = title->getBoundingBox();
        // Title box and button are both in the background's space, so they compare directly. With
        // the title's bottom at 450 and its right end at 250, a 60 x 30 button at (260, 450)
        // reaches up to 465 and left to 230, so its centre drops to 430. A title ending at 230 or
        // before leaves the button where it was.
        if (at.y + b.height / 2 > t.getMinY() - 5 && at.x - b.width / 2 < t.getMaxX())
            at.y = t.getMinY() - 5 - b.height / 2;
    }
    menu->setPosition(at);
    bg->addChild(menu, 1, kTagBackMenu);
}

void KujiHistoryScene::showMonthList() {
    monthNumbers.clear();
    if (!beginView("たからくじ購入履歴")) return;
    for (const auto& entry : Util::getAllKuji()) monthNumbers.push_back(entry.first);
    // Year and month in one number sort like dates, so descending order puts the newest first.
    std::sort(monthNumbers.begin(), monthNumbers.end(), std::greater<int>());
    addList(monthNumbers);
    addBackButton(kMonthView, 0);
}

// monthNumbers stays filled while days are shown. The touch handlers still search it first, but a
// six-digit month such as 202403 matches no row tagged with an eight-digit day.
void KujiHistoryScene::showDayList(int month) {
    dayNumbers.clear();
    if (!beginView(KujiParts::format("%d年%d月のくじ", month / 100, month % 100))) return;
    for (const auto& entry : Util::getAllKujiMonth(month)) dayNumbers.push_back(entry.first);
    std::sort(dayNumbers.begin(), dayNumbers.end(), std::greater<int>());
    addList(dayNumbers);
    addBackButton(kDayView, month);
}

KujiHistoryScene::Result KujiHistoryScene::resultText(const std::vector<int>& statuses) {
    int groups[6] = {0, 0, 0, 0, 0, 0};   // waiting, tiers 1 to 4, no prize
    // Anything outside 0 to 4 is counted as no prize, so an unexpected status cannot index past
    // the array.
    for (int status : statuses) groups[status >= 0 && status <= 4 ? status : 5] += 1;
    Result result;
    // One win settles the kind even while other tickets wait: {0, 3, 5} gives kind 1 with the line
    // of the third tier alone.
    if (groups[1] + groups[2] + groups[3] + groups[4] > 0) {
        if (groups[1]) result.text += prizeLine("1等(%s)   %d枚\n", "250萬元", groups[1]);
        if (groups[2]) result.text += prizeLine("2等(%s)   %d枚\n", "5萬元", groups[2]);
        if (groups[3]) result.text += prizeLine("3等(%s)     %d枚\n", "2500元", groups[3]);
        result.kind = 1;
    } else if (groups[5] == static_cast<int>(statuses.size())) {
        // Reached when nothing won and nothing waits: {5, 5} fills groups[5] up to the list's size
        // of 2. An empty list comes here as well, since 0 equals 0.
        result.text = "アタリなし";
        result.kind = 2;
    } else {
        // No win yet and at least one ticket at status 0, as in {0, 5}.
        result.text = "抽選待ち";
        result.kind = 3;
    }
    return result;
}

void KujiHistoryScene::showKujiList(int day) {
    dayNumbers.clear();
    if (!beginView(KujiParts::format("%d年%d月%d日のくじ", day / 10000, day % 10000 / 100, day % 100))) return;
    Node* bg = getChildByTag(kTagBackground);
    const std::map<int, int> tickets = Util::getKujiArray(day);
    // Not null here, because beginView() has just added it.
    Node* title = bg->getChildByTag(kTagTitle);
    Label* count = KujiParts::label("購入枚数  " + Util::formatNumber(static_cast<int>(tickets.size())) + "枚", 18,
                                    KujiParts::kBlue);
    count->setPosition(title->getPositionX(), title->getPositionY() - title->getContentSize().height / 2 -
                                                  count->getContentSize().height / 2 - 100);
    bg->addChild(count, 1, kTagCount);

    std::vector<int> statuses;
    // The map's value is the ticket's status; its key, the ticket, matters only for the count
    // above.
    for (const auto& entry : tickets) statuses.push_back(entry.second);
    const Result result = resultText(statuses);
    Label* text = Label::createWithSystemFont(result.text, ScreenKit::kFont, 18);
    text->setHorizontalAlignment(eng::TextHAlignment::LEFT);
    // Fixing the width to the measured one, with height 0 for no limit, gives the left alignment a
    // box to work in while the block as a whole stays centred.
    text->setDimensions(text->getContentSize().width, 0);
    const eng::Color3B colour = result.kind == 1   ? KujiParts::kRed
                                : result.kind == 2 ? eng::Color3B(128, 128, 128)
                                                   : KujiParts::kBlue;
    text->setTextColor(eng::Color4B(colour.r, colour.g, colour.b, 255));
    text->setPosition(bg->getContentSize().width / 2, bg->getContentSize().height / 2);
    bg->addChild(text, 1, kTagResult);
    // Dropping the last two digits gives the month to return to: 20240315 becomes 202403.
    addBackButton(kResultView, day / 100);
}

namespace {

// The row under a point, by the numbers of a list, looked up in the container.
Sprite* rowAt(Node* container, const std::vector<int>& numbers, const Vec2& at) {
    for (int n : numbers) {
        // The cast gives null for an absent tag too, so numbers of the list that is not on the
        // screen are passed over.
        auto* row = dynamic_cast<Sprite*>(container->getChildByTag(n));
        if (row && row->getBoundingBox().containsPoint(at)) return row;
    }
    return nullptr;
}

} // namespace

// Returning true claims the touch, which is what brings onHistoryTouchEnded() for it; a touch
// beside the rows is declined and has no end to handle.
bool KujiHistoryScene::onHistoryTouchBegan(eng::Touch* touch) {
    Node* bg = getChildByTag(kTagBackground);
    auto* scroll = bg ? bg->getChildByTag<eng::ScrollView>(kTagScroll) : nullptr;
    Node* container = scroll ? scroll->getContainer() : nullptr;
    // Rows scrolled out of the window keep their place in the container and would be hit without
    // this test.
    if (!container || !scroll->getViewRect().containsPoint(touch->getLocation())) return false;
    // Converting into the container's space takes the scroll offset into account, so the point
    // compares directly with the rows' boxes.
    const Vec2 at = container->convertToNodeSpace(touch->getLocation());
    Sprite* row = rowAt(container, monthNumbers, at);
    if (!row) row = rowAt(container, dayNumbers, at);
    if (!row) return false;
    row->setColor(KujiParts::kPressed);
    return true;
}

// The row under the finger at release is the one that opens, whichever row was pressed. The scroll
// view is looked up afresh, as the view may have changed since the press.
void KujiHistoryScene::onHistoryTouchEnded(eng::Touch* touch) {
    Node* bg = getChildByTag(kTagBackground);
    auto* scroll = bg ? bg->getChildByTag<eng::ScrollView>(kTagScroll) : nullptr;
    Node* container = scroll ? scroll->getContainer() : nullptr;
    if (!container) return;
    const bool inside = scroll->getViewRect().containsPoint(touch->getLocation());
    const Vec2 at = container->convertToNodeSpace(touch->getLocation());
    // Copies: opening a view refills the lists.
    const std::vector<int> months = monthNumbers;
    const std::vector<int> days = dayNumbers;
    // Months first, then days: a missed row is tinted back, a hit one opens its view.
    auto follow = [&](const std::vector<int>& numbers, const std::function<void(int)>& open) {
        for (int n : numbers) {
            auto* row = dynamic_cast<Sprite*>(container->getChildByTag(n));
            if (!row) continue;
            if (inside && row->getBoundingBox().containsPoint(at)) {
                // open() empties the background and this container with it, so the loop has to end
                // here without touching either the row or the container again.
                open(n);
                return true;
            }
            // Also clears the tint of the pressed row when the finger has slid off it or out of
            // the window.
            row->setColor(eng::Color3B::WHITE);
        }
        return false;
    };
    // Once a month has opened, the container belongs to a removed view and must not be searched
    // for days.
    if (follow(months, [this](int month) { showDayList(month); })) return;
    follow(days, [this](int day) { showKujiList(day); });
}
