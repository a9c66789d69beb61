#pragma once
// KyabaFloorScene: the hostess floor. The hostess handed over under "kyaba_no" walks up, greets and chats
// every 5 s; the gift button opens the club's nine gifts; a gift is paid from cash, raises her
// satisfaction (every full 100 points give her reward item), is uploaded to the game server with a
// signature, and ends in her thanks (a cut-in for a favourite), a screen capture and, when she is fully
// satisfied, the reward popup with two share buttons. Every visit counts as one action, after the status
// bar has been built. The floor loads its sheet "kyaba_goods1.plist" on entry and unloads it on leaving.
//
// Without a hostess record for the handed-over number the floor does not open: createScene() gives the
// cabaret entrance instead, before the visit counts.
//
// It is an edit-box delegate (it makes no edit box), the share delegate of its shares (results change
// nothing; the registration is cleared when the screen goes) and an interstitial delegate (never
// registered).
//
// Tags: on the floor: background 1, status bar 5, input blocker of the thanks 2. On the background:
// title bar 4, satisfaction label 11, gauge frame 8 (gauge 9 on it), gift button menu 12 (item 1),
// return button menu 17 (item 1), player 6, hostess 7, speech balloon 10, popup layer 2 (gift menu,
// cut-in, reward popup; panel 3 on it), gift confirmation layer 19 (panel 3), tutorial arrow 16.
// Gift menu panel: rows 4, 5, 6 (items tagged with the gift number), close menu 7 (item 1). Confirmation
// panel: menu 4 with yes 1 and no 2 (or the one close 1). Reward panel: share menu 4 (1 and 2), close
// menu 5 (item 1).
//
// The implementation is split by concern: KyabaFloorScene.cpp (building, the visit and the popup layer)
// and KyabaFloorSceneGifts.cpp (the gifts, her thanks, the reward and sharing); KyabaFloorSceneInternal.h
// holds what they share.
#include <string>
#include <vector>

#include "EditBox.h"
#include "Layer.h"
#include "core/AdmobDelegate.h"
#include "core/ShareDelegate.h"

namespace eng {
class HttpClient;
class HttpResponse;
class Node;
class Scene;
} // namespace eng

class KyabaData;

class KyabaFloorScene : public eng::Layer, public eng::EditBoxDelegate, public ShareDelegate, public AdmobDelegate {
public:
    enum Tag {
        kTagBackground = 1,
        kTagBlocker = 2,
        kTagHeader = 5,
        // on the background
        kTagPopup = 2,
        kTagTitleBar = 4,
        kTagPlayer = 6,
        kTagHostess = 7,
        kTagGaugeFrame = 8,
        kTagGauge = 9,
        kTagBalloon = 10,
        kTagSatisfaction = 11,
        kTagGiftButton = 12,
        kTagArrow = 16,
        kTagReturn = 17,
        kTagConfirm = 19,
        // on a popup layer
        kTagPanel = 3,
    };

    // What a gift does for the hostess: the points it adds and her thanks level (1 to 5).
    struct GiftEffect {
        int points = 0;
        int thanksLevel = 0;
    };
    // Satisfaction after adding points: the points kept (0 to 99) and the full satisfactions reached.
    struct Satisfaction {
        int points = 0;
        int times = 0;
    };

    static eng::Scene* createScene();
    static KyabaFloorScene* create();
    ~KyabaFloorScene() override;
    bool init() override;

    void showFloor(float dt);
    void talkKayabaTimer(float dt);
    void showFukidashi(const std::string& text);
    void updateMitsugiLabel();
    void leaveFloor();

    // Gifts.
    void showGoodsMenu(int level);
    void confirmGoodsPresent(int goodsNo);
    void presentGoods(int goodsNo);
    void sendMitsuguScore(int level, int kyabaNo, int score);
    static void onMitsuguScoreResponse(eng::HttpClient* client, eng::HttpResponse* response);
    // The favourites count in the order first, second, third; any other gift adds 5 with thanks 1 or 2.
    static GiftEffect giftEffect(const KyabaData& hostess, int goodsNo);
    static Satisfaction addPoints(int points, int added);
    // The gift's one save transaction, in this order: the price paid, the gift's tutorial steps done, the
    // points added (with the full satisfactions, the reward items they reach and the items' "obtained"
    // flags), the day and the hostess of the last gift. False, with nothing changed, when the cash is
    // short or the save fails.
    static bool payGift(int kyabaNo, int itemNo, int price, int added, Satisfaction* out);

    // Thanks, reward and sharing.
    void showGiftCutIn(bool satisfied, int thanksLevel, int rewards);
    void showThanks(int thanksLevel, bool satisfied, int rewards);
    void kyabaHeartAction(int more);
    void showSatisfactionReward(int rewards);
    void showInfoPopup(const std::string& text);
    static const char* shareText();

    // Edit-box delegate: the floor has no edit box.
    void editBoxEditingDidBegin(eng::EditBox*) override {}
    void editBoxEditingDidEnd(eng::EditBox*) override {}
    void editBoxTextChanged(eng::EditBox*, const std::string&) override {}
    void editBoxReturn(eng::EditBox*) override {}
    // Share delegate: a share earns nothing here.
    void shareOK() override;
    void shareCancel() override;
    // Interstitial delegate.
    void dissmissInterstitial() override;
    void changeScene(float dt);

    const KyabaData* getHostess() const { return hostess; }
    const std::vector<std::string>& getSheets() const { return sheets; }

    std::string getDescription() const override { return "KyabaFloorScene"; }

protected:
    KyabaFloorScene() = default;

private:
    eng::Node* background() const;
    void showWelcome();
    void tutorial27Step();
    void dropMessage(const char* key, float delay);
    // The gift's confirmation; with a notice, the notice in place of the question and one close button.
    void showGoodsConfirm(int goodsNo, const char* notice);
    // The popup layer of the floor (a modal overlay on the background at the visible centre).
    eng::Node* addOverlay(int z, int tag, bool dark);
    void closeOverlay(int tag);

    KyabaData* hostess = nullptr;
    std::vector<std::string> sheets;
};
