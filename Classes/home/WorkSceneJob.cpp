// WorkScene: the job in progress, the job offer and its start, and ending a job with its pay-out.
#include "home/WorkScene.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>

#include "ActionInstant.h"
#include "ActionInterval.h"
#include "Director.h"
#include "Label.h"
#include "Log.h"
#include "Menu.h"
#include "Scene.h"
#include "Sprite.h"
#include "Touch.h"
#include "Transition.h"
#include "UserDefault.h"
#include "core/ItemData.h"
#include "core/SaveTransaction.h"
#include "core/Util.h"
#include "core/UtilKeys.h"
#include "core/WorkData.h"
#include "home/StoryWorkParts.h"
#include "home/WorkSceneInternal.h"
#include "kit/MessageLayer.h"
#include "kit/ScreenKit.h"
#include "kit/Screens.h"

using eng::Vec2;
using namespace work_scene;

namespace {

// This number is used for the stock check, the catalogue record, the picture's file name and the
// pay-out's SQL, so the four stay on the same item.
constexpr int kItemDoublePay = 5;
const char* const kWorkEnded = "打工結束";

// ---- the job's save steps ----
// The job's keys live in the settings file, the cash, the gold wings and the week's outings in the save:
// each step writes both as one save transaction (the settings keys recorded in it), so that a kill
// leaves the step done or not done, and a job once paid is never paid again.

int secondsFromNow(int now, int64_t seconds) {
    // The sum is formed in 64 bits and then clamped, so a late clock cannot wrap the end time to a
    // negative number: 2147483000 + 3600 gives 2147483647.
    return static_cast<int>(std::clamp<int64_t>(int64_t(now) + seconds, INT_MIN, INT_MAX));
}

// The start: the week's outing, then the job and its start and end times.
bool saveJobStart(int jobNo, int minutes) {
    SaveTransaction save;
    // The outing is given the same transaction as the job's keys, so a start that fails to commit
    // does not use up an outing.
    Util::doAction(save);
    // The clock is read once, so that the end lies exactly the job's length after the start: 30
    // minutes give now + 1800.
    const int now = Util::getSystemCurrentTimeSec();
    save.settingInt(keys::kCurrentWork, jobNo);
    save.settingInt(keys::kWorkStartTime, now);
    save.settingInt(keys::kWorkEndTime, secondsFromNow(now, int64_t(minutes) * 60));
    return save.commit();
}

// The quick end: the gold wings, then the job's end moved to now. False when the wings no longer cover
// the price or the save did not take it.
bool saveQuickEnd(int price) {
    SaveTransaction save;
    // The stock is read again inside the transaction, because the caller's own check was made
    // before it. When the wings fall short, the function returns before anything has been written.
    const int wings = save.readInt("SELECT gold_wing FROM user_status");
    if (!save.ok() || wings < price) return false;
    save.write("UPDATE user_status SET gold_wing=?", {wings - price});
    // The job number is left alone: the job is now over but not yet paid, and the pay-out still
    // goes through the finish button.
    save.settingInt(keys::kWorkEndTime, Util::getSystemCurrentTimeSec());
    return save.commit();
}

// The pay-out of a job paying `pay`: one item 5 when it doubles the pay (and is still there), the cash,
// then no job. The pay credited; -1 when the save did not take it.
int savePayOut(int pay, bool doubled) {
    SaveTransaction save;
    if (doubled) {
        // The caller's wish to double is checked against the stock in the save. With a pay of 1200
        // and a stock of 3, the stock becomes 2 and 2400 is paid; with a stock of 0, nothing is
        // taken and 1200 is paid.
        const int stock = save.readInt("SELECT num FROM user_item WHERE item_no=?", {kItemDoublePay});
        doubled = stock > 0;
        if (doubled) save.write("UPDATE user_item SET num=? WHERE item_no=?", {stock - 1, kItemDoublePay});
    }
    const int paid = doubled ? pay * 2 : pay;
    save.write("UPDATE user_status SET money=?", {Util::heldSum(save.readInt("SELECT money FROM user_status"), paid)});
    // Clearing the job in the same commit as the cash is what stops a second pay-out. If the
    // commit fails, the job number stays and the pay is still owed.
    save.settingInt(keys::kCurrentWork, 0);
    return save.commit() ? paid : -1;
}

const char* const kStartNotSaved = "存檔失敗，\n沒有開始打工。";
const char* const kQuickEndNotSaved = "存檔失敗，\n金羽毛沒有使用。";
const char* const kPayNotSaved = "存檔失敗，\n沒有領到打工報酬。";

// A menu of yes ("button1.png") and no ("button2.png") side by side.
eng::Menu* yesNoMenu(float padding, const eng::MenuCallback& yes, const eng::MenuCallback& no) {
    eng::MenuItemSprite* yesItem = Util::createFrameButton("button1.png", yes);
    eng::MenuItemSprite* noItem = Util::createFrameButton("button2.png", no);
    eng::Menu* menu = eng::Menu::create();
    // An item that could not be made is left out, and the other one keeps its own tag.
    if (yesItem) menu->addChild(yesItem, 0, WorkScene::kTagYes);
    if (noItem) menu->addChild(noItem, 0, WorkScene::kTagNo);
    menu->alignItemsHorizontallyWithPadding(padding);
    return menu;
}

// A tutorial window dropped in from just above the background to the middle of the screen.
void dropTutorial(eng::Node* background, const char* step) {
    if (MessageLayer* window = MessageLayer::create()) {
        // The step's settings key doubles as the name of the tutorial to show, so one constant
        // serves both the window and the record that it was seen.
        window->setTutorial(step);
        const eng::Size bg = background->getContentSize();
        window->dropIn(background, 11, bg.width / 2, bg.height);
    }
}

float frameHeight(const char* frame) { return Util::createFrameSprite(frame)->getContentSize().height; }

} // namespace

// =================================================================================================
// The job in progress
// =================================================================================================

// The information panel of the job and forced-labour views: the panel (tag 16) at a third of the
// visible height, its heading at its top, the gauge frame (tag 5) 5 points below the heading and the
// bar (tag 6) in the frame.
WorkScene::InfoPanel WorkScene::addInfoPanel(eng::Node* background, const std::string& heading, int headingTag) {
    const eng::Size visible = visibleSize();
    InfoPanel info;
    info.panel = Util::createFrameNineSlice("menuuebg.png");
    info.panel->setContentSize(eng::Size(visible.width - 20, info.panel->getContentSize().height * 1.5f));
    info.panel->setOpacity(150);
    addAt(background, info.panel, Vec2(visible.width / 2, visible.height / 3), 2, kTagPanel);
    const eng::Size p = info.panel->getContentSize();
    const Vec2 at = info.panel->getPosition();

    // Without a heading label the gauge hangs from the panel's top edge instead. Panel, heading
    // and frame are siblings on the background, so these positions are all in the background's
    // coordinates.
    float headingBottom = at.y + p.height / 2;
    if (eng::Label* label = StoryWorkParts::label(heading, 16, kBlack)) {
        const float h = label->getContentSize().height;
        addAt(background, label, Vec2(at.x, at.y + p.height / 2 - h), 7, headingTag);
        headingBottom = label->getPositionY() - h / 2;
    }
    info.frame = Util::createFrameSprite("gauge_frame.png");
    addAt(background, info.frame, Vec2(at.x, headingBottom - info.frame->getContentSize().height / 2 - 5), 8,
          kTagGaugeFrame);
    info.bar = Util::createFrameNineSlice("gauge.png");
    // The bar is a child of the frame: its position counts from the frame's lower left corner, and
    // hiding the frame hides the bar with it.
    info.frame->addChild(info.bar, 8, kTagGaugeBar);
    return info;
}

// The gauge of a time that is over: the bar full and centred, the frame (with the bar) hidden.
void WorkScene::showEndedGauge(eng::Node* frame, eng::Node* bar) {
    const eng::Size f = frame->getContentSize();
    bar->setContentSize(eng::Size(f.width, bar->getContentSize().height));
    bar->setPosition(f.width / 2, f.height / 2);
    frame->setVisible(false);
}

// Builds the view of a job under way from its record, the time left and the pay. A running job
// gets the one-second timer, the quick-end button and a hidden finish button; a finished one gets
// the finish button at once. The nodes that change later carry tags, because updateWorkTime looks
// them up afresh on every tick.
void WorkScene::showWork() {
    WorkData* job = Util::getWorkData(Util::getCurrentWorkNo());
    if (!job) {
        eng::log("work: no job record for job %d: no view", Util::getCurrentWorkNo());
        return;
    }
    const int level = job->getLevel();
    const int minutes = job->getMin();
    const std::string name = job->getName();
    // The fields are copied out first because the record is not touched after its release. The
    // other users of a job record in these methods keep the same order.
    job->release();
    // One reading of the remaining time decides the text, the bar and whether the job counts as
    // finished, so the three agree.
    const int r = Util::getCurrentWorkRemainSec();
    std::string timeText = getRemainString(r);
    eng::Node* background = getChildByTag(kTagBackground);
    if (!background) return;
    const eng::Size bg = background->getContentSize();
    const int total = minutes * 60;
    // A job without a positive length counts as finished: it has no time to fill the gauge with.
    const bool finished = r < 1 || total <= 0;

    if (eng::Node* titleBar = background->getChildByTag(kTagTitleBar)) titleBar->setVisible(false);

    const std::string wife1 = "level" + std::to_string(level) + "_jobwife_1.png";
    const std::string wife2 = "level" + std::to_string(level) + "_jobwife_2.png";
    if (eng::Sprite* wife = StoryWorkParts::picture(wife1, eng::Size(bg.width / 2, bg.height / 2))) {
        if (eng::Action* loop = ScreenKit::twoPictureLoop(wife1, wife2, 0.75f, true)) wife->runAction(loop);
        addAt(background, wife, Vec2(bg.width / 2, bg.height / 2), 1, kTagWife);
    }

    char text[256];
    std::snprintf(text, sizeof text, "%s(%s元/%d分鐘)", name.c_str(), Util::formatNumber(getWorkPay(level)).c_str(),
                  minutes);
    const InfoPanel info = addInfoPanel(background, text, kTagJobLabel);
    eng::Node *panel = info.panel, *frame = info.frame, *bar = info.bar;
    const eng::Size p = panel->getContentSize();
    const eng::Size f = frame->getContentSize();
    if (finished) {
        timeText = kWorkEnded;
        showEndedGauge(frame, bar);
    } else {
        // The bar covers the elapsed share of the frame's inner width. With a frame 206 wide, a
        // job of 1800 s and 450 s left, it is 200 * 1350 / 1800 = 150 wide, and its centre at 78
        // puts the left edge at 3.
        const float w = std::max(1.0f, (f.width - 6) * (total - r) / static_cast<float>(total));
        bar->setContentSize(eng::Size(w, bar->getContentSize().height));
        bar->setPosition(w / 2 + 3, f.height / 2);
        // This step waits until step 20 has been seen. On the first visit the step 20 key is still
        // 0 here and is set by the delayed call at the end of this method, so the two windows do
        // not open on the same visit.
        if (Util::getUserDefaultInt(keys::kTutorial20) != 0 && Util::getUserDefaultInt(keys::kTutorial30) == 0)
            showTutorial(keys::kTutorial30);
    }

    if (eng::Label* timeLabel = StoryWorkParts::label(timeText, 16, kBlack)) {
        const float h = timeLabel->getContentSize().height;
        // In the finished view the hidden gauge's place is taken by the finish button, 15 points
        // below the gauge's centre, so the text moves down to 50 below it. updateWorkTime makes
        // the same move when the time runs out.
        const float y = finished ? frame->getPositionY() - 50 : frame->getPositionY() - f.height / 2 - h;
        addAt(background, timeLabel, Vec2(panel->getPositionX(), y), 7, kTagTimeLabel);
    }

    eng::MenuItemSprite* finish = Util::createFrameButton("button3.png", [this](eng::Ref*) { onFinish(); });
    if (finish) finish->setTag(kTagYes);
    eng::Menu* finishMenu = StoryWorkParts::menuOf(finish, Vec2(frame->getPositionX(), frame->getPositionY() - 15));
    background->addChild(finishMenu, 7, kTagFinishMenu);

    if (!finished) {
        // The menu exists from the start but stays hidden, so that updateWorkTime only has to find
        // it by tag and show it.
        finishMenu->setVisible(false);
        schedule(&WorkScene::updateWorkTime, 1.0f);
        eng::MenuItemSprite* quick = Util::createFrameButton("button18.png", [this](eng::Ref*) {
            Util::playSE("infl.mp3");
            showConfirmQuickEnd();
        });
        if (quick) {
            quick->setTag(kTagYes);
            const float y = panel->getPositionY() - p.height / 2 + quick->getContentSize().height / 2 + 10;
            background->addChild(StoryWorkParts::menuOf(quick, Vec2(panel->getPositionX(), y)), 7, kTagQuickEndMenu);
        }
    }

    if (Util::getUserDefaultInt(keys::kTutorial20) == 0) {
        // The call runs 3 s later, so it looks for the background again instead of keeping a
        // pointer to it.
        scheduleOnce(
            [this](float) {
                if (getChildByTag(kTagBackground)) showTutorial(keys::kTutorial20);
            },
            3.0f, "tutorial20");
    }
}

void WorkScene::showTutorial(const char* step) {
    eng::Node* background = getChildByTag(kTagBackground);
    if (!background) return;
    dropTutorial(background, step);
    // The buttons are opened to all here, so this window does not hold the player on the screen.
    Util::setOnlyButton(button_id::kAll);
    // The step counts as seen as soon as its window is shown. Step 19 differs: it is recorded when
    // a job is started.
    Util::setUserDefaultInt(step, 1);
}

bool WorkScene::findGauge(Gauge* gauge) const {
    gauge->background = getChildByTag(kTagBackground);
    // Each lookup depends on the one before it, so a missing parent leaves its children null
    // instead of being dereferenced.
    gauge->frame = gauge->background ? gauge->background->getChildByTag(kTagGaugeFrame) : nullptr;
    gauge->bar = gauge->frame ? gauge->frame->getChildByTag(kTagGaugeBar) : nullptr;
    gauge->label = gauge->background ? dynamic_cast<eng::Label*>(gauge->background->getChildByTag(kTagTimeLabel))
                                     : nullptr;
    // Testing two pointers is enough: a bar is found only through its frame and background, and a
    // label only through the background.
    return gauge->bar && gauge->label;
}

// Runs once a second while the job lasts, and directly from onWifeTap so that a tap shows without
// waiting for the next tick. The ended branch just sets fixed states, so running it again after
// the end changes nothing.
void WorkScene::updateWorkTime(float) {
    Gauge gauge;
    if (!findGauge(&gauge)) return;
    eng::Node *background = gauge.background, *frame = gauge.frame, *bar = gauge.bar;
    eng::Label* label = gauge.label;
    WorkData* job = Util::getWorkData(Util::getCurrentWorkNo());
    // Without a job record there is no length to measure against, so the view keeps what it last
    // showed.
    if (!job) return;
    const int total = job->getMin() * 60;
    job->release();
    const int r = Util::getCurrentWorkRemainSec();
    int w = static_cast<int>(frame->getContentSize().width - 6);
    if (r < 1 || total <= 0) {
        label->setString(kWorkEnded);
        label->setPositionY(frame->getPositionY() - 50);
        if (eng::Node* finish = background->getChildByTag(kTagFinishMenu)) finish->setVisible(true);
        frame->setVisible(false);
        if (eng::Node* quick = background->getChildByTag(kTagQuickEndMenu)) quick->setVisible(false);
        // Nothing counts down any more, so the timer stops itself; the finish button takes over
        // from here.
        unschedule(&WorkScene::updateWorkTime);
    } else {
        // The share is worked out in double and then cut to whole points: with w = 200, a total of
        // 1800 and 451 s left, 149.9 becomes 149. It reaches the full width only in the ended
        // branch.
        w = static_cast<int>(w * static_cast<double>(total - r) / total);
        label->setString(getRemainString(r));
    }
    setBarWidth(bar, w);
}

void WorkScene::onWifeTap(eng::Touch* touch) {
    eng::Node* background = getChildByTag(kTagBackground);
    eng::Node* wife = background ? background->getChildByTag(kTagWife) : nullptr;
    if (!wife || !touch) return;
    // The wife's bounding box is in the coordinates of her parent, so the touch is converted to
    // the background's space before the test.
    if (!wife->getBoundingBox().containsPoint(background->convertTouchToNodeSpace(touch))) return;

    eng::UserDefault* store = eng::UserDefault::getInstance();
    int end = store->getIntegerForKey(keys::kWorkEndTime, 0);
    // A tap on the wife takes one second off the job by moving its end forward, so 60 taps save a
    // minute. A missing or zero end time is left at 0 and does not go negative.
    if (end > 0) --end;
    store->setIntegerForKey(keys::kWorkEndTime, end);
    // The new end time is written out at once, so the seconds gained do not depend on a later
    // write.
    store->flush();

    WorkData* job = Util::getWorkData(Util::getCurrentWorkNo());
    if (!job) return;
    const int level = job->getLevel();
    job->release();
    updateWorkTime(0);
    addTapMark(background, level);
}

void WorkScene::addTapMark(eng::Node* background, int jobLevel) {
    eng::Sprite* mark = Util::createFrameSprite("baitoase1.png");
    if (!mark) return;
    if (eng::Action* loop = ScreenKit::twoPictureLoop("baitoase1.png", "baitoase2.png", 0.1875f, false))
        mark->runAction(loop);
    const eng::Size bg = background->getContentSize();
    const float w = mark->getContentSize().width, h = mark->getContentSize().height;
    // The default place is 1.5 mark widths left of the middle and 3 mark heights above it. On a
    // 320 x 480 background with a mark of 40 x 20 that is (100, 300).
    float x = bg.width / 2 - 1.5f * w, y = bg.height / 2 + 3 * h;
    // Each case replaces one coordinate and keeps the other default. With the same sizes, level 2
    // changes y to 240 + 24 = 264 and level 7 changes x to 160 + 8 = 168.
    switch (jobLevel) {
    case 1: y = bg.height / 2 + h; break;
    case 2: y = bg.height / 2 + 1.2f * h; break;
    case 3: y = bg.height / 2 + 3.5f * h; break;
    case 4: y = bg.height / 2 + 2.5f * h; break;
    case 7: x = bg.width / 2 + w / 5; break;
    case 8: x = bg.width / 2 - w / 2; break;
    default: break;
    }
    addAt(background, mark, Vec2(x, y), 4);
    // The mark removes itself after 0.3 s, which also ends its endless picture loop. Quick taps
    // each add a mark of their own, so several can be on the screen together.
    mark->runAction(eng::Sequence::create(eng::DelayTime::create(0.3f), eng::RemoveSelf::create()));
}

void WorkScene::onFinish() {
    Util::playSE("infl.mp3");
    // The question about item 5 comes first because the answer must be known before showWorkEnd,
    // which saves the pay as soon as its popup opens.
    if (Util::getUserItemNum(kItemDoublePay) > 0) {
        showConfirmItemUse();
    } else {
        showWorkEnd();
    }
}

// =================================================================================================
// The job offer and its start
// =================================================================================================

void WorkScene::showWorkTimeSetting() {
    eng::Node* background = getChildByTag(kTagBackground);
    if (!background) return;
    background->setOpacity(100);
    const eng::Size visible = visibleSize();
    const eng::Size bg = background->getContentSize();

    eng::Node* panel = Util::createFrameNineSlice("menuuebg.png");
    panel->setContentSize(eng::Size(visible.width - 20, panel->getContentSize().height * 2));
    panel->setOpacity(150);
    addAt(background, panel, Vec2(bg.width / 2, bg.height / 2), 2, kTagOfferPanel);
    const eng::Size p = panel->getContentSize();

    const int level = Util::getLevel();
    WorkData* job = Util::getWorkDataByLevel(level);
    // With no job for this house level, the panel carries a notice and no start button, so onStart
    // cannot be reached from this view.
    if (!job) {
        eng::log("work: no job for house level %d: no offer", level);
        addAt(panel, fixedLabel("現在沒有可以做的打工。", 16, kBlack, eng::TextHAlignment::CENTER),
              Vec2(p.width / 2, p.height / 2), 7, kTagOfferText);
        return;
    }
    char text[256];
    // The job name is put in square brackets because colourBetweenBrackets picks out the text to
    // colour by them. The record is released only after its name has been copied into the buffer.
    std::snprintf(text, sizeof text, "打工內容：[%s]\n %d分鐘：%s元", job->getName().c_str(), job->getMin(),
                  Util::formatNumber(getWorkPay(level)).c_str());
    job->release();
    if (eng::Label* offer = fixedLabel(text, 18, kBlack)) {
        StoryWorkParts::colourBetweenBrackets(offer);
        addAt(panel, offer, Vec2(p.width / 2, p.height - offer->getContentSize().height), 7, kTagOfferText);
    }
    addAt(panel, StoryWorkParts::label("要讓老婆打工嗎？", 16, kBlack), Vec2(p.width / 2, p.height / 2), 7, kTagQuestion);

    // The two button images are made here rather than by createFrameButton because the tutorial
    // arrow below has to be attached to both.
    eng::Sprite* normal = Util::createFrameSprite("button3.png");
    eng::Sprite* pressed = Util::createFrameSprite("button3.png", true);
    if (!normal || !pressed) return;
    eng::MenuItemSprite* start = eng::MenuItemSprite::create(normal, pressed, [this](eng::Ref*) { onStart(); });
    start->setTag(kTagYes);

    // The step is not recorded here, so the window and the arrow come back on every offer until
    // onStart records it.
    if (Util::getUserDefaultInt(keys::kTutorial19) == 0) {
        dropTutorial(background, keys::kTutorial19);
        // The menu item shows one image at a time, so both get an arrow; otherwise it would vanish
        // while the button is held down.
        for (eng::Sprite* image : {normal, pressed}) {
            eng::Sprite* arrow = Util::createFrameSprite("arrow_up.png");
            if (!arrow) continue;
            // The negative height puts the arrow below the image, its top edge touching the
            // image's bottom edge.
            addAt(image, arrow, Vec2(image->getContentSize().width / 2, -arrow->getContentSize().height / 2));
            arrow->setVisible(false);
            // Two actions run side by side: this one reveals the arrow after 1 s, while the
            // endless one-second blink is already going.
            arrow->runAction(eng::Sequence::create(eng::DelayTime::create(1.0f), eng::Show::create()));
            arrow->runAction(
                eng::RepeatForever::create(eng::Sequence::create(eng::FadeOut::create(0.5f), eng::FadeIn::create(0.5f))));
        }
    }
    panel->addChild(StoryWorkParts::menuOf(start, Vec2(p.width / 2, normal->getContentSize().height)), 7, kTagStartMenu);
}

void WorkScene::onStart() {
    // A job already entered ends the call. This also covers a second tap during the fade, once the
    // first has saved its job, so the outing is not counted twice.
    if (Util::getCurrentWorkNo() != 0) return;
    // The start time comes from the device clock, so nothing is saved until the time check has
    // passed; the popup repeats the message of the failed check.
    if (timeNotVerified) {
        showPopup("出錯了", errorMessage);
        return;
    }
    WorkData* job = Util::getWorkDataByLevel(Util::getLevel());
    if (!job) {
        eng::log("work: no job for house level %d: nothing to start", Util::getLevel());
        return;
    }
    if (Util::getUserDefaultInt(keys::kTutorial19) == 0) Util::setUserDefaultInt(keys::kTutorial19, 1);
    // The offer's tutorial gated the navigation bar; should the rebuilt screen's check fail, the player
    // must still be able to leave.
    Util::setOnlyButton(button_id::kAll);
    const int jobNo = job->getNo();
    const int minutes = job->getMin();
    job->release();
    // The new screen is built before the outing is counted: its status bar sees the week as it was.
    eng::Scene* next = Screens::createScene(screen::kWork);
    // The scene changes only after the save has taken the start. On failure the offer stays open
    // and the player can press start again.
    if (!saveJobStart(jobNo, minutes)) {
        eng::log("work: the start of job %d could not be saved", jobNo);
        showPopup("出錯了", kStartNotSaved);
        return;
    }
    if (next) eng::Director::getInstance()->replaceScene(eng::TransitionFade::create(kLeaveFadeSeconds, next));
}

// =================================================================================================
// Ending a job
// =================================================================================================

void WorkScene::showConfirmQuickEnd() {
    // The price is fixed when the popup opens, so the amount shown is the amount charged. Opened
    // with 305 s left it is 2 wings, and it stays 2 if the answer comes 10 s later, when a new
    // popup would ask for 1.
    const int price = getQuickEndPrice(Util::getCurrentWorkRemainSec());
    eng::Node* background = getChildByTag(kTagBackground);
    if (!background) return;
    eng::Node* window = addPopup(background, 1.5f, 1.0f, visibleSize());
    if (!window) return;
    const eng::Size w = window->getContentSize();

    float textBottom = w.height;
    if (eng::Label* text = fixedLabel("可以快進時間\n使用道具\n馬上結束打工嗎？", 16, kBlack)) {
        const float h = text->getContentSize().height;
        addAt(window, text, Vec2(w.width / 2, w.height - h / 2 - 20), 0, kTagPopupText);
        // This is the text's lower edge. In a window 200 high, a text 60 high has its centre at
        // 150 and its lower edge at 120.
        textBottom = w.height - h - 20;
    }
    // The price row at half the window's height, or, when the text reaches down to it, halfway between
    // the text and the buttons.
    const float buttonsTop = frameHeight("button4.png") + frameHeight("button1.png") / 2;
    const float rowHalf = StoryWorkParts::label("需要", 16, kBlack)->getContentSize().height / 2;
    // With a window height of 200, rowHalf 10 and buttonsTop 50, a text ending at 120 leaves the
    // row at 100, since 118 is not below 110. A text ending at 100 would touch the row, so it
    // moves to (100 + 50) / 2 = 75.
    const float y = textBottom - 2 < w.height / 2 + rowHalf ? (textBottom + buttonsTop) / 2 : w.height / 2;
    eng::Sprite* icon = Util::createFrameSprite("icon_gold.png");
    const float iconW = icon ? icon->getContentSize().width : 0;
    if (eng::Label* need = StoryWorkParts::label("需要", 16, kBlack)) {
        // With a window 240 wide, a text 32 wide and an icon 30 wide, the two candidates are 78
        // and 55. The smaller one wins and leaves 4 points between the text and the icon.
        const float nw = need->getContentSize().width;
        // 10 left of the middle less its width, or further left when the icon would cover it.
        addAt(window, need, Vec2(std::min(w.width / 2 - nw - 10, w.width / 2 - 1.5f * iconW - 4 - nw / 2), y), 0,
              kTagPriceNeed);
    }
    if (icon) addAt(window, icon, Vec2(w.width / 2 - iconW, y), 0, kTagPriceIcon);
    addAt(window, StoryWorkParts::label("X", 14, kBlack), Vec2(w.width / 2, y));
    if (eng::Label* count = StoryWorkParts::label(std::to_string(price), 16, kBlue))
        addAt(window, count, Vec2(w.width / 2 + count->getContentSize().width, y), 0, kTagPrice);

    eng::Menu* menu = yesNoMenu(
        10,
        [this, window, price](eng::Ref*) {
            Util::playSE("infl.mp3");
            // The quick-end popup stays open under the shortage popup, so the player can answer
            // yes again once there are enough wings.
            if (Util::getGoldWing() < price) {
                showBuyWing();
                return;
            }
            if (!saveQuickEnd(price)) {
                eng::log("work: the quick end could not be saved");
                // The popup stays open with the failure text in place of the question, and its
                // buttons still work for another try.
                if (auto* text = dynamic_cast<eng::Label*>(window->getChildByTag(kTagPopupText)))
                    text->setString(kQuickEndNotSaved);
                return;
            }
            // The view is not refreshed here: the timer is still running, and its next tick reads
            // the new end time.
            closePopup(window, false);
        },
        [this, window](eng::Ref*) {
            Util::playSE("infl.mp3");
            closePopup(window, false);
        });
    addAt(window, menu, Vec2(w.width / 2, frameHeight("button4.png")), 0, kTagPopupMenu);
}

void WorkScene::showBuyWing() {
    // The yes button below stays usable, so the tag is checked to keep a second shortage popup
    // from being stacked on the first.
    if (getChildByTag(kTagBuyWing)) return;
    eng::Node* popup = Screens::create(screen::kGoldWingAsk);
    if (!popup) return;
    eng::Director* director = eng::Director::getInstance();
    const eng::Size v = director->getVisibleSize();
    popup->setPosition(director->getVisibleOrigin() + Vec2(v.width / 2, v.height / 2));
    addChild(popup, 12, kTagBuyWing);
}

void WorkScene::showConfirmItemUse() {
    ItemData* item = Util::getItemData(kItemDoublePay);
    if (!item) {
        eng::log("work: item %d is not in the catalogue", kItemDoublePay);
        return;
    }
    const std::string name = item->getName();
    const std::string detail = item->getDetail();
    item->release();
    const int stock = Util::getUserItemNum(kItemDoublePay);

    // On the screen itself, centred on the visible area; the window moves within the layer's own size.
    eng::Node* window = addPopup(this, 1.5f, 1.4f, eng::Director::getInstance()->getWinSize());
    if (!window) return;
    eng::Director* director = eng::Director::getInstance();
    const eng::Size v = director->getVisibleSize();
    // The window's parent is the modal layer. Moving the layer carries the window along, so the
    // window's own position within it stays valid.
    window->getParent()->setPosition(director->getVisibleOrigin() + Vec2(v.width / 2, v.height / 2));
    const eng::Size w = window->getContentSize();

    // A running lower edge: each part hangs from the one above it. In a window 300 high, a name 20
    // high is centred at 270 and ends at 260, and a picture 60 high is then centred at 222 and
    // ends at 192.
    float below = w.height - 10;
    if (eng::Label* label = StoryWorkParts::label(name, 18, kBlue)) {
        const float h = label->getContentSize().height;
        addAt(window, label, Vec2(w.width / 2, w.height - h - 10));
        below = label->getPositionY() - h / 2;
    }
    eng::Sprite* picture = Util::createFrameSprite(formatted("item%02d.png", kItemDoublePay));
    const eng::Size pic = picture->getContentSize();
    addAt(window, picture, Vec2(w.width / 2, below - pic.height / 2 - 8));
    eng::log("itemNo:%d   %s => %d個", kItemDoublePay, name.c_str(), stock);
    if (eng::Label* x = StoryWorkParts::label("x", 16, kBlack)) {
        const eng::Size xs = x->getContentSize();
        // The stock count is attached to the picture, so these positions start from the picture's
        // lower left corner, and the x begins half its own width past the right edge.
        addAt(picture, x, Vec2(pic.width + xs.width, xs.height / 2));
        if (eng::Label* count = StoryWorkParts::label(Util::formatNumber(stock), 18, kBlack)) {
            const eng::Size cs = count->getContentSize();
            addAt(picture, count, Vec2(x->getPositionX() + xs.width / 2 + cs.width, cs.height / 2));
        }
    }
    float detailBottom = picture->getPositionY() - pic.height / 2;
    if (eng::Label* text = fixedLabel(detail, 16, kBlack)) {
        const float h = text->getContentSize().height;
        addAt(window, text, Vec2(w.width / 2, detailBottom - h / 2 - 5));
        detailBottom = text->getPositionY() - h / 2;
    }
    if (eng::Label* ask = StoryWorkParts::label("要使用嗎？", 16, kBlue)) {
        addAt(window, ask, Vec2(w.width / 2, detailBottom - ask->getContentSize().height - 10), 0, kTagPopupText);
    }

    eng::Menu* menu = yesNoMenu(
        20,
        [this, window](eng::Ref*) {
            Util::playSE("infl.mp3");
            // The item is used only for a pay-out that can take place: it is taken from the stock with
            // the pay itself, so that no kill in between takes it without doubling the pay.
            WorkData* job = Util::getWorkData(Util::getCurrentWorkNo());
            const bool payable = job && getChildByTag(kTagBackground);
            if (job) job->release();
            if (payable) {
                // This only records the wish. showWorkEnd passes it to savePayOut, which takes the
                // item and doubles the pay if the stock still allows it.
                doublePay = true;
            } else {
                eng::log("work: no job to pay out: item %d is kept", kItemDoublePay);
            }
            closePopup(window, true);
        },
        [this, window](eng::Ref*) {
            Util::playSE("infl.mp3");
            // Refusing also goes on to the pay-out; doublePay is simply left as it was.
            closePopup(window, true);
        });
    addAt(window, menu, Vec2(w.width / 2, frameHeight("button4.png")), 0, kTagPopupMenu);
}

void WorkScene::showWorkEnd() {
    const int no = Util::getCurrentWorkNo();
    eng::Node* background = getChildByTag(kTagBackground);
    WorkData* job = Util::getWorkData(no);
    if (!background || !job) {
        eng::log("work: no job record for job %d: no pay-out", no);
        if (job) job->release();
        return;
    }
    // The pay follows the level in the job's own record, not the present house level, so it
    // matches the amount shown while the job ran.
    const int level = job->getLevel();
    job->release();
    // The window is made before anything is saved. If it cannot be opened, the method returns with
    // the job still unpaid, so no pay is credited without the player being told.
    eng::Node* window = addPopup(background, 1.2f, 1.0f, visibleSize());
    if (!window) return;
    const eng::Size w = window->getContentSize();

    // The pay is saved as the popup opens, the job cleared with it.
    const int pay = savePayOut(getWorkPay(level), doublePay);
    if (pay < 0) eng::log("work: the pay-out of job %d could not be saved; the job stays", no);
    // The amount shown is the one savePayOut returned, with any doubling included. When the save
    // fails, the same window carries the failure text, and its button leads home in both cases.
    const std::string text = pay < 0 ? std::string(kPayNotSaved) : "獲得打工報酬\n " + Util::formatNumber(pay) + "元";
    addAt(window, fixedLabel(text, 16, kBlue, eng::TextHAlignment::CENTER), Vec2(w.width / 2, w.height / 2), 0,
          kTagPopupText);
    eng::MenuItemSprite* ok = Util::createFrameButton("button4.png", [window](eng::Ref*) {
        Util::playSE("infl.mp3");
        // The buttons are switched off before the window moves, so that a second tap cannot start
        // the way home twice.
        StoryWorkParts::disableButtons(window);
        // The window first leaves past the top edge, then the scene changes. With a parent 480
        // high and a window 200 high it moves to y = 680, clear of the visible part.
        window->runAction(eng::Sequence::create(
            StoryWorkParts::dropTo(Vec2(window->getPositionX(), window->getParent()->getContentSize().height +
                                                                    window->getContentSize().height)),
            eng::CallFunc::create([] { replaceWithHome(); })));
    });
    if (ok) {
        ok->setTag(kTagYes);
        window->addChild(StoryWorkParts::menuOf(ok, Vec2(w.width / 2, ok->getContentSize().height)), 0, kTagPopupMenu);
    }
}
