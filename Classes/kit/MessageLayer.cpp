/*
 * Runs a queue of text lines through one window, each line replacing the text and portrait of the
 * one before. setTutorial fills the queue from the script and shows the first line; from then on
 * taps reach showNextMessage, which locks input, draws a line and schedules unlock. With the queue
 * empty the same method ends the window, either by a slide out or through a flag that update acts
 * on at the next frame. Both endings meet in removeSelf, which detaches the layer before it
 * reports to the callback.
 */
#include "kit/MessageLayer.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "ActionEase.h"
#include "ActionInstant.h"
#include "ActionInterval.h"
#include "Director.h"
#include "EventDispatcher.h"
#include "EventListenerTouch.h"
#include "Label.h"
#include "Log.h"
#include "Sprite.h"
#include "SpriteFrameCache.h"
#include "Touch.h"
#include "core/Util.h"
#include "core/UtilKeys.h"
#include "kit/ScreenKit.h"

namespace {

constexpr float kLineLockSeconds = 0.75f;
constexpr float kCloseSeconds = 0.5f;
constexpr float kDropSeconds = 0.5f;
constexpr float kStandardHeight = 480.0f;
// Stacking order inside the window picture: the text lies over the arrow and the arrow over the
// portrait.
constexpr int kZPortrait = 2;
constexpr int kZArrow = 3;
constexpr int kZText = 4;
constexpr const char* kPortraitName = "MessageLayer.portrait";

// A sprite of a loaded sheet frame, or null (logged) when no sheet has it.
float screenHeight() { return eng::Director::getInstance()->getWinSize().height; }

} // namespace

// The table is built on the first call and lives until the program ends, so setTutorial can hold a
// pointer into it. An entry without lines, such as kTutorial13, queues nothing, and a window that
// was not told to close when empty then leaves through the discard flag.
const std::vector<TutorialStep>& tutorialScript() {
    static const std::vector<TutorialStep> script = {
    {keys::kTutorial1, 3, {
      "真頭疼啊。\n負債根本沒有減少〜。",
      "總之，先去賭兩把吧。",
    }},
    {keys::kTutorial2, 7, {
      "今天就去賭馬好了。",
      "去賽馬場看看。",
    }},
    {keys::kTutorial3, 7, {
      "現在只能去這個賽馬場啊。",
    }},
    {keys::kTutorial4, 7, {
      "今天要下注哪一匹",
      "喔！\n天不應的賠率最低。",
      "就是說奪冠機率最高。",
      "那就選[天不應]好了！",
      "選定[天不應]。",
    }},
    {keys::kTutorial5, 7, {
      "然後要買幾張馬卷呢。",
      "這裡1張50元啊。",
      "原來如此〜。\n那麼就先買100張好了。",
    }},
    {keys::kTutorial6, 7, {
      "好了。\n全部搞定。",
      "按[購買]鍵開始比賽！",
    }},
    {keys::kTutorial7, 7, {
      "超屌！\n贏了！",
      "太輕鬆了。",
      "欠債很快就要還清了\n簡單。",
      "但是，請注意並不是每次都是熱門選手奪冠。",
    }},
    {keys::kTutorial8, -1, {
      "今天也去玩會拉霸吧。",
      "先選擇要打哪台機子。",
    }},
    {keys::kTutorial9, -1, {
      "這台機器是一次50元的。",
      "按START按鈕開始。",
      "再按紅色按鈕停止",
    }},
    {keys::kTutorial10, 4, {
      "啊〜。\n賭博真開心。",
      "哎唷。\n到處玩玩鬧鬧\n一天就這麼過去了。",
      "討債人會找上門來，\n還是不要整天玩玩鬧鬧的了〜。",
      "還不上錢就麻煩大了…",
      "…但是我賭贏了也能賺錢\n要怎麼辦喔。",
      "好久沒有\n去小姐姐的店裡坐坐了\n去玩會吧！",
    }},
    {keys::kTutorial11, 4, {
      "現在也去不起比較貴的店\n就去經常去的那家好了。",
      "記得好像是在一樓。",
    }},
    {keys::kTutorial12, 4, {
      "今天要指名哪位小姐好呢。",
    }},
    {keys::kTutorial13, -1, {}},
    {keys::kTutorial14, 4, {
      "果然還是姐姐最好\n善解人意！",
      "給這位小姐送禮物讓她開心\n滿足的話就會給不錯的回禮喔。",
      "有了這個好東西\n賭博也能多贏了。",
      "今天就稍微\n送一點禮物好了。",
    }},
    {keys::kTutorial15, 5, {
      "還想去賭場再賺點錢呢。",
      "想要更多的錢。",
      "讓老婆去打工賺錢好了。",
    }},
    {keys::kTutorial16, -1, {
      "有人來了？",
      "能送錢上門的客人真是不錯～",
      "上門拿錢的客人好討人厭。",
      "也不知道是哪種，開門看看吧。",
    }},
    {keys::kTutorial17, -1, {
      "老婆還在等我呢\n差不多該回家了吧。",
    }},
    {keys::kTutorial18, -1, {
      "買彩卷看看我的運勢如何。",
      "光買彩卷可用不了一天\n可以隨便買喔。",
      "要是中了個一等獎\n那就是人生的大逆轉咯〜。",
    }},
    {keys::kTutorial19, 5, {
      "讓老婆在這裡打工\n勤勞的老婆，幫我賺錢。",
    }},
    {keys::kTutorial20, 0, {
      "等老婆打完工\n還有一段時間呢。",
      "好吧。\n那俺就去賭一會啦。",
      "老婆，要加油喔。",
    }},
    {keys::kTutorial21, 0, {
      "這次能還上的話\n看看要不要搬到好一點的地方。",
      "馬上就可以搬去\n往上一個級別的地方。",
    }},
    {keys::kTutorial22, 0, {
      "這麼說來，之前\n從夜總會的小姐那裡\n拿到了好東西來著。",
      "因為送了不少禮物\n所以就給我當作回禮呢。",
      "好像是要在賽馬場使用\n去試試看吧。",
    }},
    {keys::kTutorial23, -1, {}},
    {keys::kTutorial24, 0, {
      "我最喜歡賽馬場的感覺。",
      "倍率高的應該能賺的更多吧！",
      "可是一張馬卷500元，不能亂下注。",
    }},
    {keys::kTutorial25, 0, {
      "我已經可以看到還清債務的模樣了。",
      "這就是俺的[人生記錄]",
    }},
    {keys::kTutorial26, 0, {
      "這次要送點什麼好呢。",
      "好像送不同的東西，小姐的反應也不同",
      "這位小姐喜歡的好像是這個吧。",
    }},
    {keys::kTutorial27, 0, {
      "哈！",
      "反應很不錯呢。",
      "雖然好像不是最喜歡的東西，反正也挺喜歡的樣子。",
      "也有完全沒反應的時候呢。",
      "只能一件件送了看她的反應了～。",
      "女人還真是可怕…",
      "接下來。",
      "老婆還在等我呢\n差不多該回家了吧。",
    }},
    {keys::kTutorial28, 0, {
      "哎呀。",
      "今天好像還沒有去買刮刮彩。",
      "刮開3個銀色\n部分的刮刮彩呢。",
      "看看今天能拿到幾片金羽毛～。",
    }},
    {keys::kTutorial29, 0, {
      "太棒了！\n今天也獲得了金羽毛！",
      "明天還要繼續刮。",
    }},
    {keys::kTutorial30, 0, {
      "喔！",
      "老婆在努力幹活呢。",
      "我也要給她加油打氣。",
      "點擊老婆可以加速打工時間。",
    }},
    {keys::kTutorial31, 0, {
      "終點前，最後的直道！！",
      "把俺的氣勢傳給賽馬！！",
      "看到上面的氣勢條了嗎。",
      "按下STOP的按鍵停止，由顏色決定氣勢。",
      "氣勢由強到弱分別是[紅色][黃色][黃綠色]",
      "選中[紅色]就能到第一名！",
      "[黃色]排名上升4名\n[黃綠色]排名上升2名。",
      "運氣再差也不要停在[黑色]…",
      "我的氣勢在操縱著比賽！！",
    }},
    {keys::kTutorial32, 6, {
      "好了，回家咯。",
    }},
    {keys::kTutorial33, 0, {
      "話說好像之前從儲物櫃裡找出了奇怪的東西。",
      "很久以前的貓的裝飾物。",
      "擺出來看看吧。",
    }},
    {keys::kTutorial34, 6, {
      "啊！",
      "之前從夜總會的姐姐那裡拿到了道具來著。",
      "好像可以讓拉霸更容易中獎。",
      "用用看看效果。",
    }},
    {keys::kTutorial35, 0, {
      "噢！\n趁著店員在看別處，偷偷敲拉霸機台。",
      "但是敲台子被店員看到\n就完蛋了。",
      "贏了的錢會被拿走當作罰金。\n有時候還會直接現金變0…",
      "後怕的話就按START繼續正常拉霸。",
    }},
    {keys::kTutorial36, -1, {}},
    };
    return script;
}

MessageLayer* MessageLayer::create() {
    return eng::createWith(new (std::nothrow) MessageLayer(), &MessageLayer::init);
}

MessageLayer::~MessageLayer() = default;

// Removal waits for a frame so that whoever called setTutorial or showNextMessage still has a live
// window when the call returns, for instance to pass it on to dropIn.
void MessageLayer::update(float) {
    if (discard) {
        // Cleared before removeSelf, because the layer may be destroyed by the time that returns.
        discard = false;
        removeSelf();
    }
}

bool MessageLayer::init() {
    inputLocked = true;
    closeWhenEmpty = false;
    if (!eng::LayerColor::initWithColor(eng::Color4B(0, 0, 0, 0))) {
        return false;
    }
    // Positions must mean the window's centre: dropIn and the closing slide both calculate with
    // it.
    setIgnoreAnchorPointForPosition(false);
    setAnchorPoint(eng::Vec2(0.5f, 0.5f));

    ScreenKit::claimTouches(this, true, [this](eng::Touch* touch) { onTouchEnded(touch); });

    scheduleUpdate();

    eng::Sprite* window = Util::createFrameSprite("ending_pop.png");
    const eng::Size size = window->getContentSize();
    // The layer takes the picture's size, so the window covers it exactly. dropIn and the close
    // use this height to place the layer wholly outside the view.
    setContentSize(size);
    window->setPosition(eng::Vec2(size.width / 2, size.height / 2));
    addChild(window);
    window->setTag(kTagWindow);
    eng::Sprite* arrow = Util::createFrameSprite("tap_arrow_down.png");
    arrow->setPosition(eng::Vec2(size.width / 2, arrow->getContentSize().height));
    // As a child of the window the arrow moves along with it. It is visible until the first line
    // is shown, which hides it for the length of the lock.
    window->addChild(arrow, kZArrow, kTagArrow);
    return true;
}

// Lines are appended, so any that were already queued are shown first. The gate is set before the
// first line appears.
void MessageLayer::setTutorial(std::string key) {
    const TutorialStep* found = nullptr;
    for (const TutorialStep& step : tutorialScript()) {
        if (key == step.key) {
            found = &step;
            break;
        }
    }
    if (!found) {
        eng::log("MessageLayer: unknown tutorial step \"%s\"", key.c_str());
        // An unknown key leaves the queue and the button gate untouched. Input stays locked so
        // that no tap advances the window before update removes it.
        inputLocked = true;
        discard = true;
        return;
    }
    // Gate 0 is a real value and is passed on; a negative one leaves the current gate alone.
    if (found->gate >= 0) {
        Util::setOnlyButton(found->gate);
    }
    for (const char* line : found->lines) {
        messageQueue.push_back(line);
    }
    // Only a step that has lines asks for the sliding close.
    if (!found->lines.empty()) {
        closeWhenEmpty = true;
    }
    showNextMessage();
}

void MessageLayer::dropIn(eng::Node* parent, int z, float x, float top) {
    if (!parent) return;
    // With a window 100 high and top 568 the centre starts at 668 and the lower edge at 618, above
    // the top. The slide keeps x, so the window falls straight down.
    setPosition(eng::Vec2(x, top + getContentSize().height));
    parent->addChild(this, z);
    const float middle = eng::Director::getInstance()->getVisibleSize().height / 2;
    runAction(ScreenKit::backSlide(eng::Vec2(x, middle), kDropSeconds));
}

void MessageLayer::showNextMessage() {
    if (messageQueue.empty()) {
        // Locked for good, so that further taps during the slide cannot start a second close.
        inputLocked = true;
        if (!closeWhenEmpty) {
            // Nothing left to show and no close asked for: leave at the next frame rather than keep
            // taking every touch of the screen.
            discard = true;
            return;
        }
        // The centre ends one window height above the screen: with 480 and a window of 120 it
        // stops at 600, its lower edge at 540.
        const float y = screenHeight() + getContentSize().height;
        // Removal is the last step of the sequence, since the layer may not survive it.
        runAction(eng::Sequence::create(
            ScreenKit::backSlide(eng::Vec2(getPositionX(), y), kCloseSeconds),
            eng::CallFunc::create([this]() { removeSelf(); })));
        return;
    }

    // Copied, because pop_front destroys the string that front refers to.
    const std::string line = messageQueue.front();
    messageQueue.pop_front();
    const int level = Util::getLevel();

    eng::Node* window = getChildByTag(kTagWindow);
    if (window) {
        const eng::Size size = window->getContentSize();

        char name[64];
        // Level 3 gives "level3_oyaji.png". The level is read again for each line, so the portrait
        // follows a change between two lines.
        std::snprintf(name, sizeof name, "level%d_oyaji.png", level);
        // The old portrait has to go first, or each line would stack another one on the window.
        if (eng::Node* old = window->getChildByName(kPortraitName)) {
            old->removeFromParentAndCleanup(true);
        }
        eng::Sprite* portrait = Util::createFrameSprite(name);
        const eng::Size p = portrait->getContentSize();
        portrait->setScale(0.8f);
        // The content size ignores the scale, so y multiplies by 0.8 itself and the picture's
        // bottom edge sits 2 above the window's. x uses the unscaled width: a picture 100 wide in
        // a window of 300 is centred at 250 and ends at 290, a margin of 10.
        portrait->setPosition(eng::Vec2(size.width - p.width / 2, p.height * 0.8f / 2 + 2));
        window->addChild(portrait, kZPortrait, kPortraitName);

        window->removeChildByTag(kTagText, true);
        // The text wraps 10 short of each side of the window and its height follows the number of
        // rows. The clamp keeps the width from going negative in a window narrower than 20.
        eng::Label* label = eng::Label::createWithSystemFont(line, "HiraKakuProN-W6", 16,
                                                             eng::Size(std::max(size.width - 20, 0.0f), 0),
                                                             eng::TextHAlignment::LEFT, eng::TextVAlignment::TOP);
        if (label) {
            label->setTextColor(eng::Color4B(0, 0, 0, 255));
            label->setColor(eng::Color3B(0, 0, 0));
            const float h = label->getContentSize().height;
            // Placed by the wrapped height so that the top edge stays 10 below the window's: 40
            // high in a window of 150 gives y 120 and a top edge at 140.
            label->setPosition(eng::Vec2(size.width / 2, size.height - h / 2 - 10));
            window->addChild(label, kZText, kTagText);
        } else {
            // Without a label the line is skipped but the lock still runs its course, so the
            // player can tap on to the next one.
            eng::log("MessageLayer: the line cannot be shown: %s", line.c_str());
        }

        if (eng::Node* arrow = window->getChildByTag(kTagArrow)) {
            arrow->setVisible(false);
        }
    }

    // The lock holds back taps only; a direct call to showNextMessage still advances.
    inputLocked = true;
    runAction(eng::Sequence::create(eng::DelayTime::create(kLineLockSeconds),
                                    eng::CallFunc::create([this]() { unlock(); })));
}

// Makes the arrow visible at the moment taps start to count, so the two must change together.
void MessageLayer::unlock() {
    inputLocked = false;
    if (eng::Node* window = getChildByTag(kTagWindow)) {
        if (eng::Node* arrow = window->getChildByTag(kTagArrow)) {
            arrow->setVisible(true);
        }
    }
}

void MessageLayer::onTouchEnded(eng::Touch* touch) {
    if (inputLocked) {
        return;
    }
    eng::Node* window = getChildByTag(kTagWindow);
    const bool aimable = window && window->getContentSize().width > 0 && window->getContentSize().height > 0;
    if (screenHeight() > kStandardHeight && aimable) {
        // The window's bounding box is in the layer's space, so the touch is converted to that
        // space before the test.
        const eng::Vec2 point = convertToNodeSpace(touch->getLocation());
        if (window->getBoundingBox().containsPoint(point)) {
            showNextMessage();
        }
        // A tap beside the window ends here without effect, though the layer has still swallowed
        // it.
        return;
    }
    // Standard layout (or no window picture to aim at): a tap anywhere counts.
    showNextMessage();
}

void MessageLayer::setRemoveCB(eng::Ref* target, const RemoveCallback& callback) {
    removeTarget = target;
    removeCallback = callback;
}

void MessageLayer::removeSelf() {
    // Callback and target are copied because the removal may destroy the layer; no member may be
    // read after it. This runs for the sliding close and for the discard alike.
    RemoveCallback callback = removeCallback;
    eng::Ref* target = removeTarget;
    removeFromParentAndCleanup(true);
    if (callback) {
        callback(target);
    }
}
