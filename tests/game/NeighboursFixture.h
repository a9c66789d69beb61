// Shared fixture of the tests of the screens the bars open: both frame heights, the bars' fixtures.
#pragma once

#include <climits>
#include <string>

#include "home/AlbumScene.h"
#include "core/AppPlatform.h"
#include "BarsTestSupport.h"
#include "shop/BuyScene.h"
#include "casino/CasinoScene.h"
#include "FileUtils.h"
#include "kit/HeaderMenuLayer.h"
#include "shop/ItemScene.h"
#include "cabaret/KyabaFloorScene.h"
#include "kit/MessageLayer.h"
#include "Menu.h"
#include "MenuItem.h"
#include "home/RoomScene.h"
#include "lottery/ScratchCardLayer.h"
#include "shop/ShopScene.h"
#include "casino/SlotPlayScene.h"
#include "Sprite.h"
#include "home/StoryScene.h"
#include "Transition.h"

using bars_test::BarsTest;
using bars_test::kToday;
using bars_test::kYesterday;
using testing_support::Harness;

// Adds lookups for the screen now running and for the sounds played so far.
class NeighboursTest : public BarsTest {
protected:
    // Gives the scene's first child as a T, or null when it is of another type, so a test can
    // check which screen opened.
    template <typename T>
    T* runningLayer() {
        eng::Scene* scene = harness.scene();
        // An empty scene has no first child to index.
        if (!scene || scene->getChildren().empty()) return nullptr;
        return dynamic_cast<T*>(scene->getChildren()[0]);
    }
    int sounds() {
        int n = 0;
        // Each match adds 1. The total covers every call recorded so far, so compare it before and
        // after a tap.
        for (const auto& call : audio->calls()) n += call.name == "playEffect" && call.file == "infl.mp3";
        return n;
    }
};
