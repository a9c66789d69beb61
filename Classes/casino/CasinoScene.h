#pragma once
// CasinoScene: the gambling hub, an opaque white layer under the status bar and above the navigation
// bar with three entries: the horse races, the slot machines (the stake choice) and the lottery (the
// draw when a ticket waits for it, else the kiosk). It shows tutorial steps 2 and 10, and once a day
// counts the day for the push service and installs the handler of opened push messages.
//
// Tags: background 1, status bar 5, navigation bar 6 on the layer; title bar 4 on the background.
#include "Layer.h"
#include "PushService.h"

namespace eng {
class Node;
class Scene;
} // namespace eng

class CasinoScene : public eng::LayerColor {
public:
    enum Tag { kTagBackground = 1, kTagTitleBar = 4, kTagHeader = 5, kTagFooter = 6 };
    // Tags of the three entry menus on the background (their buttons carry the same tag).
    enum EntryTag { kTagKeibaEntry = 11, kTagSlotEntry = 12, kTagLotteryEntry = 13 };

    static eng::Scene* createScene();
    static CasinoScene* create();
    bool init() override;

    // An opened push message. With "action" = "MoveStore" the offer ("appId", "reward", "value",
    // "limit", kept as plain text) is written to writable path + "rewardInfo.svd", the message's "url"
    // is opened when it is an http(s) address, and the settings flag "isAppDL" is set. Always true.
    static bool onStoreIntent(const platform::PushMessage& message);

    // The screens the entries open (they replace the hub without a transition); false, logged, when
    // the screen is not there.
    static bool openKeibaScene();
    static bool openSlotScene();
    static bool openLottery();

    std::string getDescription() const override { return "CasinoScene"; }

protected:
    CasinoScene() = default;

private:
    void onEntry(eng::Node* button, int gate, bool (*open)());
    void showTutorial(eng::Node* background, eng::Node* keibaEntry, float H);
    static void runOnceADay();
};
