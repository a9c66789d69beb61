#include "casino/CasinoScene.h"

#include <new>

#include "core/AppPlatform.h"
#include "FileUtils.h"
#include "Log.h"
#include "Platform.h"
#include "Scene.h"
#include "UserDefault.h"
#include "Value.h"
#include "core/UtilKeys.h"

eng::Scene* CasinoScene::createScene() {
    eng::Scene* scene = eng::Scene::create();
    CasinoScene* layer = CasinoScene::create();
    if (scene && layer) scene->addChild(layer);
    return scene;
}

CasinoScene* CasinoScene::create() { return eng::createWith(new (std::nothrow) CasinoScene(), &CasinoScene::init); }

bool CasinoScene::init() {
    if (!eng::Layer::init()) return false;
    platform::Platform::push().addIntentHandler(&CasinoScene::onStoreIntent);
    return true;
}

bool CasinoScene::onStoreIntent(const platform::PushMessage& message) {
    for (const auto& pair : message) {
        eng::log("key is %s, value is %s", pair.first.c_str(), pair.second.c_str());
    }
    auto text = [&message](const char* key) {
        auto found = message.find(key);
        return found == message.end() ? std::string() : found->second;
    };
    if (text("action") != "MoveStore") return true;

    eng::ValueMap offer;
    for (const char* key : {"appId", "reward", "value", "limit"}) offer[key] = eng::Value(text(key));
    eng::FileUtils* files = eng::FileUtils::getInstance();
    std::string path = files->getWritablePath() + "rewardInfo.svd";
    if (files->isFileExist(path)) files->removeFile(path);
    if (files->writeValueMapToFile(offer, path)) {
        eng::log("データを%sに書き出しました。", path.c_str());
    } else {
        eng::log("Ops!");
    }
    AppPlatform::openURL(text("url"));
    eng::UserDefault::getInstance()->setBoolForKey(keys::kIsAppDL, true);
    eng::UserDefault::getInstance()->flush();
    return true;
}
