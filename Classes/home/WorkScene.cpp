#include "home/WorkScene.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <new>

#include "ActionInstant.h"
#include "ActionInterval.h"
#include "AppConfig.h"
#include "Clock.h"
#include "Director.h"
#include "EventDispatcher.h"
#include "EventListenerTouch.h"
#include "HttpClient.h"
#include "HttpResponse.h"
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
#include "home/RoomScene.h"
#include "home/StoryWorkParts.h"
#include "kit/FooterMenuLayer.h"
#include "kit/HeaderMenuLayer.h"
#include "kit/MessageLayer.h"
#include "kit/ModalLayer.h"
#include "kit/ScreenKit.h"
#include "kit/Screens.h"

using eng::Vec2;

const char* const WorkScene::kConnectionError = "和伺服器通訊失敗\n無法計算打工時間\n請到收訊良好的地方再試一次。";
const char* const WorkScene::kClockError = "手機可能沒有正確設置時間。\n\n無法計算打工的時間。\n\n請確認您手機的時間設置。";

namespace {

const eng::Color3B kBlack(0, 0, 0);
const eng::Color3B kBlue(0, 0, 255);
constexpr int kItemDoublePay = 5;
constexpr float kLeaveFadeSeconds = 2.5f;
const char* const kWorkEnded = "打工結束";
const char* const kForceWorkEnded = "強制勞動已經結束。";

const char* const kTaunts[] = {
    "混蛋！\n在小看我們嗎！", "這個女人！\n快點去工作！", "真是\n一個大廢物。",
    "喂！\n快過來這邊！",     "混蛋！",                   "蠢貨！\n快拿錢來！",
};

std::string formatted(const char* format, int value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

eng::Size visibleSize() { return eng::Director::getInstance()->getVisibleSize(); }

// A label whose box keeps its natural width, so that its own line breaks stay as they are.
eng::Label* fixedLabel(const std::string& text, float size, const eng::Color3B& color,
                       eng::TextHAlignment align = eng::TextHAlignment::LEFT) {
    eng::Label* label = StoryWorkParts::label(text, size, color);
    if (!label) return nullptr;
    label->setHorizontalAlignment(align);
    label->setDimensions(label->getContentSize().width, 0);
    return label;
}

// ---- the job's save steps ----
// The job's keys live in the settings file, the cash, the gold wings and the week's outings in the save:
// each step writes both as one save transaction (the settings keys recorded in it), so that a kill
// leaves the step done or not done, and a job once paid is never paid again.

int secondsFromNow(int now, int64_t seconds) {
    return static_cast<int>(std::clamp<int64_t>(int64_t(now) + seconds, INT_MIN, INT_MAX));
}

// The start: the week's outing, then the job and its start and end times.
bool saveJobStart(int jobNo, int minutes) {
    SaveTransaction save;
    Util::doAction(save);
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
    const int wings = save.readInt("SELECT gold_wing FROM user_status");
    if (!save.ok() || wings < price) return false;
    save.write("UPDATE user_status SET gold_wing=?", {wings - price});
    save.settingInt(keys::kWorkEndTime, Util::getSystemCurrentTimeSec());
    return save.commit();
}

// The pay-out of a job paying `pay`: one item 5 when it doubles the pay (and is still there), the cash,
// then no job. The pay credited; -1 when the save did not take it.
int savePayOut(int pay, bool doubled) {
    SaveTransaction save;
    if (doubled) {
        const int stock = save.readInt("SELECT num FROM user_item WHERE item_no=?", {kItemDoublePay});
        doubled = stock > 0;
        if (doubled) save.write("UPDATE user_item SET num=? WHERE item_no=?", {stock - 1, kItemDoublePay});
    }
    const int paid = doubled ? pay * 2 : pay;
    save.write("UPDATE user_status SET money=?", {Util::heldSum(save.readInt("SELECT money FROM user_status"), paid)});
    save.settingInt(keys::kCurrentWork, 0);
    return save.commit() ? paid : -1;
}

const char* const kStartNotSaved = "存檔失敗，\n沒有開始打工。";
const char* const kQuickEndNotSaved = "存檔失敗，\n金羽毛沒有使用。";
const char* const kPayNotSaved = "存檔失敗，\n沒有領到打工報酬。";

void addAt(eng::Node* parent, eng::Node* child, const Vec2& at, int z = 0, int tag = eng::Node::INVALID_TAG) {
    if (!parent || !child) return;
    child->setPosition(at);
    parent->addChild(child, z, tag);
}

// Resizes the gauge bar to width w (its height kept), its left edge 3 points inside the frame.
void setBarWidth(eng::Node* bar, int w) {
    w = std::max(1, w);
    bar->setContentSize(eng::Size(static_cast<float>(w), bar->getContentSize().height));
    bar->setPositionX(w / 2.0f + 3);
}

void replaceWithHome() {
    if (eng::Scene* home = Screens::createScene(screen::kRoom))
        eng::Director::getInstance()->replaceScene(eng::TransitionFade::create(kLeaveFadeSeconds, home));
}

// A menu of yes ("button1.png") and no ("button2.png") side by side.
eng::Menu* yesNoMenu(float padding, const eng::MenuCallback& yes, const eng::MenuCallback& no) {
    eng::MenuItemSprite* yesItem = Util::createFrameButton("button1.png", yes);
    eng::MenuItemSprite* noItem = Util::createFrameButton("button2.png", no);
    eng::Menu* menu = eng::Menu::create();
    if (yesItem) menu->addChild(yesItem, 0, WorkScene::kTagYes);
    if (noItem) menu->addChild(noItem, 0, WorkScene::kTagNo);
    menu->alignItemsHorizontallyWithPadding(padding);
    return menu;
}

// A tutorial window dropped in from just above the background to the middle of the screen.
void dropTutorial(eng::Node* background, const char* step) {
    if (MessageLayer* window = MessageLayer::create()) {
        window->setTutorial(step);
        const eng::Size bg = background->getContentSize();
        window->dropIn(background, 11, bg.width / 2, bg.height);
    }
}

float frameHeight(const char* frame) { return Util::createFrameSprite(frame)->getContentSize().height; }

} // namespace

eng::Scene* WorkScene::createScene() { return Util::createSceneWith(WorkScene::create(), "WorkScene"); }

WorkScene* WorkScene::create() { return eng::createWith(new (std::nothrow) WorkScene(), &WorkScene::init); }

WorkScene::~WorkScene() = default;

// =================================================================================================
// The frame and its time check
// =================================================================================================

bool WorkScene::init() {
    if (!eng::Layer::init()) return false;
    eng::Director* director = eng::Director::getInstance();
    const eng::Size visible = director->getVisibleSize();
    const Vec2 origin = director->getVisibleOrigin();

    timeNotVerified = true;
    errorMessage.clear();
    doublePay = false;

    int level = Util::getLevel();
    if (const int no = Util::getCurrentWorkNo()) {
        if (WorkData* job = Util::getWorkData(no)) {
            level = job->getLevel();
            job->release();
        }
    }
    eng::Sprite* background = StoryWorkParts::picture(formatted("job%d_bg.png", level), visible);
    if (background) {
        background->setPosition(origin.x + visible.width / 2, origin.y + visible.height / 2);
        addChild(background, 0, kTagBackground);
    }

    HeaderMenuLayer* header = HeaderMenuLayer::create();
    if (header) {
        header->setMenu(false);
        addChild(header, 10);
    }
    if (FooterMenuLayer* footer = FooterMenuLayer::create()) {
        footer->setMenu(scene_id::kWork);
        addChild(footer, 9);
    }

    if (Util::getUserDefaultInt(keys::kTutorial15) == 0) {
        Util::setUserDefaultInt(keys::kTutorial15, 1);
        Util::setOnlyButton(button_id::kAll);
    }

    eng::Sprite* titleBar = Util::createFrameSprite("titlebar.png");
    if (background && titleBar) {
        const float headerBottom =
            header ? header->getPositionY() - header->getContentSize().height / 2 : origin.y + visible.height;
        const float y = headerBottom - 10 - titleBar->getContentSize().height / 2;
        addAt(background, titleBar, background->convertToNodeSpace(Vec2(visible.width / 2, y)), 6, kTagTitleBar);
        const eng::Size t = titleBar->getContentSize();
        addAt(titleBar, StoryWorkParts::label("打工", 18, kBlack), Vec2(t.width / 2, t.height / 2), 0, kTagTitle);
    }

    auto* listener = eng::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(false);
    listener->onTouchBegan = [](eng::Touch*, eng::Event*) { return true; };
    listener->onTouchEnded = [this](eng::Touch* touch, eng::Event*) { onWifeTap(touch); };
    listener->onTouchCancelled = [](eng::Touch*, eng::Event*) {};
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);

    checkServerTime();
    return true;
}

void WorkScene::checkServerTime() {
    Util::sendRequest(platform::AppConfig::current().gameServer() + "/api/gettime.php", eng::HttpRequest::Type::GET,
                      "", "check time",
                      [this](eng::HttpClient* client, eng::HttpResponse* response) { onTimeCheckReply(client, response); },
                      false, _lifeline.handle());
}

bool WorkScene::parseServerTime(const std::string& text, struct tm* out) {
    const std::string trimmed = Util::trim(text);
    if (trimmed.size() != 19) return false;
    for (size_t i = 0; i < trimmed.size(); ++i) {
        const char c = trimmed[i];
        const bool separator = i == 4 || i == 7 || i == 10 || i == 13 || i == 16;
        const char expected = i == 10 ? ' ' : (i == 13 || i == 16 ? ':' : '-');
        if (separator ? c != expected : (c < '0' || c > '9')) return false;
    }
    struct tm t = {};
    if (std::sscanf(trimmed.c_str(), "%04d-%02d-%02d %02d:%02d:%02d", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour,
                    &t.tm_min, &t.tm_sec) != 6)
        return false;
    if (t.tm_year < 1970 || t.tm_mon < 1 || t.tm_mon > 12 || t.tm_mday < 1 || t.tm_mday > 31 || t.tm_hour > 23 ||
        t.tm_min > 59 || t.tm_sec > 60)
        return false;
    t.tm_year -= 1900;
    t.tm_mon -= 1;
    t.tm_isdst = -1;
    *out = t;
    return true;
}

void WorkScene::refuseTime(const char* log, const std::string& message) {
    eng::log("%s", log);
    errorMessage = message;
    showPopup("出錯了", errorMessage);
    Util::setTimeError(true);
}

void WorkScene::onTimeCheckReply(eng::HttpClient*, eng::HttpResponse* response) {
    if (!response || !response->isSucceed()) {
        refuseTime("time check error : connection failed", kConnectionError);
        return;
    }
    const std::string text = response->getResponseDataString();
    if (Util::trim(text) == "-1") return;

    // A reply that is not a time (maintenance "-999" included) is no verdict: the screen refuses as when
    // the server cannot be reached.
    struct tm server = {};
    const bool isTime = parseServerTime(text, &server);
    const time_t serverSeconds = isTime ? eng::clock::makeLocalTime(&server) : time_t(-1);
    if (serverSeconds == time_t(-1)) {
        refuseTime("time check error : unexpected reply", kConnectionError);
        return;
    }
    eng::log("server gmttime=>%s", Util::trim(text).c_str());

    // Both UTC times go through the same local-time conversion, so the zone cancels out.
    struct tm deviceUtc = {};
    eng::clock::utcTime(eng::clock::now(), &deviceUtc);
    eng::log("device gmttime=>%04d-%02d-%02d %02d:%02d:%02d", deviceUtc.tm_year + 1900, deviceUtc.tm_mon + 1,
             deviceUtc.tm_mday, deviceUtc.tm_hour, deviceUtc.tm_min, deviceUtc.tm_sec);
    deviceUtc.tm_isdst = -1;
    const time_t deviceSeconds = eng::clock::makeLocalTime(&deviceUtc);
    const double difference = std::clamp(std::difftime(deviceSeconds, serverSeconds), -2147483647.0, 2147483647.0);
    const int seconds = static_cast<int>(difference);
    const int minutes = static_cast<int>(std::abs(seconds) / 60.0);

    if (Util::getCurrentScene() != scene_id::kWork) return;
    if (minutes > 10) {
        eng::log("Time ERROR!! past min %d", minutes);
        errorMessage = kClockError;
        showPopup("出錯了", errorMessage);
        Util::setTimeError(true);
        return;
    }
    eng::log("Time OK!! past min %d", minutes);
    timeNotVerified = false;
    errorMessage.clear();
    if (Util::isForceWork()) {
        showForceWork();
    } else if (Util::getCurrentWorkNo() != 0) {
        showWork();
    } else {
        showWorkTimeSetting();
    }
}

std::string WorkScene::getRemainString(int sec) {
    const int hours = sec / 3600;
    const int minutes = (sec % 3600) / 60;
    const int seconds = (sec % 3600) % 60;
    std::string text;
    if (hours > 0) text += formatted("%d小時", hours);
    if (minutes > 0 || hours > 0) text += formatted("%d分", minutes);
    text += formatted("%d秒", seconds);
    return text;
}

int WorkScene::getWorkPay(int level) {
    const int q = Util::getReturnMoneyOfMonth(level) / 8;
    return q - q % 100;
}

int WorkScene::getQuickEndPrice(int remainSec) {
    return std::max(1, static_cast<int>(std::ceil(remainSec / 300.0)));
}

// The popups: a modal layer (tag 7) on the host at z 11 holding a nine-slice "popup.png" window (tag 8)
// that drops from above `area` to its middle.
eng::Node* WorkScene::addPopup(eng::Node* host, float widthFactor, float heightFactor, const eng::Size& area) {
    ModalLayer* modal = ModalLayer::create();
    if (!modal) return nullptr;
    host->addChild(modal, 11, kTagModal);
    // The modal layer covers the visible window wherever the host stands (the 1136-px background
    // overhangs the 960-px frame); the window keeps its place in the host's coordinates.
    eng::Director* director = eng::Director::getInstance();
    const eng::Size v = director->getVisibleSize();
    modal->setPosition(host->convertToNodeSpace(director->getVisibleOrigin() + Vec2(v.width / 2, v.height / 2)));
    const Vec2 shift = Vec2(modal->getContentSize().width / 2, modal->getContentSize().height / 2) - modal->getPosition();
    eng::Node* window = Util::createFrameNineSlice("popup.png");
    const eng::Size original = window->getContentSize();
    window->setContentSize(eng::Size(original.width * widthFactor, original.height * heightFactor));
    window->setPosition(shift + Vec2(area.width / 2, area.height + window->getContentSize().height));
    modal->addChild(window, 1, kTagWindow);
    window->runAction(StoryWorkParts::dropTo(shift + Vec2(area.width / 2, area.height / 2)));
    return window;
}

// Moves the window up out of its modal layer, then removes that layer (the window's own, whatever
// else carries its tag) and, when asked, pays the job out.
void WorkScene::closePopup(eng::Node* window, bool thenPayOut) {
    StoryWorkParts::disableButtons(window);
    eng::Node* modal = window->getParent();
    if (!modal) return;
    const float y = modal->getContentSize().height + window->getContentSize().height;
    window->runAction(eng::Sequence::create(StoryWorkParts::dropTo(Vec2(window->getPositionX(), y)),
                                            eng::CallFunc::create([this, modal, thenPayOut] {
                                                modal->removeFromParentAndCleanup(true);
                                                if (thenPayOut) showWorkEnd();
                                            })));
}

void WorkScene::showPopup(std::string title, std::string message) {
    eng::Node* background = getChildByTag(kTagBackground);
    if (!background) return;
    const eng::Size visible = visibleSize();
    eng::Node* window = addPopup(background, 1.5f, 1.5f, visible);
    if (!window) return;
    const eng::Size w = window->getContentSize();

    if (eng::Label* label = StoryWorkParts::label(title, 16, kBlack)) {
        addAt(window, label, Vec2(w.width / 2, w.height - label->getContentSize().height - 10), 0, kTagPopupTitle);
    }
    if (eng::Label* label = StoryWorkParts::label(message, 16, kBlue)) {
        label->setDimensions(w.width - 20, 0);
        label->setHorizontalAlignment(eng::TextHAlignment::CENTER);
        addAt(window, label, Vec2(w.width / 2, w.height / 2), 0, kTagPopupText);
    }
    eng::MenuItemSprite* ok = Util::createFrameButton("button4.png", [this, window](eng::Ref*) {
        Util::playSE("infl.mp3");
        closePopup(window, false);
    });
    if (ok) {
        ok->setTag(kTagYes);
        window->addChild(StoryWorkParts::menuOf(ok, Vec2(w.width / 2, ok->getContentSize().height)), 0, kTagPopupMenu);
    }
}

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

void WorkScene::showWork() {
    WorkData* job = Util::getWorkData(Util::getCurrentWorkNo());
    if (!job) {
        eng::log("work: no job record for job %d: no view", Util::getCurrentWorkNo());
        return;
    }
    const int level = job->getLevel();
    const int minutes = job->getMin();
    const std::string name = job->getName();
    job->release();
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
        const float w = std::max(1.0f, (f.width - 6) * (total - r) / static_cast<float>(total));
        bar->setContentSize(eng::Size(w, bar->getContentSize().height));
        bar->setPosition(w / 2 + 3, f.height / 2);
        if (Util::getUserDefaultInt(keys::kTutorial20) != 0 && Util::getUserDefaultInt(keys::kTutorial30) == 0)
            showTutorial(keys::kTutorial30);
    }

    if (eng::Label* timeLabel = StoryWorkParts::label(timeText, 16, kBlack)) {
        const float h = timeLabel->getContentSize().height;
        const float y = finished ? frame->getPositionY() - 50 : frame->getPositionY() - f.height / 2 - h;
        addAt(background, timeLabel, Vec2(panel->getPositionX(), y), 7, kTagTimeLabel);
    }

    eng::MenuItemSprite* finish = Util::createFrameButton("button3.png", [this](eng::Ref*) { onFinish(); });
    if (finish) finish->setTag(kTagYes);
    eng::Menu* finishMenu = StoryWorkParts::menuOf(finish, Vec2(frame->getPositionX(), frame->getPositionY() - 15));
    background->addChild(finishMenu, 7, kTagFinishMenu);

    if (!finished) {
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
    Util::setOnlyButton(button_id::kAll);
    Util::setUserDefaultInt(step, 1);
}

bool WorkScene::findGauge(Gauge* gauge) const {
    gauge->background = getChildByTag(kTagBackground);
    gauge->frame = gauge->background ? gauge->background->getChildByTag(kTagGaugeFrame) : nullptr;
    gauge->bar = gauge->frame ? gauge->frame->getChildByTag(kTagGaugeBar) : nullptr;
    gauge->label = gauge->background ? dynamic_cast<eng::Label*>(gauge->background->getChildByTag(kTagTimeLabel))
                                     : nullptr;
    return gauge->bar && gauge->label;
}

void WorkScene::updateWorkTime(float) {
    Gauge gauge;
    if (!findGauge(&gauge)) return;
    eng::Node *background = gauge.background, *frame = gauge.frame, *bar = gauge.bar;
    eng::Label* label = gauge.label;
    WorkData* job = Util::getWorkData(Util::getCurrentWorkNo());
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
        unschedule(&WorkScene::updateWorkTime);
    } else {
        w = static_cast<int>(w * static_cast<double>(total - r) / total);
        label->setString(getRemainString(r));
    }
    setBarWidth(bar, w);
}

void WorkScene::onWifeTap(eng::Touch* touch) {
    eng::Node* background = getChildByTag(kTagBackground);
    eng::Node* wife = background ? background->getChildByTag(kTagWife) : nullptr;
    if (!wife || !touch) return;
    if (!wife->getBoundingBox().containsPoint(background->convertTouchToNodeSpace(touch))) return;

    eng::UserDefault* store = eng::UserDefault::getInstance();
    int end = store->getIntegerForKey(keys::kWorkEndTime, 0);
    if (end > 0) --end;
    store->setIntegerForKey(keys::kWorkEndTime, end);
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
    float x = bg.width / 2 - 1.5f * w, y = bg.height / 2 + 3 * h;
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
    mark->runAction(eng::Sequence::create(eng::DelayTime::create(0.3f), eng::RemoveSelf::create()));
}

void WorkScene::onFinish() {
    Util::playSE("infl.mp3");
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
    if (!job) {
        eng::log("work: no job for house level %d: no offer", level);
        addAt(panel, fixedLabel("現在沒有可以做的打工。", 16, kBlack, eng::TextHAlignment::CENTER),
              Vec2(p.width / 2, p.height / 2), 7, kTagOfferText);
        return;
    }
    char text[256];
    std::snprintf(text, sizeof text, "打工內容：[%s]\n %d分鐘：%s元", job->getName().c_str(), job->getMin(),
                  Util::formatNumber(getWorkPay(level)).c_str());
    job->release();
    if (eng::Label* offer = fixedLabel(text, 18, kBlack)) {
        StoryWorkParts::colourBetweenBrackets(offer);
        addAt(panel, offer, Vec2(p.width / 2, p.height - offer->getContentSize().height), 7, kTagOfferText);
    }
    addAt(panel, StoryWorkParts::label("要讓老婆打工嗎？", 16, kBlack), Vec2(p.width / 2, p.height / 2), 7, kTagQuestion);

    eng::Sprite* normal = Util::createFrameSprite("button3.png");
    eng::Sprite* pressed = Util::createFrameSprite("button3.png", true);
    if (!normal || !pressed) return;
    eng::MenuItemSprite* start = eng::MenuItemSprite::create(normal, pressed, [this](eng::Ref*) { onStart(); });
    start->setTag(kTagYes);

    if (Util::getUserDefaultInt(keys::kTutorial19) == 0) {
        dropTutorial(background, keys::kTutorial19);
        for (eng::Sprite* image : {normal, pressed}) {
            eng::Sprite* arrow = Util::createFrameSprite("arrow_up.png");
            if (!arrow) continue;
            addAt(image, arrow, Vec2(image->getContentSize().width / 2, -arrow->getContentSize().height / 2));
            arrow->setVisible(false);
            arrow->runAction(eng::Sequence::create(eng::DelayTime::create(1.0f), eng::Show::create()));
            arrow->runAction(
                eng::RepeatForever::create(eng::Sequence::create(eng::FadeOut::create(0.5f), eng::FadeIn::create(0.5f))));
        }
    }
    panel->addChild(StoryWorkParts::menuOf(start, Vec2(p.width / 2, normal->getContentSize().height)), 7, kTagStartMenu);
}

void WorkScene::onStart() {
    if (Util::getCurrentWorkNo() != 0) return;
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
        textBottom = w.height - h - 20;
    }
    // The price row at half the window's height, or, when the text reaches down to it, halfway between
    // the text and the buttons.
    const float buttonsTop = frameHeight("button4.png") + frameHeight("button1.png") / 2;
    const float rowHalf = StoryWorkParts::label("需要", 16, kBlack)->getContentSize().height / 2;
    const float y = textBottom - 2 < w.height / 2 + rowHalf ? (textBottom + buttonsTop) / 2 : w.height / 2;
    eng::Sprite* icon = Util::createFrameSprite("icon_gold.png");
    const float iconW = icon ? icon->getContentSize().width : 0;
    if (eng::Label* need = StoryWorkParts::label("需要", 16, kBlack)) {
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
            if (Util::getGoldWing() < price) {
                showBuyWing();
                return;
            }
            if (!saveQuickEnd(price)) {
                eng::log("work: the quick end could not be saved");
                if (auto* text = dynamic_cast<eng::Label*>(window->getChildByTag(kTagPopupText)))
                    text->setString(kQuickEndNotSaved);
                return;
            }
            closePopup(window, false);
        },
        [this, window](eng::Ref*) {
            Util::playSE("infl.mp3");
            closePopup(window, false);
        });
    addAt(window, menu, Vec2(w.width / 2, frameHeight("button4.png")), 0, kTagPopupMenu);
}

void WorkScene::showBuyWing() {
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
    window->getParent()->setPosition(director->getVisibleOrigin() + Vec2(v.width / 2, v.height / 2));
    const eng::Size w = window->getContentSize();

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
                doublePay = true;
            } else {
                eng::log("work: no job to pay out: item %d is kept", kItemDoublePay);
            }
            closePopup(window, true);
        },
        [this, window](eng::Ref*) {
            Util::playSE("infl.mp3");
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
    const int level = job->getLevel();
    job->release();
    eng::Node* window = addPopup(background, 1.2f, 1.0f, visibleSize());
    if (!window) return;
    const eng::Size w = window->getContentSize();

    // The pay is saved as the popup opens, the job cleared with it.
    const int pay = savePayOut(getWorkPay(level), doublePay);
    if (pay < 0) eng::log("work: the pay-out of job %d could not be saved; the job stays", no);
    const std::string text = pay < 0 ? std::string(kPayNotSaved) : "獲得打工報酬\n " + Util::formatNumber(pay) + "元";
    addAt(window, fixedLabel(text, 16, kBlue, eng::TextHAlignment::CENTER), Vec2(w.width / 2, w.height / 2), 0,
          kTagPopupText);
    eng::MenuItemSprite* ok = Util::createFrameButton("button4.png", [window](eng::Ref*) {
        Util::playSE("infl.mp3");
        StoryWorkParts::disableButtons(window);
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

// =================================================================================================
// Forced labour
// =================================================================================================

void WorkScene::showForceWork() {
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
        if (auto* item = dynamic_cast<eng::MenuItem*>(sender)) item->setEnabled(false);
        replaceWithHome();
    });
    if (back) back->setTag(kTagYes);
    eng::Menu* menu = StoryWorkParts::menuOf(back, frame->getPosition());
    background->addChild(menu, 7, kTagFinishMenu);

    if (over) {
        Util::setForceWork(false);
    } else {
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
