/*
 * Shows a club's hostesses as a menu and, after a tap, posts a request to the game server and
 * draws the ranking that comes back. Both views start in buildFrame, which empties the shared
 * background and advances shownView, the number by which a reply is matched to its view. A
 * matching reply runs through onRankingResponse and parseReply to showReply, which receives a
 * fully checked Reply or is not called. The club and the ranking type are settled in init before
 * the first view is built, and from then on feed the title, the hostess list and the request.
 */
#include "cabaret/KyabaRankingScene.h"

#include <rapidjson/document.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <new>

#include "AppConfig.h"
#include "Director.h"
#include "EventDispatcher.h"
#include "EventListenerTouch.h"
#include "HttpClient.h"
#include "HttpRequest.h"
#include "HttpResponse.h"
#include "Log.h"
#include "Menu.h"
#include "MenuItem.h"
#include "SafeText.h"
#include "Scene.h"
#include "Sprite.h"
#include "UserDefault.h"
#include "cabaret/KyabaKit.h"
#include "core/KyabaData.h"
#include "core/ServerReply.h"
#include "core/Util.h"
#include "kit/ScreenKit.h"
#include "core/UtilKeys.h"

namespace {

const eng::Color4B kRed(255, 0, 0, 255);
// What the screen takes of a reply: this many rows, names of this many characters.
constexpr size_t kMaxRows = 100;
constexpr size_t kMaxNameChars = 20;


// Numbers are expected as JSON strings: "money":"1200" is read as 1200, while "money":1200 is
// refused like a missing member. Callers treat false as a reason to reject the reply, not to fall
// back on a default.
bool decimalMember(const rapidjson::Value& object, const char* name, int* out) {
    auto it = object.FindMember(name);
    if (it == object.MemberEnd() || !it->value.IsString()) return false;
    return KyabaRankingScene::parseDecimal(std::string(it->value.GetString(), it->value.GetStringLength()), out);
}

bool textMember(const rapidjson::Value& object, const char* name, std::string* out) {
    auto it = object.FindMember(name);
    if (it == object.MemberEnd() || !it->value.IsString()) return false;
    *out = std::string(it->value.GetString(), it->value.GetStringLength());
    return true;
}

// A point of the visible area (from its origin) in the background's space: the background may be taller
// than the screen (the 320 x 480 frame), and the texts stand where the screen puts them.
eng::Vec2 onScreen(eng::Node* bg, float x, float y) {
    // The conversion uses the background's current position, so init places the background before
    // it builds the first view.
    return bg->convertToNodeSpace(ScreenKit::visibleOrigin() + eng::Vec2(x, y));
}

} // namespace

eng::Scene* KyabaRankingScene::createScene() {
    return Util::createSceneWith(KyabaRankingScene::create(), "KyabaRankingScene");
}

KyabaRankingScene* KyabaRankingScene::create() {
    return eng::createWith(new (std::nothrow) KyabaRankingScene(), &KyabaRankingScene::init);
}

bool KyabaRankingScene::init() {
    if (!eng::Layer::init()) return false;
    eng::UserDefault* store = eng::UserDefault::getInstance();
    // The zeros written below stay in the store, so the default type 2 applies only while the type
    // key has not been written yet. The two values live on in the members, which later views use
    // without reading the store again.
    shopNo = store->getIntegerForKey(keys::kKyabaRankingShopNo, 0);
    rankingType = store->getIntegerForKey(keys::kKyabaRankingType, 2);
    store->setIntegerForKey(keys::kKyabaRankingShopNo, 0);
    store->setIntegerForKey(keys::kKyabaRankingType, 0);
    store->flush();

    eng::Sprite* bg = KyabaKit::picture(KyabaKit::format("kyababg%d.png", shopNo));
    const eng::Size v = ScreenKit::visibleSize();
    bg->setPosition(eng::Director::getInstance()->getVisibleOrigin() + eng::Vec2(v.width / 2, v.height / 2));
    addChild(bg, 0, kTagBackground);

    auto* listener = eng::EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [](eng::Touch*, eng::Event*) { return false; };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);

    showGirlsList();
    return true;
}

std::string KyabaRankingScene::titleFor(int type) {
    if (type == 2) {
        // The date is one integer with the day in the last two digits, the month in the two before
        // and the year in front. Division and remainder take it apart without leading zeros, so a
        // month 03 prints as 3.
        const int d = Util::getDateInteger(-1);
        char text[128];
        std::snprintf(text, sizeof(text), "%d/%d/%d(昨天)的主顧排行榜", d / 10000, (d % 10000) / 100, d % 100);
        return text;
    }
    if (type == 1) return "太客ランキング総合";
    return "";
}

eng::Node* KyabaRankingScene::buildFrame(bool rankingView) {
    // Counted before anything can return, so a request still under way from the previous view no
    // longer matches even if no new view gets built.
    ++shownView;
    eng::Node* bg = getChildByTag(kTagBackground);
    if (!bg) return nullptr;
    bg->removeAllChildrenWithCleanup(true);
    const eng::Size size = bg->getContentSize();
    const eng::Size v = ScreenKit::visibleSize();

    eng::LayerColor* dim = eng::LayerColor::create(eng::Color4B(0, 0, 0, 200), size.width, size.height);
    // A colour layer ignores its anchor point by default. Without this call the position below
    // would set its lower left corner and leave most of the picture undimmed.
    dim->setIgnoreAnchorPointForPosition(false);
    dim->setAnchorPoint(eng::Vec2(0.5f, 0.5f));
    dim->setPosition(size.width / 2, size.height / 2);
    bg->addChild(dim, 1);

    eng::Label* title = KyabaKit::label(titleFor(rankingType), 18, eng::Color4B::WHITE);
    title->setPosition(onScreen(bg, v.width / 2, v.height - title->getContentSize().height / 2 - 10));
    bg->addChild(title, 2, kTagTitle);

    eng::MenuItemSprite* back = Util::createFrameButton("button4.png", [this, rankingView](eng::Ref*) {
        Util::playSE("infl.mp3");
        // The flag is captured by value when the frame is built, so the button keeps the behaviour
        // of its own view: back to the hostesses from a ranking, off the scene stack from the
        // hostess list.
        if (rankingView) {
            showGirlsList();
        } else {
            eng::Director::getInstance()->popScene();
        }
    });
    eng::Menu* menu = KyabaKit::menu({{back, 1}});
    const eng::Size b = back->getContentSize();
    menu->setPosition(onScreen(bg, v.width - b.width / 2 - 10, v.height - 2 * b.height));
    bg->addChild(menu, 3, kTagBack);
    return bg;
}

void KyabaRankingScene::showGirlsList() {
    eng::Node* bg = buildFrame(false);
    if (!bg) return;
    std::vector<KyabaData*> girls = Util::getKyabaDataArray(shopNo);
    eng::Menu* menu = eng::Menu::create();
    for (KyabaData* girl : girls) {
        const int no = girl->getNo();
        const std::string frameName = KyabaKit::format("kyabajo%d.png", no);
        // Normal and pressed state are two sprites, and a node can have one parent, so the name is
        // made twice, in white and in black.
        eng::Sprite* images[2] = {Util::createFrameSprite(frameName), Util::createFrameSprite(frameName, true)};
        for (int i = 0; i < 2; ++i) {
            eng::Label* name = KyabaKit::label(girl->getName(), 16, i == 0 ? eng::Color4B::WHITE : eng::Color4B::BLACK);
            const eng::Size s = images[i]->getContentSize();
            // The label's centre lies its full width beyond the image, which leaves a gap of half
            // the label. With an image 60 wide and a label 40 wide the centre is at 100 and the
            // text runs from 80 to 120.
            name->setPosition(s.width + name->getContentSize().width, s.height / 2);
            images[i]->addChild(name);
        }
        eng::MenuItemSprite* item = eng::MenuItemSprite::create(images[0], images[1], nullptr);
        // The callback holds the number and not the KyabaData, because the records are released
        // below while the menu lives on.
        item->setCallback([this, item, no](eng::Ref*) {
            Util::playSE("infl.mp3");
            KyabaKit::bounce(item, [this, no] { showRankingList(no); });
        });
        menu->addChild(item, 3, no);
    }
    for (KyabaData* girl : girls) girl->release();
    // Layout works on the items present at the time of the call, so it comes after the loop.
    menu->alignItemsVerticallyWithPadding(10);
    menu->setPosition(bg->getContentSize().width / 2, bg->getContentSize().height / 2);
    bg->addChild(menu, 3, kTagGirls);
}

void KyabaRankingScene::showRankingList(int kyabaNo) {
    eng::Node* bg = buildFrame(true);
    if (!bg) return;
    char body[128];
    std::snprintf(body, sizeof(body), "uno=%d&level=%d&gno=%d&type=%d", Util::getUserNo(), shopNo, kyabaNo,
                  rankingType);
    // Taken after buildFrame has advanced the counter. The first hostess list is view 1 and the
    // ranking opened from it view 2; going back makes view 3, so a reply carrying 2 is then
    // dropped.
    const int view = shownView;
    Util::sendRequest(
        platform::AppConfig::current().gameServer() + "/api/kyaba_getRanking.php", eng::HttpRequest::Type::POST, body,
        "send score",
        [this, view](eng::HttpClient* client, eng::HttpResponse* response) {
            if (view != shownView) {
                eng::log("ranking reply for a view no longer shown: dropped");
                return;
            }
            onRankingResponse(client, response);
        },
        true, lifeline.handle());
}

bool KyabaRankingScene::parseDecimal(const std::string& text, int* out) {
    const char* start = text.c_str();
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so a stale ERANGE from an
    // earlier call would reject a good number.
    errno = 0;
    long long value = std::strtoll(start, &end, 10);
    if (end == start) return false;
    // The wider type makes the range test possible before narrowing: "2147483648" fits a long long
    // but not an int and is refused, where a direct cast would change its value. The output is
    // untouched on failure.
    if (errno == ERANGE || value < INT_MIN || value > INT_MAX) return false;
    *out = static_cast<int>(value);
    return true;
}

bool KyabaRankingScene::parseReply(const std::string& body, Reply* out) {
    rapidjson::Document doc;
    if (!ServerReply::parseJson(body, &doc, "ranking") || !doc.IsObject()) return false;
    // Filled locally and moved out at the end, so a failure halfway leaves the caller's Reply as
    // it was.
    Reply reply;
    if (!decimalMember(doc, "uno", &reply.uno) || !decimalMember(doc, "rank", &reply.rank) ||
        !decimalMember(doc, "money", &reply.money)) {
        return false;
    }
    auto list = doc.FindMember("ranking_data");
    // A reply without the list is accepted and has no rows. A list of another type is refused, and
    // an empty array sets hasRows with no rows.
    if (list != doc.MemberEnd()) {
        if (!list->value.IsArray()) return false;
        reply.hasRows = true;
        for (const auto& element : list->value.GetArray()) {
            if (!element.IsObject()) return false;
            Row row;
            if (!decimalMember(element, "uno", &row.uno) || !textMember(element, "name", &row.name) ||
                !textMember(element, "rank", &row.rank) || !decimalMember(element, "money", &row.money)) {
                return false;
            }
            // Rows past the limit are still checked but not kept: with 101 rows the last is left
            // out, yet if that one is malformed the whole reply is refused.
            if (reply.rows.size() < kMaxRows) {
                // Shown as they are: names and places from the server are cleaned first.
                row.name = eng::showableText(row.name, kMaxNameChars);
                row.rank = eng::showableText(row.rank, 8);
                reply.rows.push_back(row);
            }
        }
    }
    *out = std::move(reply);
    return true;
}

float KyabaRankingScene::nameFontSize(const std::string& name) {
    // Counted in characters, not bytes: a five-character Chinese name takes 15 bytes in UTF-8 but
    // still gets size 20.
    const int length = Util::strlen_utf8(name.c_str());
    if (length <= 5) return 20;
    if (length <= 8) return 14;
    return 12;
}

void KyabaRankingScene::onRankingResponse(eng::HttpClient*, eng::HttpResponse* response) {
    if (!response) return;
    KyabaKit::logReply(response);
    if (!response->isSucceed()) {
        eng::log("kyaba ranking ret=> server error");
        return;
    }
    const std::string body = response->getResponseDataString();
    // This bare number is the maintenance answer and has to be recognised before parsing, since
    // parseReply would refuse it as not an object. Like the other early returns it leaves the
    // title and back button in place.
    if (body == "-999") {
        eng::log("kyaba ranking ret=> server maintenance");
        return;
    }
    eng::log("ret message => >>%s<<", eng::loggableText(body).c_str());
    eng::Node* bg = getChildByTag(kTagBackground);
    if (!bg) return;
    Reply reply;
    if (!parseReply(body, &reply)) {
        eng::log("parse error!!");
        return;
    }
    showReply(bg, reply);
}

void KyabaRankingScene::showReply(eng::Node* bg, const Reply& reply) {
    const eng::Size v = ScreenKit::visibleSize();
    const float w = bg->getContentSize().width;

    eng::Label* heading = KyabaKit::label("你的排名", 22, kRed);
    heading->setPosition(onScreen(bg, v.width / 2, v.height - 80));
    bg->addChild(heading, 4);
    // Rank 0 means the player has no place yet, and the line says that no gift has been sent.
    if (reply.rank == 0) {
        eng::Label* none = KyabaKit::label("還沒有送禮物", 18, kRed);
        // The heading's position is already in the background's space, so lines placed relative to
        // it need no second conversion.
        none->setPosition(heading->getPositionX() - 10, heading->getPositionY() - none->getContentSize().height);
        bg->addChild(none, 4);
    } else {
        char text[128];
        std::snprintf(text, sizeof(text), "第%d名  %s元", reply.rank, Util::formatNumber(reply.money).c_str());
        eng::Label* mine = KyabaKit::label(text, 22, kRed);
        mine->setPosition(heading->getPositionX(), heading->getPositionY() - mine->getContentSize().height);
        bg->addChild(mine, 4);
    }

    for (size_t i = 0; i < reply.rows.size(); ++i) {
        const Row& row = reply.rows[i];
        const eng::Color4B colour = row.uno == reply.uno ? kRed : eng::Color4B::WHITE;
        // Each text in its column's box, on one line: a text too long for its box at its size is drawn
        // smaller, never cut.
        eng::Label* rank =
            KyabaKit::label(KyabaKit::format("第%s名", row.rank), 13, colour, eng::TextHAlignment::RIGHT);
        // Measured before fitInBox can shrink the label, so a long rank does not alter the row
        // spacing. With a visible height of 480 and a label height of 16, the first rows stand at
        // 330, 304 and 278.
        const float h = rank->getContentSize().height;
        const float y = v.height - 150 - (h + 10) * static_cast<float>(i);
        KyabaKit::fitInBox(rank, w / 7);
        rank->setPosition(onScreen(bg, w / 14, y));
        bg->addChild(rank, 4);

        eng::Label* name = KyabaKit::label(row.name, nameFontSize(row.name), colour, eng::TextHAlignment::LEFT);
        KyabaKit::fitInBox(name, w / 3);
        name->setPosition(onScreen(bg, v.width / 2 - 55, y));
        bg->addChild(name, 4);

        eng::Label* money = KyabaKit::label(KyabaKit::format("%s元", Util::formatNumber(row.money)), 20, colour,
                                            eng::TextHAlignment::RIGHT);
        KyabaKit::fitInBox(money, w / 3);
        // The column's centre is half its box plus 10 from the right edge. With screen and
        // background both 320 wide, the box runs from about 203 to 310.
        money->setPosition(onScreen(bg, v.width - 10 - w / 6, y));
        bg->addChild(money, 4);
    }
}
