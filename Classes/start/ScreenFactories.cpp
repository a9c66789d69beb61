/*
 * Binds the screen ids to the classes that build them, so a caller such as the status popup can
 * open a screen by its id through Screens without including its class. Two small templates turn a
 * class's static factory into a plain function returning eng::Node*, and install() hands one such
 * function per id to the table. The choice of template decides whether the caller receives a
 * complete scene or a bare layer.
 */
#include "start/ScreenFactories.h"

#include "Scene.h"
#include "cabaret/KyabaFloorScene.h"
#include "cabaret/KyabaRankingScene.h"
#include "cabaret/KyabaScene.h"
#include "casino/CasinoScene.h"
#include "casino/KeibaScene.h"
#include "casino/SlotPlayScene.h"
#include "casino/SlotScene.h"
#include "home/AlbumScene.h"
#include "home/HensaiResultScene.h"
#include "home/RoomScene.h"
#include "home/StoryScene.h"
#include "home/SyakkinRoulletScene.h"
#include "home/WorkScene.h"
#include "kit/Screens.h"
#include "lottery/KujiHistoryScene.h"
#include "lottery/KujiScene.h"
#include "lottery/PrizeScene.h"
#include "lottery/ScratchCardLayer.h"
#include "shop/BuyScene.h"
#include "shop/GoldWingAskLayer.h"
#include "shop/ItemScene.h"
#include "shop/ItemSelectLayer.h"
#include "shop/ShopScene.h"
#include "start/OtherScene.h"
#include "start/SettingLayer.h"
#include "start/TitleScene.h"

namespace {

// For classes that wrap themselves in a scene. The result converts to eng::Node*, so both
// templates give the table the same function type; a null from the class stays null.
template <class T>
eng::Node* scene() {
    return T::createScene();
}

// For layers meant to be added to a node that is already there: no scene is put around them.
template <class T>
eng::Node* overlay() {
    return T::create();
}

} // namespace

void ScreenFactories::install() {
    // start
    Screens::add(screen::kTitle, &scene<TitleScene>);
    Screens::add(screen::kStatus, &overlay<SettingLayer>);
    // Must be a scene: the status popup gives the result to Director::pushScene(). The same holds
    // for the album and the item catalogue.
    Screens::add(screen::kOtherSettings, &scene<OtherScene>);
    // home
    Screens::add(screen::kRoom, &scene<RoomScene>);
    Screens::add(screen::kWork, &scene<WorkScene>);
    Screens::add(screen::kStory, &scene<StoryScene>);
    Screens::add(screen::kHensaiResult, &scene<HensaiResultScene>);
    Screens::add(screen::kDebtRoulette, &scene<SyakkinRoulletScene>);
    Screens::add(screen::kAlbum, &scene<AlbumScene>);
    // casino
    Screens::add(screen::kCasino, &scene<CasinoScene>);
    Screens::add(screen::kSlotChoice, &scene<SlotScene>);
    Screens::add(screen::kSlot, &scene<SlotPlayScene>);
    Screens::add(screen::kKeiba, &scene<KeibaScene>);
    // lottery
    Screens::add(screen::kKuji, &scene<KujiScene>);
    Screens::add(screen::kKujiHistory, &scene<KujiHistoryScene>);
    Screens::add(screen::kPrizeDraw, &scene<PrizeScene>);
    Screens::add(screen::kDailyScratchCard, &overlay<ScratchCardLayer>);
    // cabaret
    Screens::add(screen::kKyaba, &scene<KyabaScene>);
    Screens::add(screen::kKyabaFloor, &scene<KyabaFloorScene>);
    Screens::add(screen::kKyabaRanking, &scene<KyabaRankingScene>);
    // shop
    Screens::add(screen::kShop, &overlay<ShopScene>);
    // A scene, unlike ShopScene, which is registered as an overlay despite its name.
    Screens::add(screen::kItemCatalogue, &scene<ItemScene>);
    Screens::add(screen::kGoldWingBuy, &scene<BuyScene>);
    Screens::add(screen::kItemPicker, &overlay<ItemSelectLayer>);
    Screens::add(screen::kGoldWingAsk, &overlay<GoldWingAskLayer>);
}
