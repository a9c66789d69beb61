// WorkScene: forced labour after a failed repayment, its gauge and its end.
#include "home/WorkScene.h"

#include <algorithm>
#include <string>

#include "Label.h"
#include "Menu.h"
#include "Sprite.h"
#include "core/Util.h"
#include "home/StoryWorkParts.h"
#include "home/WorkSceneInternal.h"

using eng::Vec2;
using namespace work_scene;

namespace {

// Shown in two cases: when the view is built after the time has run out, and when the timer sees
// it run out.
const char* const kForceWorkEnded = "強制勞動已經結束。";

// showForceWork draws its index with the bounds 0 and 5, so these six texts and those bounds must
// change together.
const char* const kTaunts[] = {
    "混蛋！\n在小看我們嗎！", "這個女人！\n快點去工作！", "真是\n一個大廢物。",
    "喂！\n快過來這邊！",     "混蛋！",                   "蠢貨！\n快拿錢來！",
};

} // namespace

// =================================================================================================
// Forced labour
// =================================================================================================

void WorkScene::showForceWork() {
    // The remaining time is read once, so that the text, the gauge and the choice between the
    // running and the ended view rest on the same value.
    const int remain = Util::getForceWorkTimeRemainSec();
    std::string timeText = getRemainString(remain);
    eng::Node* background = getChildByTag(kTagBackground);
    if (!background) return;
    const eng::Size bg = background->getContentSize();

    background->setColor(kBlack);
    if (eng::Node* titleBar = background->getChildByTag(kTagTitleBar)) titleBar->setVisible(false);
    const char* taunt = kTaunts[Util::getRand(0, 5)];

    eng::Sprite* collectors = StoryWorkParts::picture("hensai_start.png", eng::Size(bg.width, bg.height / 3));
    addAt(background, collectors, Vec2(bg.width / 2, bg.height / 2 + 30), 1);
    if (eng::Sprite* balloon = Util::createFrameSprite("hensai_fukidashi.png")) {
        const eng::Size b = balloon->getContentSize();
        // The balloon is placed from the top edge of the collectors' picture, or from the top of
        // the background when there is no picture.
        const float top = collectors ? collectors->getPositionY() + collectors->getContentSize().height / 2 : bg.height;
        addAt(background, balloon, Vec2(bg.width - b.width / 2 - 5, top - b.height / 2 + 10), 2);
        addAt(balloon, fixedLabel(taunt, 16, kBlack, eng::TextHAlignment::CENTER), Vec2(b.width / 2, b.height / 2));
    }

    const InfoPanel info = addInfoPanel(background, "正在強制勞動", eng::Node::INVALID_TAG);
    eng::Node *panel = info.panel, *frame = info.frame, *bar = info.bar;
    const eng::Size f = frame->getContentSize();
    const bool over = remain < 1;
    if (over) {
        timeText = kForceWorkEnded;
        showEndedGauge(frame, bar);
    } else {
        // The bar grows with the time served: in a frame 200 wide with 75 s left it is 200 * 225 /
        // 300 = 150. The floor of 1 keeps a width when the full 300 s are left.
        const float w = std::max(1.0f, f.width * (kForceWorkSeconds - remain) / kForceWorkSeconds);
        bar->setContentSize(eng::Size(w, bar->getContentSize().height));
        bar->setPosition(w / 2, f.height / 2);
    }

    if (eng::Label* timeLabel = StoryWorkParts::label(timeText, 16, kBlack)) {
        addAt(background, timeLabel,
              Vec2(panel->getPositionX(), frame->getPositionY() - f.height / 2 - timeLabel->getContentSize().height), 7,
              kTagTimeLabel);
    }

    eng::MenuItemSprite* back = Util::createFrameButton("button3.png", [](eng::Ref* sender) {
        Util::playSE("infl.mp3");
        // The button is switched off before the fade begins, so that a second tap during the fade
        // does not start another scene change.
        if (auto* item = dynamic_cast<eng::MenuItem*>(sender)) item->setEnabled(false);
        replaceWithHome();
    });
    if (back) back->setTag(kTagYes);
    eng::Menu* menu = StoryWorkParts::menuOf(back, frame->getPosition());
    background->addChild(menu, 7, kTagFinishMenu);

    if (over) {
        // This branch schedules no timer, so the flag has to be cleared here; in the running view
        // updateForceWorkTime clears it.
        Util::setForceWork(false);
    } else {
        // The menu is added hidden because the timer finds it by its tag and shows it once the
        // time is over.
        menu->setVisible(false);
        schedule(&WorkScene::updateForceWorkTime, 0.5f);
    }
}

void WorkScene::updateForceWorkTime(float) {
    Gauge gauge;
    if (!findGauge(&gauge)) return;
    eng::Node *background = gauge.background, *frame = gauge.frame, *bar = gauge.bar;
    eng::Label* label = gauge.label;
    const int remain = Util::getForceWorkTimeRemainSec();
    // The 6 points are the two 3-point margins beside a full bar: a frame 206 wide holds a bar of
    // 200, which setBarWidth starts at 3.
    int w = static_cast<int>(frame->getContentSize().width - 6);
    if (remain < 1) {
        Util::setForceWork(false);
        label->setString(kForceWorkEnded);
        if (eng::Node* menu = background->getChildByTag(kTagFinishMenu)) menu->setVisible(true);
        frame->setVisible(false);
        unschedule(&WorkScene::updateForceWorkTime);
    } else {
        w = static_cast<int>(w * (kForceWorkSeconds - remain) / static_cast<double>(kForceWorkSeconds));
        label->setString(getRemainString(remain));
    }
    setBarWidth(bar, w);
}
