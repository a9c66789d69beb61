/*
 * Shows the days left, cash, debt and gold wings at the top of a screen and keeps them current by
 * polling the stored values. Building the bar also drives the game: init starts the collectors'
 * sequence when the week is used up, or else lets eventCheck choose a reward or message. The
 * popups share one path: popupLayer makes a modal layer, a panel slides in, and slideOutAndRemove
 * takes both away and then runs a follow-up. A list of the bars in the running scene decides which
 * one answers the back key.
 */
#include "kit/HeaderMenuLayer.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <new>
#include <vector>

#include "ActionEase.h"
#include "ActionInstant.h"
#include "ActionInterval.h"
#include "AppConfig.h"
#include "core/AppPlatform.h"
#include "Audio.h"
#include "Director.h"
#include "EventDispatcher.h"
#include "EventListenerKeyboard.h"
#include "FileUtils.h"
#include "core/KyabaData.h"
#include "Label.h"
#include "Log.h"
#include "Menu.h"
#include "MenuItem.h"
#include "kit/ModalLayer.h"
#include "Scale9Sprite.h"
#include "Scene.h"
#include "Sprite.h"
#include "Transition.h"
#include "UserDefault.h"
#include "core/SaveTransaction.h"
#include "core/Util.h"
#include "kit/ScreenKit.h"
#include "kit/Screens.h"
#include "core/UtilKeys.h"

namespace {

const char* const kFont = "HiraKakuProN-W6";

// Tags are looked up inside one parent, so labels are found through their panel, and kTagPanel can
// serve every popup because the search starts at that popup's layer.
constexpr int kTagDayLabel = 2;
constexpr int kTagInstalment = 3;
constexpr int kTagDebt = 4;
constexpr int kTagCash = 5;
constexpr int kTagMoneyPanel = 6;
constexpr int kTagBlocker = 7;          // also the collectors' backdrop and the gold-wing popups
constexpr int kTagDayPanel = 8;
constexpr int kTagGoldWing = 9;
constexpr int kTagPanel = 10;
constexpr int kTagLimeClose = 11;
constexpr int kTagLime = 12;
constexpr int kTagExitOrShare = 13;

// Names that tell apart the overlays sharing a tag.
const char* const kNameShareOffer = "share_offer";
// Renaming the offer to this makes shareOK's search by name miss it while the layer is still
// sliding out.
const char* const kNameShareOfferClosing = "share_offer_closing";

constexpr int kDaysInWeek = 7;
constexpr int kShareReward = 20000;

const eng::Color3B kHighlightColor(255, 255, 135);
const eng::Color4B kRed(255, 0, 0, 255);
const eng::Color4B kBlue(0, 0, 255, 255);

// The bars that are in the running scene, in the order they entered it.
std::vector<HeaderMenuLayer*>& activeBars() {
    // Created on first use and shared by all bars; onEnter adds to it, onExit and the destructor
    // remove.
    static std::vector<HeaderMenuLayer*> bars;
    return bars;
}

void playButtonSound() {
    Util::playSE("infl.mp3");
}

// The result is cut at 63 bytes. The longest pattern passed here, the streak title, has ten
// three-byte characters in UTF-8, which with at most 11 for the number makes 41.
std::string format(const char* pattern, int value) {
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), pattern, value);
    return buffer;
}

std::string formatText(const char* pattern, const std::string& value) {
    // Made for a pattern with a single %s, whose two characters are spare room: "+%s" with "500"
    // gets 3 + 3 + 1 = 7 bytes and needs 5.
    std::vector<char> buffer(std::string(pattern).size() + value.size() + 1);
    std::snprintf(buffer.data(), buffer.size(), pattern, value.c_str());
    return buffer.data();
}

eng::Label* makeLabel(const std::string& text, float size, const eng::Color4B& color,
                      eng::TextHAlignment align = eng::TextHAlignment::CENTER) {
    eng::Label* label = eng::Label::createWithSystemFont(text, kFont, size, eng::Size(0, 0), align,
                                                         eng::TextVAlignment::TOP);
    label->setTextColor(color);
    return label;
}

// A label that keeps its text right-aligned in a box of the given width and its own height.
eng::Label* rightAlignedLabel(const std::string& text, float size, const eng::Color4B& color, float width) {
    // The label is first made at its natural size, because the height of its text is needed for
    // the fixed box that right alignment works in.
    eng::Label* label = makeLabel(text, size, color, eng::TextHAlignment::RIGHT);
    label->setDimensions(width, label->getContentSize().height);
    return label;
}

eng::ActionInterval* slide(const eng::Vec2& to) { return ScreenKit::backSlide(to); }

// A popup's modal layer, centred on the visible area in the bar's coordinates.
ModalLayer* popupLayer(eng::Node* bar) {
    ModalLayer* layer = ModalLayer::create();
    if (!layer) return nullptr;
    eng::Size v = eng::Director::getInstance()->getVisibleSize();
    eng::Vec2 origin = eng::Director::getInstance()->getVisibleOrigin();
    // The centre is in world coordinates, but a child's position is read in its parent's, so the
    // layer must be added to the same node that is passed as bar.
    layer->setPosition(bar->convertToNodeSpace(origin + eng::Vec2(v.width / 2, v.height / 2)));
    return layer;
}

} // namespace

HeaderMenuLayer* HeaderMenuLayer::create() {
    return eng::createWith(new (std::nothrow) HeaderMenuLayer(), &HeaderMenuLayer::init);
}

// The buttons come from setMenu, not from init, so a bar made with create alone has labels but no
// shop or status button.
HeaderMenuLayer* HeaderMenuLayer::addTo(eng::Node* screen, int z, int tag) {
    HeaderMenuLayer* header = create();
    if (!header) return nullptr;
    header->setMenu(false);
    if (screen) screen->addChild(header, z, tag);
    return header;
}

HeaderMenuLayer::~HeaderMenuLayer() {
    auto& bars = activeBars();
    // onExit normally has removed the bar already; erasing again is harmless and keeps a dangling
    // pointer out of the list.
    bars.erase(std::remove(bars.begin(), bars.end(), this), bars.end());
    // snsPost was given this bar as its delegate, and a share can take longer than the bar lives.
    AppPlatform::clearShareDelegate(this);
}

int HeaderMenuLayer::addCapped(int stored, long long credit) {
    // Adds in 64 bits, where two int-sized values can't overflow, then clamps: 2147483000 + 20000
    // gives 2147483647 instead of wrapping to a negative amount.
    long long sum = static_cast<long long>(stored) + credit;
    if (sum > INT_MAX) return INT_MAX;
    if (sum < INT_MIN) return INT_MIN;
    return static_cast<int>(sum);
}

bool HeaderMenuLayer::init() {
    if (!initWithColor(eng::Color4B(120, 0, 0, 0))) return false;

    currentScene = Util::getCurrentScene();
    // The shown values start equal to what the labels are built with, so the first tick rewrites
    // or animates a label only if the stored value has changed since.
    shownMoney = Util::getMoney();
    shownDebt = Util::getSyakin();
    // Zero means nobody chosen. checkLime fills at most one of the two, and showLimeMessage picks
    // its text by them.
    no1GirlNo = 0;
    randomGirlNo = 0;
    // Two actions taken leave 5 days; seven leave 0, the case that brings the collectors below.
    shownRemainDays = kDaysInWeek - Util::getActionCount();

    setIgnoreAnchorPointForPosition(false);
    setAnchorPoint(eng::Vec2(0.5f, 0.5f));

    eng::Size v = eng::Director::getInstance()->getVisibleSize();
    eng::Sprite* moneyPanel = Util::createFrameSprite("status_money.png");
    eng::Sprite* dayPanel = Util::createFrameSprite("contdown.png");
    setContentSize(eng::Size(v.width, dayPanel->getContentSize().height * 1.2f));
    // The bar needs its size and position before the event code below runs, since popupLayer
    // converts the screen's centre into this bar's coordinates.
    setPosition(v.width / 2, v.height - moneyPanel->getContentSize().height / 2 - 10);
    const eng::Size bar = getContentSize();

    eng::Node* background = Util::createFrameNineSlice("menuuebg.png");
    background->setOpacity(200);
    background->setContentSize(eng::Size(bar.width, bar.height * 1.2f));
    background->setPosition(bar.width / 2, bar.height / 2);
    addChild(background, 1);

    const eng::Size day = dayPanel->getContentSize();
    dayPanel->setPosition(day.width / 2, bar.height / 2);
    addChild(dayPanel, 3, kTagDayPanel);
    eng::Label* dayLabel = makeLabel(format("%d天", shownRemainDays), 22, eng::Color4B::BLACK);
    dayLabel->setPosition(day.width / 2, day.height / 2);
    dayPanel->addChild(dayLabel, 4, kTagDayLabel);

    const eng::Size money = moneyPanel->getContentSize();
    // The panel sits 2 points to the right of the day panel; both are placed by their centres,
    // hence the two half widths.
    moneyPanel->setPosition(dayPanel->getPositionX() + day.width / 2 + 2 + money.width / 2, bar.height / 2);
    addChild(moneyPanel, 3, kTagMoneyPanel);

    // The last instalment can't exceed what is still owed: 300000 due with a debt of 120000 shows
    // 120000.
    int instalment = std::min(Util::getReturnMoneyOfMonth(Util::getLevel()), Util::getSyakin());
    char text[96];
    // Whole multiples of 10000 use the shorter unit: 120000 becomes 12萬元, while 125000 is written
    // out as 125000元.
    if (instalment % 10000 == 0) {
        std::snprintf(text, sizeof(text), "%d萬元/%d天", instalment / 10000, kDaysInWeek);
    } else {
        std::snprintf(text, sizeof(text), "%d元/%d天", instalment, kDaysInWeek);
    }
    eng::Label* instalmentLabel = rightAlignedLabel(text, 11, kRed, money.width);
    float h = instalmentLabel->getContentSize().height;
    instalmentLabel->setPosition(money.width / 2 - 2, money.height - h / 2 - 2);
    moneyPanel->addChild(instalmentLabel, 4, kTagInstalment);

    eng::Label* debtLabel =
        rightAlignedLabel(formatText("%s元", Util::formatNumber(shownDebt)), 12, kRed, money.width);
    // The text box is as wide as the panel, so moving its centre 15 to the right moves the
    // right-aligned end of the text by the same amount.
    debtLabel->setPosition(money.width / 2 + 15, money.height / 2 + 2);
    moneyPanel->addChild(debtLabel, 4, kTagDebt);

    eng::Label* cashLabel =
        rightAlignedLabel(formatText("%s元", Util::formatNumber(shownMoney)), 12, kBlue, money.width);
    cashLabel->setPosition(money.width / 2 + 15, cashLabel->getContentSize().height - 3);
    moneyPanel->addChild(cashLabel, 4, kTagCash);

    eng::Sprite* icon = Util::createFrameSprite("icon_gold.png");
    const eng::Size iconSize = icon->getContentSize();
    // The icon, the X and the count are chained from here, each placed from the one before, so
    // moving the icon moves the whole group.
    icon->setPosition(bar.width - 10 * iconSize.width, bar.height - iconSize.height);
    addChild(icon, 4);
    eng::Label* times = makeLabel("X", 12, eng::Color4B::BLACK);
    const float signW = times->getContentSize().width;
    times->setPosition(icon->getPositionX() + iconSize.width / 2 + signW, icon->getPositionY());
    addChild(times, 4);
    eng::Label* count = makeLabel(format("%d", Util::getGoldWing()), 12, eng::Color4B::BLACK);
    count->setPosition(times->getPositionX() + signW / 2 + count->getContentSize().width / 2 + 5,
                       icon->getPositionY());
    addChild(count, 4, kTagGoldWing);

    // Polling means that code which changes the stored values doesn't have to notify the bar; a
    // change shows within about half a second.
    schedule(&HeaderMenuLayer::updateStatus, 0.5f);

    int sceneId = Util::getCurrentScene();
    // On these screens the bar only displays: neither the collectors nor any reward popup may
    // start.
    bool quiet = sceneId == scene_id::kShop || sceneId == scene_id::kRoomHensai || sceneId == scene_id::kStatus ||
                 sceneId == scene_id::kBuyOrSettings;
    if (!quiet) {
        // Seven actions use up the week. The collectors come before any reward, and eventCheck is
        // skipped, so pending rewards stay stored for a later bar.
        if (Util::getActionCount() > 6) {
            startCollectors();
        } else {
            eventCheck();
        }
    }

    if (sceneId == scene_id::kRoomHensai) {
        // The shop matches neither branch, so the music of the screen beneath it plays on.
        Util::setBackgroundMusic("hensai.mp3");
    } else if (sceneId != scene_id::kShop) {
        Util::setBackgroundMusic("home.mp3");
    }

    eng::EventListenerKeyboard* keys = eng::EventListenerKeyboard::create();
    keys->onKeyReleased = [this](eng::EventKeyboard::KeyCode code, eng::Event*) {
        if (code == eng::EventKeyboard::KeyCode::KEY_BACK) onBackKey();
    };
    // Scene-graph priority ties the listener to this node, so it goes away with the bar and its
    // captured pointer isn't used afterwards.
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, this);
    return true;
}

void HeaderMenuLayer::onEnter() {
    eng::LayerColor::onEnter();
    // Entering last puts a bar at the back of the list, which is the place onBackKey tests.
    activeBars().push_back(this);
}

void HeaderMenuLayer::onExit() {
    auto& bars = activeBars();
    bars.erase(std::remove(bars.begin(), bars.end(), this), bars.end());
    eng::LayerColor::onExit();
}

void HeaderMenuLayer::onBackKey() {
    // A bar drawn over another one (the shop's over its host's) answers alone.
    const auto& bars = activeBars();
    if (!bars.empty() && bars.back() != this) return;
    showConfirmExit();
}

// Compares addresses only and never reads through child, so it can be asked about a node that may
// already have been destroyed.
bool HeaderMenuLayer::hasChild(const eng::Node* child) const {
    for (eng::Node* node : getChildren()) {
        if (node == child) return true;
    }
    return false;
}

void HeaderMenuLayer::slideOutAndRemove(eng::Node* panel, const std::function<void(bool)>& done) {
    eng::Node* layer = panel->getParent();
    // Without a parent layer nothing slides, and done isn't called.
    if (!layer) return;
    // The goal is a full panel height above the layer's top edge, so the panel is out of view
    // before it is removed.
    eng::Vec2 to(panel->getPositionX(), layer->getContentSize().height + panel->getContentSize().height);
    panel->runAction(eng::Sequence::create(slide(to), eng::CallFuncN::create([this, done](eng::Node* node) {
        eng::Node* holder = node->getParent();
        // False when the layer was already detached from its own parent. done still runs then, and
        // the flag lets it skip a follow-up meant only for a popup closed in the normal way.
        bool wasThere = holder && holder->getParent();
        if (wasThere) holder->removeFromParentAndCleanup(true);
        if (done) done(wasThere);
    })));
}

// ---- the repayment day ---------------------------------------------------------------------------

void HeaderMenuLayer::startCollectors() {
    // The sequence has no button: the first line slides in, then the second, and 3 s later the
    // room opens with the repayment flag set. The modal layer covers the screen for that time.
    ModalLayer* layer = popupLayer(this);
    if (!layer) return;
    addChild(layer);
    layer->setBackgroundOpacity(200);
    layer->setTag(kTagBlocker);
    const eng::Size size = layer->getContentSize();

    eng::Label* first = makeLabel("討債Orvane", 24, eng::Color4B::WHITE);
    const eng::Size f = first->getContentSize();
    first->setPosition(size.width + f.width, size.height / 2 + f.height);
    layer->addChild(first);
    // The second line is created only when the first has arrived. The callbacks capture nothing
    // and reach the backdrop through the node they are run on.
    first->runAction(eng::Sequence::create(
        ScreenKit::backSlide(eng::Vec2(size.width / 2, first->getPositionY()), 0.75f),
        eng::CallFuncN::create([](eng::Node* node) {
            eng::Node* backdrop = node->getParent();
            if (!backdrop) return;
            const eng::Size s = backdrop->getContentSize();
            eng::Label* second = makeLabel("上門討債來了", 24, eng::Color4B::WHITE);
            const eng::Size l = second->getContentSize();
            second->setPosition(s.width + l.width, s.height / 2 - l.height);
            backdrop->addChild(second);
            second->runAction(eng::Sequence::create(
                ScreenKit::backSlide(eng::Vec2(s.width / 2, second->getPositionY()), 0.75f),
                eng::DelayTime::create(3.0f), eng::CallFunc::create([] {
                    // The flag is flushed before the scene change starts, so the repayment is
                    // still due if the app is closed during the fade.
                    eng::UserDefault::getInstance()->setBoolForKey(keys::kIsHensai, true);
                    eng::UserDefault::getInstance()->flush();
                    Screens::replaceWithFade(screen::kRoom, 2.5f);
                })));
        })));
}

// ---- buttons -------------------------------------------------------------------------------------

eng::ActionInterval* HeaderMenuLayer::createScaleAction() { return eng::Repeat::create(Util::buttonScaleAction(), 2); }

// The argument is ignored; the level chooses the art and the stored current scene the highlight.
// Each call adds another menu, so it runs once per bar.
void HeaderMenuLayer::setMenu(bool) {
    const int art = Util::getLevelArtNumber(Util::getLevel());
    char name[64];

    std::snprintf(name, sizeof(name), "button_other2_%02d.png", art);
    eng::MenuItemSprite* shop = Util::createFrameButton(name, [this](eng::Ref* sender) {
        onShopButton(dynamic_cast<eng::Node*>(sender));
    });
    if (Util::getCurrentScene() == scene_id::kShop) {
        shop->getNormalImage()->setColor(kHighlightColor);
        shop->getSelectedImage()->setColor(kHighlightColor);
    }

    std::snprintf(name, sizeof(name), "button_other1_%02d.png", art);
    eng::MenuItemSprite* status = Util::createFrameButton(name, [this](eng::Ref* sender) {
        onStatusButton(dynamic_cast<eng::Node*>(sender));
    });
    // The status button carries a badge after the game has been cleared, for as long as the
    // kTutorial25 value is 0.
    if (Util::isClear() && Util::getUserDefaultInt(keys::kTutorial25) == 0) {
        Util::addBadge(status->getNormalImage());
        Util::addBadge(status->getSelectedImage());
    }

    eng::Menu* menu = eng::Menu::create({shop, status});
    menu->alignItemsHorizontallyWithPadding(4);
    addChild(menu, 5);
    eng::Size measure = Util::createFrameSprite("button_other1_01.png")->getContentSize();
    menu->setPosition(getContentSize().width - measure.width - 3, measure.height / 2);
}

void HeaderMenuLayer::onShopButton(eng::Node* item) {
    // The shop can't be opened on top of itself. The status button has no such test and depends on
    // the tutorial gate alone.
    if (!Util::isOnlyButton(button_id::kHeaderShop) || Util::getCurrentScene() == scene_id::kShop) return;
    playButtonSound();
    blockAndOpen(item, 1);
}

void HeaderMenuLayer::onStatusButton(eng::Node* item) {
    if (!Util::isOnlyButton(button_id::kHeaderStatus)) return;
    playButtonSound();
    blockAndOpen(item, 2);
}

// An openWhat of 1 opens the shop and any other value the status screen. The overlay is built only
// after the press effect, and an invisible blocker takes the taps until then, so a second tap
// can't open another one.
void HeaderMenuLayer::blockAndOpen(eng::Node* item, int openWhat) {
    if (!item) return;
    ModalLayer* blocker = ModalLayer::create();
    if (blocker) {
        blocker->setBackgroundOpacity(0);
        addChild(blocker, 8, kTagBlocker);
    }
    item->runAction(eng::Sequence::create(createScaleAction(), eng::CallFunc::create([this, blocker, openWhat] {
        // The overlay goes on the bar's parent rather than on the bar, with a z of 999 that puts
        // it above the screen's lower-placed children.
        eng::Node* host = getParent();
        eng::Size v = eng::Director::getInstance()->getVisibleSize();
        eng::Vec2 centre = eng::Director::getInstance()->getVisibleOrigin() + eng::Vec2(v.width / 2, v.height / 2);
        eng::Node* overlay = nullptr;
        if (openWhat == 1) {
            overlay = Screens::create(screen::kShop);
        } else {
            overlay = Screens::create(screen::kStatus);
        }
        if (overlay && host) {
            overlay->setPosition(centre);
            host->addChild(overlay, 999);
        } else if (overlay) {
            eng::log("HeaderMenuLayer: the bar has no screen to open the overlay on");
        }
        // The blocker is a plain pointer and may be gone by now, so it is looked up among the
        // children before it is touched.
        if (blocker && hasChild(blocker)) blocker->removeFromParentAndCleanup(true);
    })));
}

// ---- the tick ------------------------------------------------------------------------------------

void HeaderMenuLayer::updateStatus(float dt) {
    updateMoney(dt);
    updateRemainDay(dt);
    updateGoldWing(dt);
    updateSyakkin(dt);
}

void HeaderMenuLayer::updateMoney(float) {
    int money = Util::getMoney();
    eng::Node* panel = getChildByTag(kTagMoneyPanel);
    // A missing panel or label makes the update a no-op and leaves shownMoney unchanged.
    eng::Label* label = panel ? panel->getChildByTag<eng::Label>(kTagCash) : nullptr;
    if (!label) return;
    if (money != shownMoney) {
        shownMoney = money;
        label->setString(formatText("%s元", Util::formatNumber(money)));
    }
}

void HeaderMenuLayer::updateRemainDay(float) {
    eng::Node* panel = getChildByTag(kTagDayPanel);
    eng::Label* label = panel ? panel->getChildByTag<eng::Label>(kTagDayLabel) : nullptr;
    if (!label) return;
    int days = kDaysInWeek - Util::getActionCount();
    if (days != shownRemainDays) {
        shownRemainDays = days;
        label->setString(format("%d天", days));
        // A change of day swells the label to 1.5 times its size and back, 0.5 s in all, so the
        // player notices it.
        label->runAction(eng::Sequence::create(eng::ScaleTo::create(0.25f, 1.5f), eng::ScaleTo::create(0.25f, 1.0f)));
    }
}

void HeaderMenuLayer::updateGoldWing(float) {
    eng::Label* label = getChildByTag<eng::Label>(kTagGoldWing);
    // No shown value is kept for the wings: this text is set again on every tick.
    if (label) label->setString(format("%d", Util::getGoldWing()));
}

void HeaderMenuLayer::updateSyakkin(float) {
    int debt = Util::getSyakin();
    eng::Node* panel = getChildByTag(kTagMoneyPanel);
    eng::Label* label = panel ? panel->getChildByTag<eng::Label>(kTagDebt) : nullptr;
    if (!label) return;
    if (debt != shownDebt) {
        shownDebt = debt;
        label->setString(formatText("%s元", Util::formatNumber(debt)));
    }
}

void HeaderMenuLayer::changeMoney(float) {
    int target = Util::getMoney();
    // The gap is taken in 64 bits because the difference of two ints may not fit in one.
    long long gap = static_cast<long long>(target) - shownMoney;
    long long distance = gap < 0 ? -gap : gap;
    // The step shrinks as the count nears its target. A gap of 12345 takes 3 steps of 1000 down to
    // 9345, 84 of 100 to 945, 85 of 10 to 95, 17 of 5 to 10 and 10 of 1. A step is never larger
    // than the gap, so the count can't overshoot and the test below is sure to meet the target.
    int stepSize = distance > 10000 ? 1000 : distance > 1000 ? 100 : distance > 100 ? 10 : distance > 10 ? 5 : 1;
    if (distance != 0) shownMoney = addCapped(shownMoney, gap > 0 ? stepSize : -stepSize);
    eng::Node* panel = getChildByTag(kTagMoneyPanel);
    eng::Label* label = panel ? panel->getChildByTag<eng::Label>(kTagCash) : nullptr;
    if (label) label->setString(formatText("%s元", Util::formatNumber(shownMoney)));
    if (shownMoney == target) unschedule(&HeaderMenuLayer::changeMoney);
}

// Shows the gain only; the stored money isn't touched here. The badge pops up over the money panel
// and removes itself after 1.5 s.
void HeaderMenuLayer::setMoneyEffect(int amount) {
    eng::Node* panel = getChildByTag(kTagMoneyPanel);
    if (!panel) return;
    eng::Node* effect = Util::createFrameNineSlice("money_effect.png");
    eng::Size size = effect->getContentSize() * 1.2f;
    effect->setContentSize(size);
    effect->setPosition(size.width / 2, size.height / 2);
    panel->addChild(effect, 6);
    eng::Label* label = makeLabel(formatText("+%s", Util::formatNumber(amount)), 14, eng::Color4B::BLACK);
    label->setPosition(size.width / 2, size.height / 2);
    effect->addChild(label);
    effect->setScale(0.5f);
    effect->runAction(eng::Sequence::create(eng::ScaleTo::create(0.25f, 1.2f), eng::ScaleTo::create(0.25f, 1.0f),
                                            eng::DelayTime::create(1.0f), eng::RemoveSelf::create(true)));
}

// ---- the exit popup ------------------------------------------------------------------------------

void HeaderMenuLayer::showConfirmExit() {
    // Over the whole scene, so that no popup of the screen (the status popup, the shop) hides it.
    eng::Node* host = ScreenKit::root(this);
    // The layer is positioned for host, not for the bar, because it becomes a child of host.
    ModalLayer* layer = popupLayer(host);
    if (!layer) return;
    host->addChild(layer, ScreenKit::kZOverAll, kTagExitOrShare);
    eng::Size v = eng::Director::getInstance()->getVisibleSize();

    eng::Node* panel = ScreenKit::popupPanel(layer, v, 1.3f, 1.0f, 1, kTagPanel);
    const eng::Size p = panel->getContentSize();
    panel->runAction(slide(eng::Vec2(panel->getPositionX(), v.height / 2)));

    eng::Label* question = makeLabel("要退出遊戲嗎？", 16, eng::Color4B::BLACK);
    question->setPosition(p.width / 2, p.height / 2 + p.height / 4);
    panel->addChild(question);

    eng::MenuItemSprite* yes = Util::createFrameButton("button1.png", [panel](eng::Ref*) {
        playButtonSound();
        // Both buttons of a panel are disabled on the first tap, so yes and no can't both run, nor
        // either of them twice.
        ScreenKit::disableButtons(panel);
        eng::Director::getInstance()->end();
    });
    eng::MenuItemSprite* no = Util::createFrameButton("button2.png", [this, panel](eng::Ref*) {
        playButtonSound();
        ScreenKit::disableButtons(panel);
        slideOutAndRemove(panel, nullptr);
    });
    eng::Menu* menu = eng::Menu::create({yes, no});
    menu->alignItemsHorizontallyWithPadding(10);
    menu->setPosition(p.width / 2, p.height / 2 - p.height / 4);
    panel->addChild(menu);
}

// ---- events and rewards --------------------------------------------------------------------------

void HeaderMenuLayer::eventCheck() {
    // The checks run in order of importance, and most of them return once they have shown
    // something, so that popups don't pile up. The download reward is the exception and lets the
    // later checks go on.
    eng::UserDefault* store = eng::UserDefault::getInstance();

    if (store->getBoolForKey(keys::kGoRoomFromClear, false)) {
        const int amount = store->getIntegerForKey(keys::kKurikoshiMoney, 0);
        // The carry-over credited and its keys cleared as one save step: a kill neither loses it nor
        // credits it twice.
        SaveTransaction save;
        // The balance is read inside the same transaction that writes it. A zero or negative
        // amount leaves the money alone, but the keys are still cleared.
        if (amount > 0)
            save.write("UPDATE user_status SET money=?", {addCapped(save.readInt("SELECT money FROM user_status"), amount)});
        save.settingBool(keys::kGoRoomFromClear, false);
        save.settingInt(keys::kKurikoshiMoney, 0);
        if (!save.commit()) eng::log("the carry-over of %d could not be saved; it is credited next time", amount);
        showConfirmShare(amount);
        return;
    }

    if (store->getBoolForKey(keys::kIsReward, false)) {
        // The flag is cleared and flushed before the popup appears, so a restart can't grant this
        // reward again.
        store->setBoolForKey(keys::kIsReward, false);
        store->flush();
        showGoldWingMessage("感謝下載遊戲", 1);
    }

    int streak = Util::getRenzokuHensai();
    int paid = Util::getRenzokuHensaiBonusCount();
    // One bonus is due for every 5 repayments in a row and grows with the streak: at 10 with 1
    // paid, 2 > 1 stores 2 and gives 2 wings. At 12 the quotient is still 2, so nothing more is
    // due until 15.
    if (streak > 0 && streak / 5 > paid) {
        Util::setRenzokuHensaiBonusCount(streak / 5);
        showGoldWingMessage(format("連續成功還清債務%d次！", streak), streak / 5);
        return;
    }

    // Everything below compares calendar days, which mean nothing while the time is known to be
    // wrong.
    if (Util::isTimeError()) return;

    int lastScratch = store->getIntegerForKey(keys::kLastScratchDay, 0);
    int today = Util::getDateInteger(0);
    // Dates are compared as integers, so the card comes at most once for each stored day. A stored
    // 0 means no card has been scratched yet; that first one waits until the kTutorial20 value is
    // 1.
    if (lastScratch < today) {
        if (lastScratch == 0 && Util::getUserDefaultInt(keys::kTutorial20) != 1) return;
        eng::Node* card = Screens::create(screen::kDailyScratchCard);
        if (!card) return;
        eng::Size v = eng::Director::getInstance()->getVisibleSize();
        // The card starts above the visible area and slides down to the middle after half a
        // second.
        card->setPosition(convertToNodeSpace(eng::Vec2(v.width / 2, v.height + card->getContentSize().height)));
        addChild(card, 8);
        eng::Vec2 rest = convertToNodeSpace(eng::Vec2(v.width / 2, v.height / 2));
        card->runAction(eng::Sequence::create(eng::DelayTime::create(0.5f),
                                              slide(eng::Vec2(card->getPositionX(), rest.y))));
        return;
    }

    if (currentScene == scene_id::kRoom) {
        // The delay runs as an action of the bar itself, so it ends with the bar and checkLime
        // isn't called on a destroyed one.
        runAction(eng::Sequence::create(eng::DelayTime::create(1.0f), eng::CallFunc::create([this] { checkLime(); })));
    }
}

void HeaderMenuLayer::checkLime() {
    Util::checkKyabaData();
    eng::UserDefault* store = eng::UserDefault::getInstance();
    // One message a day. The day is stored by the popup's close button, so a message that was
    // shown but not closed comes again.
    if (Util::getDateInteger(0) <= store->getIntegerForKey(keys::kLastLimeCheckDay, 0)) return;

    std::vector<int> receivers = Util::getKyabaYesterdayMitsugiInfo();
    // Clubs are tried from 3 down to 1, and a club's number one counts only if she is also among
    // yesterday's receivers. If club 3's isn't but club 2's is, club 2's is taken and club 1 isn't
    // looked at.
    for (int club = 3; club >= 1 && no1GirlNo == 0; --club) {
        int no1 = Util::getKyabaYesterdayNo1(club);
        if (no1 != 0 && std::find(receivers.begin(), receivers.end(), no1) != receivers.end()) no1GirlNo = no1;
    }
    if (no1GirlNo == 0 && !receivers.empty()) {
        // From the game's one random source (Util::getRand), so a seeded run picks the same hostess.
        randomGirlNo = receivers[static_cast<size_t>(Util::getRand(0, static_cast<int>(receivers.size()) - 1))];
    }
    // With no receiver yesterday, a last gift dated after yesterday also ends the check. An older
    // one falls through to the last recipient below.
    if (no1GirlNo == 0 && randomGirlNo == 0 && Util::getLastMistugiDate() > Util::getDateInteger(-1)) return;

    if (no1GirlNo != 0) {
        showLimeMessage(no1GirlNo);
    } else if (randomGirlNo != 0) {
        showLimeMessage(randomGirlNo);
    } else {
        int last = Util::getLastMistugiGirlNo();
        if (last != 0) showLimeMessage(last);
    }
}

void HeaderMenuLayer::showLimeMessage(int girlNo) {
    KyabaData* girl = Util::getKyabaData(girlNo);
    if (!girl) return;
    // The number, name and text are copied out first, because girl isn't to be used after the
    // release below.
    const int number = girl->getNo();
    const std::string name = girl->getName();
    // The wording follows the two members set by checkLime, not girlNo: number one first, then the
    // randomly picked receiver, and the third text when both are 0.
    const std::string message =
        no1GirlNo != 0 ? girl->getLime() : randomGirlNo != 0 ? girl->getLimeThanks() : girl->getLimeEigyo();
    girl->release();

    ModalLayer* layer = popupLayer(this);
    if (!layer) return;
    addChild(layer, 7, kTagLime);
    const eng::Size size = layer->getContentSize();

    eng::Node* panel = eng::Scale9Sprite::create("lime_popup.png");
    // If the picture can't be loaded, an empty sprite stands in, so the text and the close button
    // still have a parent.
    if (!panel) panel = eng::Sprite::create();
    const eng::Size p = panel->getContentSize();
    panel->setPosition(size.width / 2, size.height + p.height);
    layer->addChild(panel, 1, kTagPanel);
    panel->runAction(eng::Sequence::create(eng::DelayTime::create(0.75f),
                                           slide(eng::Vec2(panel->getPositionX(), size.height / 2))));

    char iconName[48];
    std::snprintf(iconName, sizeof(iconName), "lime_icon%d.png", number);
    eng::Sprite* icon = Util::createFrameSprite(iconName);
    const eng::Size i = icon->getContentSize();
    icon->setPosition(i.width, p.height - i.height / 2 - 10);
    panel->addChild(icon);

    eng::Label* nameLabel = makeLabel(name, 14, eng::Color4B::WHITE, eng::TextHAlignment::LEFT);
    nameLabel->setPosition(icon->getPositionX() + i.width / 2 + nameLabel->getContentSize().width / 2 + 10,
                           icon->getPositionY());
    panel->addChild(nameLabel);

    eng::Label* text = makeLabel(message, 14, eng::Color4B::BLACK, eng::TextHAlignment::LEFT);
    text->setPosition(p.width / 2, p.height / 2);
    panel->addChild(text);

    eng::MenuItemSprite* close = Util::createFrameButton("button4.png", [this, panel](eng::Ref* sender) {
        // Disabled at once, since a second tap during the slide would start a second removal.
        if (auto* item = dynamic_cast<eng::MenuItem*>(sender)) item->setEnabled(false);
        // Closing is what marks today as done for checkLime, and the flush keeps that across a
        // restart.
        eng::UserDefault::getInstance()->setIntegerForKey(keys::kLastLimeCheckDay, Util::getDateInteger(0));
        eng::UserDefault::getInstance()->flush();
        playButtonSound();
        slideOutAndRemove(panel, [this](bool) {
            // Only the number one's message pays a wing. The reward popup waits until this one has
            // been removed, so the two don't overlap.
            if (no1GirlNo != 0) showGoldWingMessage("No.1指名獎勵", 1);
        });
    });
    eng::Menu* menu = eng::Menu::create({close});
    menu->setPosition(p.width / 2, close->getContentSize().height);
    panel->addChild(menu, 3, kTagLimeClose);
}

void HeaderMenuLayer::showGoldWingMessage(std::string title, int count) {
    ModalLayer* layer = popupLayer(this);
    if (!layer) return;
    addChild(layer, 8, kTagBlocker);
    const eng::Size size = layer->getContentSize();

    eng::Node* panel = ScreenKit::popupPanel(layer, size, 1.5f, 1.2f, 1, kTagPanel);
    const eng::Size p = panel->getContentSize();
    // The wings are credited when the panel arrives, not when it is closed, so the button only has
    // to dismiss it. The callback captures just the count, and addCapped keeps the total within an
    // int.
    panel->runAction(eng::Sequence::create(slide(eng::Vec2(panel->getPositionX(), size.height / 2)),
                                           eng::CallFunc::create([count] {
                                               Util::setGoldWing(addCapped(Util::getGoldWing(), count));
                                           })));

    eng::Label* titleLabel = makeLabel(title, 16, eng::Color4B::BLACK);
    titleLabel->setPosition(p.width / 2, p.height - titleLabel->getContentSize().height - 10);
    panel->addChild(titleLabel);

    eng::Sprite* picture = Util::createFrameSprite("img_gold.png");
    const float pictureH = picture->getContentSize().height;
    picture->setPosition(p.width / 2, p.height / 2 + pictureH / 2);
    panel->addChild(picture);

    eng::Label* body = makeLabel(format("贈送%d片\n金羽毛！", count), 14, eng::Color4B::BLACK);
    // The text is stacked under the picture with a gap of 10, using half heights because both are
    // placed by their centres.
    body->setPosition(p.width / 2,
                      picture->getPositionY() - pictureH / 2 - body->getContentSize().height / 2 - 10);
    panel->addChild(body);

    eng::MenuItemSprite* close = Util::createFrameButton("button4.png", [this, panel](eng::Ref*) {
        playButtonSound();
        slideOutAndRemove(panel, nullptr);
    });
    eng::Menu* menu = eng::Menu::create({close});
    menu->setPosition(p.width / 2, 30);
    panel->addChild(menu);
}

// The argument isn't used: the text is built from the clear count and kShareReward. The name given
// to the layer is how shareOK later finds an offer that is still open.
void HeaderMenuLayer::showConfirmShare(int) {
    ModalLayer* layer = popupLayer(this);
    if (!layer) return;
    layer->setName(kNameShareOffer);
    addChild(layer, 8, kTagExitOrShare);
    eng::Size v = eng::Director::getInstance()->getVisibleSize();

    eng::Node* panel = ScreenKit::popupPanel(layer, v, 1.8f, 1.4f, 1, kTagPanel);
    const eng::Size p = panel->getContentSize();
    panel->runAction(slide(eng::Vec2(panel->getPositionX(), v.height / 2)));

    char text[512];
    std::snprintf(text, sizeof(text),
                  "恭喜第%d次還清債務！\n還清時的現金保留了10％。\n\n在SNS發文支持\n再送您%s元 現金！",
                  Util::getClearCount(), Util::formatNumber(kShareReward).c_str());
    eng::Label* offer = makeLabel(text, 16, eng::Color4B::BLACK);
    offer->setPosition(p.width / 2, p.height - offer->getContentSize().height / 2 - 20);
    panel->addChild(offer);

    const float iconH = Util::createFrameSprite("fb_icon.png")->getContentSize().height;
    // The tap only starts the share and pays nothing. The money is credited in shareOK, so the
    // offer stays open while the result is awaited.
    eng::MenuItemSprite* share = Util::createFrameButton("tw_icon.png", [this](eng::Ref*) {
        playButtonSound();
        char shared[512];
        std::snprintf(shared, sizeof(shared),
                      "已經第%d次還清了債務，一共還了%s元！\n欠債什麼的很輕鬆啦。\n  #Dunmoor \n ",
                      Util::getClearCount(), Util::formatNumber(Util::getTotalReturnMoney()).c_str());
        std::string picture = eng::FileUtils::getInstance()->fullPathForFilename("share_keiba.png");
        std::string link = platform::AppConfig::current().gameServer() + "/store.php";
        // The bar passes itself as the delegate, which the destructor withdraws.
        AppPlatform::snsPost(this, 1, shared, link, picture);
    });
    eng::Menu* shareMenu = eng::Menu::create({share});
    shareMenu->setPosition(p.width / 2, p.height / 2 - iconH / 2 - 30);
    panel->addChild(shareMenu);

    eng::MenuItemSprite* close = Util::createFrameButton("button4.png", [this, layer, panel](eng::Ref* sender) {
        playButtonSound();
        if (auto* item = dynamic_cast<eng::MenuItem*>(sender)) item->setEnabled(false);
        layer->setName(kNameShareOfferClosing);   // a late share result pays nothing
        slideOutAndRemove(panel, [](bool wasThere) {
            // A review is requested only if the popup was still in place when its slide ended.
            if (wasThere) AppPlatform::requestReview();
        });
    });
    eng::Menu* closeMenu = eng::Menu::create({close});
    closeMenu->setPosition(p.width / 2, 30);
    panel->addChild(closeMenu);
}

void HeaderMenuLayer::shareOK() {
    // The name matches only an offer that is neither closing nor paid, so a late or repeated
    // result finds nothing and returns without paying.
    eng::Node* layer = getChildByName(kNameShareOffer);
    eng::Node* panel = layer ? layer->getChildByTag(kTagPanel) : nullptr;
    if (!panel) return;
    layer->setName(kNameShareOfferClosing);   // paid once
    // This also removes the share and close buttons, so the panel can't be closed by hand while
    // the thanks are shown.
    panel->removeAllChildrenWithCleanup(true);
    eng::Label* reward = makeLabel(formatText("贈送%s元！", Util::formatNumber(kShareReward)), 18, eng::Color4B::BLACK);
    reward->setPosition(panel->getContentSize().width / 2, panel->getContentSize().height / 2);
    panel->addChild(reward);
    // The sum is capped at the int limit, and the cash label picks up the new amount on its next
    // tick.
    Util::setMoney(addCapped(Util::getMoney(), kShareReward));
    // The thanks stay for 0.75 s, then the panel leaves the same way as when it is closed by hand,
    // review request included.
    panel->runAction(eng::Sequence::create(eng::DelayTime::create(0.75f), eng::CallFuncN::create([this](eng::Node* node) {
        slideOutAndRemove(node, [](bool wasThere) {
            if (wasThere) AppPlatform::requestReview();
        });
    })));
}

// A cancelled share changes nothing: the offer keeps its name and buttons, so the player can share
// again or close it.
void HeaderMenuLayer::shareCancel() {}
