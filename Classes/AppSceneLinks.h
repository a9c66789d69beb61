#pragma once
// The neighbour screens and the modal overlay that the start-up and menu screens lead to.
//
// The home screen, the story screen, the album and the item catalogue are built by their own
// classes. While one of them is not part of the build yet, an empty scene stands in for it (logged),
// so that the menus stay usable. Once the class is in the tree (the build defines
// DEBTGAME_HAS_<class>) its header is used instead.
#include "Director.h"
#include "Log.h"
#include "Scene.h"

#include "ModalLayer.h"

namespace app_links {
namespace {

inline eng::Scene* missingScene(const char* name) {
    eng::log("%s is not part of this build: an empty scene stands in", name);
    return eng::Scene::create();
}

} // namespace
} // namespace app_links

#ifdef DEBTGAME_HAS_RoomScene
#include "RoomScene.h"
namespace app_links {
namespace { inline eng::Scene* roomScene() { return RoomScene::createScene(); } } }
#else
namespace app_links {
namespace { inline eng::Scene* roomScene() { return missingScene("RoomScene"); } } }
#endif

#ifdef DEBTGAME_HAS_StoryScene
#include "StoryScene.h"
namespace app_links {
namespace { inline eng::Scene* storyScene() { return StoryScene::createScene(); } } }
#else
namespace app_links {
namespace { inline eng::Scene* storyScene() { return missingScene("StoryScene"); } } }
#endif

#ifdef DEBTGAME_HAS_AlbumScene
#include "AlbumScene.h"
namespace app_links {
namespace { inline eng::Scene* albumScene() { return AlbumScene::createScene(); } } }
#else
namespace app_links {
namespace { inline eng::Scene* albumScene() { return missingScene("AlbumScene"); } } }
#endif

#ifdef DEBTGAME_HAS_ItemScene
#include "ItemScene.h"
namespace app_links {
namespace { inline eng::Scene* itemScene() { return ItemScene::createScene(); } } }
#else
namespace app_links {
namespace { inline eng::Scene* itemScene() { return missingScene("ItemScene"); } } }
#endif
