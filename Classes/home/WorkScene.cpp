// WorkScene: building the screen, its server-time check, the remaining-time text, the pay and the
// quick-end price, and the popups. The job and forced labour are in the WorkScene<Concern>.cpp files
// beside this one.
#include "home/WorkScene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <new>
#include <string>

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
#include "core/Util.h"
#include "core/UtilKeys.h"
#include "core/WorkData.h"
#include "home/StoryWorkParts.h"
#include "home/WorkSceneInternal.h"
#include "kit/FooterMenuLayer.h"
#include "kit/HeaderMenuLayer.h"
#include "kit/ModalLayer.h"

using eng::Vec2;
using namespace work_scene;

// Used both when the server gives no answer and when its answer cannot be read as a time.
const char* const WorkScene::kConnectionError = "和伺服器通訊失敗\n無法計算打工時間\n請到收訊良好的地方再試一次。";
// Used when the device's clock and the server's are too far apart.
const char* const WorkScene::kClockError = "手機可能沒有正確設置時間。\n\n無法計算打工的時間。\n\n請確認您手機的時間設置。";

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

    // The screen starts out unverified; onTimeCheckReply clears this once the clocks agree closely
    // enough.
    timeNotVerified = true;
    errorMessage.clear();
    doublePay = false;

    int level = Util::getLevel();
    // A running job decides the background, even if the house level differs from the job's. The
    // level is read before release, after which the job must not be used.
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
        // Without a header the title bar hangs from the top of the visible area instead. With a
        // lower edge at 900 and a bar 40 high the centre comes to 900 - 10 - 20 = 870.
        const float headerBottom =
            header ? header->getPositionY() - header->getContentSize().height / 2 : origin.y + visible.height;
        const float y = headerBottom - 10 - titleBar->getContentSize().height / 2;
        // The position was worked out on the screen, but the bar is a child of the background,
        // which may be larger than the visible frame; hence the conversion.
        addAt(background, titleBar, background->convertToNodeSpace(Vec2(visible.width / 2, y)), 6, kTagTitleBar);
        const eng::Size t = titleBar->getContentSize();
        addAt(titleBar, StoryWorkParts::label("打工", 18, kBlack), Vec2(t.width / 2, t.height / 2), 0, kTagTitle);
    }

    auto* listener = eng::EventListenerTouchOneByOne::create();
    // Touches are not swallowed, so this listener does not keep them from others. onTouchBegan
    // must still return true, or onTouchEnded would not be called.
    listener->setSwallowTouches(false);
    listener->onTouchBegan = [](eng::Touch*, eng::Event*) { return true; };
    listener->onTouchEnded = [this](eng::Touch* touch, eng::Event*) { onWifeTap(touch); };
    listener->onTouchCancelled = [](eng::Touch*, eng::Event*) {};
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);

    // Comes last, because the reply puts its popups on the background built above.
    checkServerTime();
    return true;
}

void WorkScene::checkServerTime() {
    // The callback captures this and comes at some later time, so the handle of _lifeline goes
    // along with the request.
    Util::sendRequest(platform::AppConfig::current().gameServer() + "/api/gettime.php", eng::HttpRequest::Type::GET,
                      "", "check time",
                      [this](eng::HttpClient* client, eng::HttpResponse* response) { onTimeCheckReply(client, response); },
                      false, _lifeline.handle());
}

// Accepts exactly "YYYY-MM-DD HH:MM:SS", 19 characters after trimming. Writes to out only on
// success, so a failed parse leaves the caller's value alone.
bool WorkScene::parseServerTime(const std::string& text, struct tm* out) {
    const std::string trimmed = Util::trim(text);
    if (trimmed.size() != 19) return false;
    // Checked character by character because sscanf's %d would also take signs and leading blanks,
    // such as "-5" or " 9". Positions 4 and 7 must be dashes, 10 a blank, 13 and 16 colons, and
    // the rest digits.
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
    // Hours, minutes and seconds need no lower bound, as only digits got this far. Second 60
    // allows for a leap second. The day is compared with 31 whatever the month.
    if (t.tm_year < 1970 || t.tm_mon < 1 || t.tm_mon > 12 || t.tm_mday < 1 || t.tm_mday > 31 || t.tm_hour > 23 ||
        t.tm_min > 59 || t.tm_sec > 60)
        return false;
    // struct tm counts years from 1900 and months from 0: 2024-03 becomes 124 and 2. The -1 below
    // leaves it to the conversion to find out whether daylight saving time applies.
    t.tm_year -= 1900;
    t.tm_mon -= 1;
    t.tm_isdst = -1;
    *out = t;
    return true;
}

// The common way out for a check that gave no usable time; timeNotVerified is left as it was, so
// the screen stays unverified.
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
    // This answer ends the check without a popup or a time error, and timeNotVerified stays true.
    if (Util::trim(text) == "-1") return;

    // A reply that is not a time (maintenance "-999" included) is no verdict: the screen refuses as when
    // the server cannot be reached.
    struct tm server = {};
    const bool isTime = parseServerTime(text, &server);
    // An unreadable reply and a failed conversion both end up as -1, so the one test below covers
    // them.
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
    // Converting a double outside int's range is undefined, hence the clamp. The lower bound is
    // -2147483647, not one less, so that std::abs below can represent the result.
    const double difference = std::clamp(std::difftime(deviceSeconds, serverSeconds), -2147483647.0, 2147483647.0);
    const int seconds = static_cast<int>(difference);
    // The sign is dropped, so a fast and a slow clock are treated alike. Fractions are cut off:
    // 659 s counts as 10 minutes and passes, 660 s counts as 11 and is refused.
    const int minutes = static_cast<int>(std::abs(seconds) / 60.0);

    // The reply may come after the player has gone to another screen; then neither a popup is
    // opened nor a flag changed from here on.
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
    // Forced labour is asked first and wins over a job; the choice of a working time comes only
    // when there is neither.
    if (Util::isForceWork()) {
        showForceWork();
    } else if (Util::getCurrentWorkNo() != 0) {
        showWork();
    } else {
        showWorkTimeSetting();
    }
}

// Leading zero units are left out, but minutes are kept once there are hours: 3605 gives 1小時0分5秒,
// 65 gives 1分5秒, and 0 gives 0秒.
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

// An eighth of the level's instalment, rounded down to whole hundreds: 50,000 / 8 = 6250 pays
// 6200.
int WorkScene::getWorkPay(int level) {
    const int q = Util::getReturnMoneyOfMonth(level) / 8;
    return q - q % 100;
}

// One unit for each started 300 s, and at least one: 0 and 300 cost 1, 301 costs 2. Dividing by
// 300.0 keeps the fraction that ceil needs; integer division would lose it.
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
    // Turns host coordinates into the modal layer's own. For a layer of 640 x 960 centred at (320,
    // 568) in the host the shift is (0, -88), so the host's point (320, 480) is (320, 392) inside
    // the layer.
    const Vec2 shift = Vec2(modal->getContentSize().width / 2, modal->getContentSize().height / 2) - modal->getPosition();
    eng::Node* window = Util::createFrameNineSlice("popup.png");
    const eng::Size original = window->getContentSize();
    window->setContentSize(eng::Size(original.width * widthFactor, original.height * heightFactor));
    // Starts with its lower edge half a window height above the area, then drops to the middle.
    window->setPosition(shift + Vec2(area.width / 2, area.height + window->getContentSize().height));
    modal->addChild(window, 1, kTagWindow);
    window->runAction(StoryWorkParts::dropTo(shift + Vec2(area.width / 2, area.height / 2)));
    return window;
}

// Moves the window up out of its modal layer, then removes that layer (the window's own, whatever
// else carries its tag) and, when asked, pays the job out.
void WorkScene::closePopup(eng::Node* window, bool thenPayOut) {
    // Done before the slide, so that a second tap cannot start another closing or a second payout.
    StoryWorkParts::disableButtons(window);
    eng::Node* modal = window->getParent();
    if (!modal) return;
    const float y = modal->getContentSize().height + window->getContentSize().height;
    window->runAction(eng::Sequence::create(StoryWorkParts::dropTo(Vec2(window->getPositionX(), y)),
                                            eng::CallFunc::create([this, modal, thenPayOut] {
                                                // The layer is gone before showWorkEnd runs, so the
                                                // payout does not start under the old popup.
                                                modal->removeFromParentAndCleanup(true);
                                                if (thenPayOut) showWorkEnd();
                                            })));
}

// The popup hangs on the background; without one, or when the modal layer cannot be made, nothing
// is shown.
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
        // The fixed width makes long messages wrap 10 short of each side, and height 0 lets them
        // grow as needed.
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
