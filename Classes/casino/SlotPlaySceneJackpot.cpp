// SlotPlayScene: the jackpot pool the game server keeps, the jackpot chance and the jackpot.
#include "casino/SlotPlayScene.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ActionInstant.h"
#include "ActionInterval.h"
#include "AppConfig.h"
#include "Director.h"
#include "FileUtils.h"
#include "HttpClient.h"
#include "HttpRequest.h"
#include "HttpResponse.h"
#include "Label.h"
#include "Log.h"
#include "Menu.h"
#include "MenuItem.h"
#include "ParticleSystem.h"
#include "RenderTexture.h"
#include "SafeText.h"
#include "Scale9Sprite.h"
#include "Scene.h"
#include "Sprite.h"
#include "TextureCache.h"
#include "UserDefault.h"
#include "casino/CasinoParts.h"
#include "casino/SlotPlaySceneInternal.h"
#include "core/AppPlatform.h"
#include "core/OpenStake.h"
#include "core/SaveTransaction.h"
#include "core/Util.h"
#include "core/UtilKeys.h"
#include "kit/HeaderMenuLayer.h"
#include "kit/ModalLayer.h"
#include "kit/ScreenKit.h"

using eng::Vec2;
using namespace slot_play;

namespace {

void post(const char* path, const std::string& body, const char* tag, eng::HttpResponseCallback callback,
          const eng::LifelineHandle& owner) {
    // The server's base address is put in front here, so callers pass a path alone. Their
    // callbacks may capture the scene, which is why its lifeline handle travels with each request.
    Util::sendRequest(platform::AppConfig::current().gameServer() + path, eng::HttpRequest::Type::POST, body, tag,
                      std::move(callback), true, owner);
}

} // namespace

namespace {

// A label placed with its left edge at x and its vertical centre at y.
eng::Label* rowLabel(eng::Node* panel, const std::string& text, float x, float y) {
    eng::Label* label = CasinoParts::label(text, 16, kBlack);
    if (!label) return nullptr;
    // The position is that of the label's centre, so half the width is added: a text 80 wide at x
    // = 10 is centred on 50.
    label->setPosition(x + label->getContentSize().width / 2, y);
    panel->addChild(label, 1);
    return label;
}

} // namespace

// =================================================================================================
// Jackpot pool
// =================================================================================================

int SlotPlayScene::parsePool(const std::string& body) {
    // A result of 0 means no usable pool, and onGetJackpotResponse treats it as such. The answer
    // "-1" ends here, and the scan below turns down other text that is not made of digits and
    // blanks.
    if (body == "-1") return 0;
    bool digit = false;
    for (char c : body) {
        if (c >= '0' && c <= '9') digit = true;
        else if (c != ' ' && c != '\t') return 0;
    }
    // An empty answer or one of blanks alone passes the scan, so it needs its own test.
    if (!digit) return 0;
    size_t i = 0;
    while (i < body.size() && (body[i] == ' ' || body[i] == '\t')) ++i;
    // The limit is checked after each digit, so before a multiplication the value is at most
    // 2147483647 and the next step stays far inside 64 bits. "2147483648" gives 0, not a wrapped
    // number. Reading ends at the first blank after the digits.
    int64_t value = 0;
    for (; i < body.size() && body[i] >= '0' && body[i] <= '9'; ++i) {
        value = value * 10 + (body[i] - '0');
        if (value > INT32_MAX) return 0;
    }
    return static_cast<int>(value);
}

std::string SlotPlayScene::winnerText(const std::string& body) {
    std::string text = body;
    // A byte order mark in front would make the comparison with "-1" in onJackpotUserResponse
    // fail, so it is removed first.
    if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    // Well-formed UTF-8 without control characters or escapes: fit for a label.
    std::string clean = eng::showableText(text, text.size());
    // At most 64 bytes, cut on a character boundary.
    if (clean.size() > 64) {
        // The byte at the cut is the first one dropped. While it is a continuation byte, its
        // character began earlier, so the cut moves back. With 22 three-byte characters, 66 bytes,
        // byte 64 lies inside the last one; the cut moves to 63 and 21 whole characters remain.
        size_t cut = 64;
        while (cut > 0 && (static_cast<unsigned char>(clean[cut]) & 0xC0) == 0x80) --cut;
        clean.resize(cut);
    }
    return clean;
}

void SlotPlayScene::sendMoney(int money) {
    // The number is read once, so the body and the signature are built from the same value. The
    // signature covers the user, the machine and the money in that order. The answer is ignored.
    const int uno = Util::getUserNo();
    const std::string body = "uno=" + std::to_string(uno) + "&sno=" + std::to_string(machineNo) +
                             "&m=" + std::to_string(money) + "&sid=" + Util::requestSignature({uno, machineNo, money});
    post("/api/slot_money_upload.php", body, "send score", [](eng::HttpClient*, eng::HttpResponse*) {},
         _lifeline.handle());
}

// Asks for the pool of this machine. The answer arrives later in onGetJackpotResponse, so
// jackpotPool keeps its old value in the meantime.
void SlotPlayScene::getJackpot() {
    const std::string body = "uno=" + std::to_string(Util::getUserNo()) + "&sno=" + std::to_string(machineNo);
    post("/api/getJackpot.php", body, "send score",
         [this](eng::HttpClient*, eng::HttpResponse* response) { onGetJackpotResponse(response); },
         _lifeline.handle());
}

void SlotPlayScene::onGetJackpotResponse(eng::HttpResponse* response) {
    if (!response || !response->isSucceed()) {
        // A failed request empties the pool, so the next good answer is handled like the first of
        // the visit.
        jackpotPool = 0;
        return;
    }
    // A number needs few characters, so at most 64 bytes of the answer are looked at.
    const std::string body = response->getResponseDataString().substr(0, 64);
    const int value = parsePool(body);
    if (value <= 0) {
        jackpotPool = 0;
        return;
    }
    eng::Node* panel = getChildByTag(kTagMachine);
    if (!panel || !panel->getChildByTag(kTagJackpotLabel)) return;
    // With a first pool of 5000 the counter is set to 3000 and climbs from there. The pool is set
    // before the counter is drawn, so that call already counts as a tick. Pools under 2000 start
    // from 0, which keeps the shown amount from going negative.
    if (jackpotPool == 0) {
        // The first pool of the visit: the counter starts 2000 below it and its tick counts toward it.
        jackpotPool = value;
        jackpotShown = value < 2000 ? 0 : value - 2000;
    } else {
        jackpotShown = jackpotPool;   // it jumps to the previous pool and counts on from there
    }
    // Order matters for a later answer. With an old pool of 5000 and a new one of 5600, the shown
    // amount equals the old pool here, so exactly 5000 is drawn. Only then is the new target
    // stored, and the following ticks climb toward it.
    updateJackpotCounter(0);
    jackpotPool = value;
}

void SlotPlayScene::updateJackpot(float) { getJackpot(); }

void SlotPlayScene::startJackpotTimers() {
    // The pool is fetched every 120 seconds and the counter moves every 0.75, which makes 160
    // ticks between two fetches. getJackpotUser stops both by these keys, so the keys must stay
    // the same in both places.
    schedule([this](float dt) { updateJackpot(dt); }, 120.0f, "slot.jackpot");
    schedule([this](float dt) { updateJackpotCounter(dt); }, 0.75f, "slot.jackpotCounter");
}

void SlotPlayScene::getJackpotUser(float) {
    // Both timers stop first, because a counter tick would remove the winner's name. They are
    // started again from onJackpotUserResponse, so the counter rests until the request has been
    // answered.
    unschedule("slot.jackpot");
    unschedule("slot.jackpotCounter");
    const std::string body = "uno=" + std::to_string(Util::getUserNo()) + "&sno=" + std::to_string(machineNo);
    post("/api/getJackpotUser.php", body, "send score",
         [this](eng::HttpClient*, eng::HttpResponse* response) { onJackpotUserResponse(response); },
         _lifeline.handle());
}

void SlotPlayScene::onJackpotUserResponse(eng::HttpResponse* response) {
    // Placed before every return, so the timers come back after five seconds whatever the answer
    // was. The name stays up until the counter's next update after that.
    runAction(eng::Sequence::create(eng::DelayTime::create(5.0f),
                                    eng::CallFunc::create([this]() { startJackpotTimers(); })));
    // During a jackpot chance or a fever the label counts the remaining spins, and a name must not
    // cover it.
    if (!response || chanceSpins > 0 || feverSpins > 0 || !response->isSucceed()) return;
    const std::string name = winnerText(response->getResponseDataString().substr(0, 256));
    if (name == "-1" || name.empty()) return;
    eng::Node* panel = getChildByTag(kTagMachine);
    auto* amount = panel ? panel->getChildByTag<eng::Label>(kTagJackpotLabel) : nullptr;
    if (!amount) return;
    // An earlier name may still be there. It goes first, so that no more than one node carries
    // this tag.
    removeChildByTagIfThere(panel, kTagJackpotUser);
    // The name is data: it goes into the text as it is, never through a format.
    eng::Label* winner = CasinoParts::label("上次的JACKPOT大獎得主 " + name + "！！", 14, eng::Color3B(255, 255, 0));
    if (!winner) return;
    // One line in the counter's place, made smaller when it is wider than the frame (a long name): in
    // the counter's own box, one line high and as wide as the frame, most names would be cut off.
    eng::Node* frame = panel->getChildByTag(kTagJackpotFrame);
    // Eight points are kept free across the width. With 152 of room and a text 190 wide the scale
    // becomes 0.8. A room of zero or less is not used for scaling, as it would make the text
    // vanish or flip.
    const float room = (frame ? frame->getContentSize().width : amount->getContentSize().width) - 8;
    const float wide = winner->getContentSize().width;
    if (wide > room && room > 0) winner->setScale(room / wide);
    winner->setPosition(amount->getPosition());
    panel->addChild(winner, 9, kTagJackpotUser);
    // The amount is hidden, not removed: onGetJackpotResponse and updateJackpotCounter look it up
    // by tag, and the latter shows it again when it takes the name off.
    amount->setVisible(false);
}

void SlotPlayScene::updateJackpotCounter(float) {
    eng::Node* panel = getChildByTag(kTagMachine);
    auto* label = panel ? panel->getChildByTag<eng::Label>(kTagJackpotLabel) : nullptr;
    if (!label) return;
    if (panel->getChildByTag(kTagJackpotUser)) {
        removeChildByTagIfThere(panel, kTagJackpotUser);
        label->setVisible(true);
    }
    // A running chance comes before a fever, and both before the amount. Their early returns also
    // hold jackpotShown still, so the count goes on from the same amount afterwards.
    if (chanceSpins > 0) {
        label->setString(numbered("機會 還有%d次", chanceSpins));
        return;
    }
    if (feverSpins > 0) {
        label->setString(numbered("FEVER酬賓！還有%d次", feverSpins));
        return;
    }
    if (jackpotShown < jackpotPool) jackpotShown = addHeld(jackpotShown, 10);
    label->setString(Util::formatNumber(jackpotShown) + "元");
}

void SlotPlayScene::checkJackpot() {
    jackpotShown = 0;
    // Copied because jackpotPool is cleared below, while the celebration and the share popup need
    // the sum seconds later.
    const int amount = jackpotPool;
    {
        // The pool credited and the spin's stake closed as one save step; a sum past the 32-bit range
        // leaves the cash as it was.
        SaveTransaction save;
        // The cash is read inside the same transaction that writes it, and the addition is done in
        // 64 bits so that the comparison with the 32-bit limit sees the true sum.
        const int64_t sum = static_cast<int64_t>(save.readInt("SELECT money FROM user_status")) + amount;
        if (sum <= INT32_MAX) save.write("UPDATE user_status SET money=?", {static_cast<int>(sum)});
        // Closed even when the sum was too large to be written: the spin is over either way.
        OpenStake::close(save);
        // On a failed save the method ends before the celebration and before the server is told.
        // jackpotPool keeps its amount.
        if (!save.commit()) {
            eng::log("slot machine: the jackpot could not be saved");
            showMessagePoupu(kWinNotSaved);
            return;
        }
    }
    showJackpot(amount);
    jackpotPool = 0;
    // With both numbers at 0 the display drops to zero at once instead of at the next tick.
    updateJackpotCounter(0);
    const int uno = Util::getUserNo();
    const std::string body = "uno=" + std::to_string(uno) + "&sno=" + std::to_string(machineNo) +
                             "&sid=" + Util::requestSignature({uno, machineNo});
    // Sent only after the commit succeeded, so the server hears of a jackpot that is already in
    // the player's save.
    post("/api/jackpot_check.php", body, "check jackpot", [](eng::HttpClient*, eng::HttpResponse*) {},
         _lifeline.handle());
}

// =================================================================================================
// Jackpot chance and jackpot
// =================================================================================================

eng::ParticleSystem* SlotPlayScene::addEffect(const std::string& file, const Vec2& at, int z, int tag) {
    eng::ParticleSystem* effect = eng::ParticleSystem::create(file);
    if (!effect) return nullptr;
    // Effects that come to an end take themselves off the scene, so callers keep no pointer to
    // them. Those that must be found later are given a tag; a negative tag means none.
    effect->setAutoRemoveOnFinish(true);
    effect->setPosition(at);
    if (tag >= 0) addChild(effect, z, tag);
    else addChild(effect, z);
    return effect;
}

void SlotPlayScene::startJackpotChance() {
    const eng::Size visible = ScreenKit::visibleSize();
    Util::setBackgroundMusic("title.mp3");
    // A player who has read the explanation gets the five spins at once. Otherwise they are
    // granted by the explanation's button, so they can't be used up before it is read.
    if (Util::getUserDefaultInt(keys::kJackpotTutorial) == 1) chanceSpins = 5;
    if (Util::getUserDefaultInt(keys::kSlotBeginersLack) == 0) Util::setUserDefaultInt(keys::kSlotBeginersLack, 1);
    ModalLayer* overlay = ModalLayer::create();
    if (overlay) {
        overlay->setBackgroundOpacity(0);
        addChild(overlay, 13, kTagPopup);
        if (eng::Sprite* banner = Util::createFrameSprite("slot_jackpotchance.png")) {
            banner->setPosition(visible.width / 2, visible.height + banner->getContentSize().height);
            overlay->addChild(banner, 1, kTagPopupPanel);
            banner->runAction(eng::Sequence::create(
                CasinoParts::dropTo(Vec2(visible.width / 2, visible.height / 2), 0.75f),
                eng::CallFunc::create([this, overlay, visible]() {
                    // If the overlay has been taken off the scene in the meantime, neither the
                    // effect nor the explanation may follow.
                    if (!overlay->getParent()) return;
                    addEffect("jackpotchance.plist", Vec2(visible.width / 2, visible.height / 2), 13,
                              kTagModeEffectLeft);
                    showJackpotChanceTutorial();
                    // The banner's overlay leaves by reference: the explanation's carries the same tag.
                    overlay->runAction(eng::Sequence::create(eng::DelayTime::create(3.0f), eng::RemoveSelf::create()));
                })));
        }
    }
    // The width is known only once the effect exists, so it is placed on the screen's edge first
    // and then moved inward by half its width. The right one mirrors this.
    if (eng::ParticleSystem* left = addEffect("fever.plist", Vec2(0, visible.height / 2), 13, kTagModeEffectLeft))
        left->setPositionX(left->getContentSize().width / 2);
    if (eng::ParticleSystem* right = addEffect("fever.plist", Vec2(visible.width, visible.height / 2), 13,
                                                kTagModeEffectRight))
        right->setPositionX(visible.width - right->getContentSize().width / 2);
    // On the first chance chanceSpins is not yet raised here, so the explanation's button calls
    // this once more to show the five spins.
    updateJackpotCounter(0);
}

void SlotPlayScene::showJackpotChanceTutorial() {
    if (Util::getUserDefaultInt(keys::kJackpotTutorial) == 1) return;
    // Marked as seen before the panel is built, so the explanation is tried once and
    // startJackpotChance grants the spins directly from then on.
    Util::setUserDefaultInt(keys::kJackpotTutorial, 1);
    eng::Scale9Sprite* panel = eng::Scale9Sprite::createWithSpriteFrameName("ending_pop.png");
    if (!panel) {
        chanceSpins = 5;   // nothing to read: the spins all the same
        return;
    }
    panel->setContentSize(eng::Size(panel->getContentSize().width, panel->getContentSize().height * 1.2f));
    clerkCorner(panel);
    // Read after the panel was stretched to 1.2 times its height. The text positions below are
    // measured from the new top, so the order must stay.
    const float H = panel->getContentSize().height;
    eng::Label* first = topText(panel, "獲得了JACKPOT的機會！", 15);
    float y = first ? first->getPositionY() - first->getContentSize().height / 2 - 7 : H - 40;
    float rowCentre = y - 10;
    // x is the running left edge of the row. It moves on by the width of what was really placed,
    // so a missing text or picture leaves no gap.
    float x = 10;
    if (eng::Label* a = rowLabel(panel, numbered("%d次拉霸的期間", 5), x, rowCentre)) x += a->getContentSize().width;
    float symbolBottom = rowCentre - 10;
    if (eng::Sprite* symbol = Util::createFrameSprite(reelFrame(kJackpot))) {
        symbol->setScale(0.5f);
        const float w = symbol->getContentSize().width * 0.5f;
        symbol->setPosition(x + w / 2, rowCentre);
        panel->addChild(symbol, 1);
        x += w;
        // A quarter of the full height is half of the height shown at scale 0.5: a picture 80 high
        // is drawn 40 high and reaches 20 below the row's centre.
        symbolBottom = rowCentre - symbol->getContentSize().height * 0.25f;
    }
    eng::Label* rowEnd = rowLabel(panel, "湊齊3個", x, rowCentre);
    // A text is higher than the scaled pictures: the second row's centre line stays a text's height
    // under the first's, so that its text starts where the first row's ends.
    const float textH = rowEnd ? rowEnd->getContentSize().height : 20;
    // The value used when the frame picture is missing. With the picture it is replaced by the
    // lower edge of the second row, so the last line always has something to hang under.
    float frameBottom = std::min(symbolBottom, rowCentre - textH / 2) - 20;
    if (eng::Sprite* frame = Util::createFrameSprite("slot_jpframe.png")) {
        frame->setScale(0.3f);
        const eng::Size size(frame->getContentSize().width * 0.3f, frame->getContentSize().height * 0.3f);
        // The lower of two places wins: the frame's top touching the symbol's bottom, or one text
        // height under the first row. With a row centre of 100, a symbol bottom of 80, a frame 30
        // high and text 20 high, the choice is between 65 and 80, so 65.
        const float centre = std::min(symbolBottom - size.height / 2, rowCentre - textH);
        frame->setPosition(5 + size.width / 2, centre);
        panel->addChild(frame, 1);
        rowLabel(panel, "顯示在", 5 + size.width, centre);
        frameBottom = std::min(centre - size.height / 2, centre - textH / 2);
    }
    if (eng::Label* last = CasinoParts::label("獲得了現金！", 16, kBlack)) {
        last->setPosition(10 + last->getContentSize().width / 2, frameBottom - 7 - last->getContentSize().height / 2);
        panel->addChild(last, 1);
    }
    oneButton(panel, "button4.png", [this, panel](eng::Ref*) {
        Util::playSE("infl.mp3");
        // The spins begin with this tap, and the label is redrawn at once so that the player sees
        // them before the next tick.
        chanceSpins = 5;
        updateJackpotCounter(0);
        closePopup(panel, nullptr);
    });
    openPopup(panel, 0.75f, true);
}

void SlotPlayScene::showJackpot(int amount) {
    const eng::Size visible = ScreenKit::visibleSize();
    ModalLayer* overlay = ModalLayer::create();
    if (!overlay) return;
    addChild(overlay, 13, kTagPopup);
    // Run on the scene, because the overlay is gone by then. The cut-in takes 1.5 seconds, the
    // picture's drop 0.75, the wait for the flowers 2 and the overlay's last wait 3: 7.25 in all,
    // so the share popup at 8 seconds comes after it. Changing one of these times means checking
    // this sum.
    runAction(eng::Sequence::create(eng::DelayTime::create(8.0f),
                                    eng::CallFunc::create([this, amount]() { confirmShare(amount); })));
    eng::Sprite* band = Util::createFrameSprite("slot_cutin.png");
    // Shared by three paths: the full cut-in, a band without its figure and no band at all. Each
    // reaches it after 1.5 seconds, so the later steps keep their timing when a picture is
    // missing.
    auto reveal = [this, overlay, amount, visible]() {
        playEffect("fanfare.mp3");
        if (!overlay->getParent()) return;
        // The band goes before the jackpot picture arrives, and with it the figure that slid
        // across it.
        removeChildByTagIfThere(overlay, kTagCutIn);
        overlay->setBackgroundOpacity(0);
        eng::Sprite* picture = Util::createFrameSprite("slot_jackpot.png");
        if (!picture) return;
        picture->setPosition(visible.width / 2, visible.height + picture->getContentSize().height);
        overlay->addChild(picture, 1, kTagPopupPanel);
        picture->runAction(eng::Sequence::create(
            CasinoParts::dropTo(Vec2(visible.width / 2, visible.height / 2 + 25), 0.75f),
            eng::CallFunc::create([this, overlay, amount]() { celebrateJackpot(overlay, amount); })));
    };
    if (!band) {
        runAction(eng::Sequence::create(eng::DelayTime::create(1.5f), eng::CallFunc::create(reveal)));
        return;
    }
    band->setPosition(visible.width / 2, visible.height / 2 + band->getContentSize().height);
    overlay->addChild(band, 13, kTagCutIn);
    eng::Sprite* oyaji = Util::createFrameSprite("slot_cutinoyaji.png");
    const eng::Size bandSize = band->getContentSize();
    if (!oyaji) {
        band->runAction(eng::Sequence::create(eng::DelayTime::create(1.5f), eng::CallFunc::create(reveal)));
        return;
    }
    const float w = oyaji->getContentSize().width;
    // The figure starts with its centre a full width beyond the band's right edge and leaves to
    // the same distance on the left, so it is outside the band at both ends.
    oyaji->setPosition(bandSize.width + w, bandSize.height / 2);
    band->addChild(oyaji, 2);
    oyaji->runAction(eng::Sequence::create(
        ScreenKit::backSlide(Vec2(bandSize.width / 2, bandSize.height / 2), 0.25f),
        eng::DelayTime::create(1.0f),
        ScreenKit::backSlide(Vec2(-w, bandSize.height / 2), 0.25f),
        eng::CallFunc::create(reveal)));
}

void SlotPlayScene::celebrateJackpot(eng::Node* overlay, int amount) {
    if (!overlay->getParent()) return;
    const eng::Size visible = ScreenKit::visibleSize();
    if (auto* header = getChildByTag<HeaderMenuLayer>(kTagHeader)) header->setMoneyEffect(amount);
    if (eng::ParticleSystem* one = addEffect("jackpot1.plist", Vec2(visible.width / 2, 0), 13)) {
        one->setScale(0.5f);
        one->setPositionY(one->getContentSize().height * 0.25f);
    }
    // This comes to a tenth of the screen's height: 480 / 2 - 480 / 2.5 = 48.
    const float y = visible.height / 2 - visible.height / 2.5f;
    eng::ParticleSystem* five = addEffect("jackpot5.plist", Vec2(0, y), 13);
    // The width of this effect also places the next one. If it could not be created the width is
    // 0, and the next effect is centred on the right edge.
    const float fiveWidth = five ? five->getContentSize().width : 0;
    if (five) five->setPositionX(2 * fiveWidth);
    addEffect("jackpot6.plist", Vec2(visible.width - fiveWidth / 2, y), 13);
    runAction(eng::Sequence::create(eng::DelayTime::create(2.0f), eng::CallFunc::create([this, overlay]() {
                                        startJackpotFlowers(overlay);
                                    })));
    // Taken now, with the picture in place and before the flowers and the share popup, so that
    // neither covers the image that confirmShare later passes on.
    captureScreen();
}

void SlotPlayScene::captureScreen() {
    const eng::Size visible = ScreenKit::visibleSize();
    const std::string path = eng::FileUtils::getInstance()->getWritablePath() + "capture.png";
    // The texture cache is keyed by path, and each capture overwrites the same file. Without this,
    // loading it again could give the picture of an earlier jackpot.
    eng::TextureCache::getInstance()->removeTextureForKey(path);
    eng::RenderTexture* picture = eng::RenderTexture::create(static_cast<int>(visible.width),
                                                             static_cast<int>(visible.height));
    eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
    if (!picture || !scene) return;
    picture->setPosition(visible.width / 2, visible.height / 2);
    // What is drawn between begin and end goes into the texture instead of onto the screen, so the
    // scene must be rendered inside this pair.
    picture->begin();
    picture->renderNode(scene);
    picture->end();
    // A failed save is only logged: the celebration goes on. The file name must match the one
    // confirmShare puts into its path.
    if (!picture->saveToFile("capture.png")) eng::log("slot machine: the screen capture was not saved");
}

void SlotPlayScene::startJackpotFlowers(eng::Node* overlay) {
    const eng::Size visible = ScreenKit::visibleSize();
    if (eng::ParticleSystem* two = addEffect("jackpot2.plist", Vec2(visible.width / 2, visible.height), 13)) {
        two->setScale(0.5f);
        // At scale 0.5 a quarter of the full height is half of what is seen, so the effect's top
        // edge meets the top of the screen.
        two->setPositionY(visible.height - two->getContentSize().height * 0.25f);
    }
    addEffect("jackpot4.plist", Vec2(visible.width / 2, visible.height / 2), 14);
    // Reset for each jackpot, or the timer would find the count of the last one and stop at its
    // first tick.
    flowerStep = 0;
    schedule([this](float dt) { showJackpotFlower(dt); }, 0.5f, "slot.flower");
    // The overlay goes after three seconds, while the flowers run for ten ticks of 0.5. They carry
    // on because effects are added to the scene, not to the overlay.
    overlay->runAction(eng::Sequence::create(eng::DelayTime::create(3.0f), eng::RemoveSelf::create()));
}

void SlotPlayScene::showJackpotFlower(float) {
    ++flowerStep;
    // Ten flowers are shown, and the eleventh tick ends the timer.
    if (flowerStep > 10) {
        unschedule("slot.flower");
        return;
    }
    const eng::Size visible = ScreenKit::visibleSize();
    const float q = visible.width / 4, r = visible.height / 4;
    const Vec2 centre(visible.width / 2, visible.height / 2);
    static const int kDx[] = {-1, 1, 1, -1, 0};
    static const int kDy[] = {-1, 1, -1, 1, 0};
    // Steps 1 to 10 go through the five places twice: lower left, upper right, lower right, upper
    // left, centre. Step 6 gives (6 - 1) % 5 = 0, the lower left again. On a screen 320 wide the
    // outer ones stand at x = 80 and x = 240.
    const int i = (flowerStep - 1) % 5;
    addEffect("jackpot3.plist", Vec2(centre.x + kDx[i] * q, centre.y + kDy[i] * r), 13);
}

std::string SlotPlayScene::jackpotShareText(int amount) {
    return "獲得JACKPOT獎金" + Util::formatNumber(amount) + "元！！\n通通拿走。我就是賭王。\n  #Dunmoor \n ";
}

void SlotPlayScene::confirmShare(int amount) {
    eng::Scale9Sprite* panel = eng::Scale9Sprite::createWithSpriteFrameName("ending_pop.png");
    if (!panel) return;
    clerkCorner(panel);
    topText(panel, "恭喜獲得JACKPOT大獎！\n趕緊告訴別人您的好運氣！", 15);
    std::vector<eng::MenuItem*> shares;
    int type = 1;
    // The order of the icons sets the number given to snsPost, 1 for the first and 2 for the
    // second, so they can't be swapped without changing where a post goes.
    for (const char* icon : {"tw_icon.png", "fb_icon.png"}) {
        // Each button captures its own constant, since type itself moves on. It is raised before
        // the button is made, so a missing first icon does not renumber the second.
        const int shareType = type++;
        if (eng::MenuItemSprite* button = CasinoParts::frameButton(icon, [this, amount, shareType](eng::Ref* sender) {
                disableSiblings(sender);   // one post per popup; its close button stays
                Util::playSE("infl.mp3");
                AppPlatform::snsPost(this, shareType, jackpotShareText(amount),
                                     platform::AppConfig::current().gameServer() + "/store.php",
                                     eng::FileUtils::getInstance()->getWritablePath() + "capture.png");
            }))
            shares.push_back(button);
    }
    eng::Menu* row = eng::Menu::createWithArray(shares);
    row->alignItemsHorizontallyWithPadding(10);
    row->setPosition(panel->getContentSize().width / 2, panel->getContentSize().height / 2);
    panel->addChild(row, 2);
    addClosingOk(panel);
    openPopup(panel, 0.75f, true);
}
