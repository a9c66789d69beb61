/*
 * Ties the host's launch, background and foreground hooks to the game. startApplication makes sure
 * that one application object exists, sets the GL attributes and then runs the launch hook, which
 * sets up push messages, picks the screen geometry and opens the first scene. Going to the
 * background stops the animation, and coming back restarts it and may bring the title up again.
 * The object is reached through a pointer that the constructor sets and the destructor clears,
 * while the GL attributes are shared by all instances.
 */
#include "start/AppDelegate.h"

#include <memory>
#include <string>
#include <vector>

#include "AppConfig.h"
#include "core/AppPlatform.h"
#include "Director.h"
#include "FileUtils.h"
#include "start/LoadingScene.h"
#include "Log.h"
#include "start/NotPlayScene.h"
#include "start/ScreenFactories.h"
#include "Platform.h"
#include "Scene.h"
#include "start/TitleScene.h"
#include "UserDefault.h"
#include "core/Util.h"
#include "core/UtilKeys.h"

namespace {

// Refers to the registered object without owning it.
AppDelegate* g_instance = nullptr;
GLContextAttrs g_glAttrs;

// Whether the scene shown now is the loading screen.
bool loadingScreenShown(eng::Scene* scene) {
    if (!scene) return false;
    // Looks at direct children only: the loading screen is a layer placed straight in its scene.
    for (eng::Node* child : scene->getChildren())
        if (dynamic_cast<LoadingScene*>(child)) return true;
    return false;
}

} // namespace

AppDelegate::AppDelegate() {
    // The first object made stays the registered one; a later one leaves the pointer alone.
    if (!g_instance) g_instance = this;
}

AppDelegate::~AppDelegate() {
    // Only the registered object clears the pointer, so the end of another one does not hide it.
    if (g_instance == this) g_instance = nullptr;
}

AppDelegate* AppDelegate::getInstance() { return g_instance; }

GLContextAttrs AppDelegate::getGLContextAttrs() { return g_glAttrs; }

void AppDelegate::initGLContextAttrs() {
    GLContextAttrs attrs;
    attrs.redBits = 8;
    attrs.greenBits = 8;
    attrs.blueBits = 8;
    attrs.alphaBits = 8;
    attrs.depthBits = 24;
    attrs.stencilBits = 8;
    g_glAttrs = attrs;
}

bool AppDelegate::applicationDidFinishLaunching() {
    ScreenFactories::install();
    eng::Director* director = eng::Director::getInstance();
    AppPlatform::connectNativeCallbacks();

    const platform::AppConfig& config = platform::AppConfig::current();
    platform::PushService& push = platform::Platform::push();
    push.initialize(config.pushAppId(), config.pushKey(), 2);
    push.requestDeviceToken(config.pushSenderId());
    push.setDefaultTags();
    push.trackEvent("Launch");
    push.clearBadge();

    director->setAnimationInterval(1.0f / 60);

    // The device's frame in pixels (the design size is chosen below).
    const float height = director->getFrameSize().height;
    std::vector<std::string> folders;
    bool unsupported = false;
    if (height > 480) {
        director->setContentScaleFactor(2.0f);
        folders.push_back("HD");
        eng::log("read hd");
    } else {
        unsupported = true;
        folders.push_back("SD");
        eng::log("read sd");
    }
    // Tested apart from the limit above, so three outcomes arise: 480 gives SD with 320 x 480, 960
    // gives HD with 320 x 480, and 1136 gives HD with 320 x 568.
    if (height > 960) {
        eng::log("4inch");
        director->setDesignResolutionSize(320, 568, eng::ResolutionPolicy::EXACT_FIT);
    } else {
        eng::log("not 4inch");
        director->setDesignResolutionSize(320, 480, eng::ResolutionPolicy::EXACT_FIT);
    }
    // Added after the resolution folder, which therefore comes first in the search order.
    for (const char* folder : {"moc", "sound/bgm", "sound/se", "particle"}) folders.push_back(folder);
    eng::FileUtils::getInstance()->setSearchResolutionsOrder(folders);

    eng::Scene* first = unsupported ? NotPlayScene::createScene() : LoadingScene::createScene();
    // A director that already holds scenes gets its current one replaced; only an empty one is
    // started with a first scene.
    if (director->getRunningScene() || director->getSceneCount() > 0)
        director->replaceScene(first);
    else
        director->runWithScene(first);
    return true;
}

void AppDelegate::applicationDidEnterBackground() { eng::Director::getInstance()->stopAnimation(); }

void AppDelegate::applicationWillEnterForeground() {
    eng::Director* director = eng::Director::getInstance();
    director->startAnimation();
    Util::app_resume();

    eng::UserDefault* settings = eng::UserDefault::getInstance();
    if (!settings->getBoolForKey(keys::kIsAppDL, false)) return;
    // Cleared and written out before anything is opened, so one trip to the store brings the title
    // back at most once, even when the loading screen is left to finish.
    settings->setBoolForKey(keys::kIsAppDL, false);
    settings->flush();
    if (loadingScreenShown(director->getRunningScene())) {
        eng::log("back from the store while loading: the loading screen opens the title when it is done");
        return;
    }
    eng::Scene* title = TitleScene::createScene();
    if (!title) return;   // logged; the screens stay as they are
    // Back to a stack that holds only the title: every screen pushed over the bottom one goes too.
    for (size_t depth = director->getSceneCount(); depth > 1; --depth) director->popScene();
    // With three scenes on the stack two are popped and the last is replaced here. The loop counts
    // down from a depth read once, so it does not depend on when the director carries out each
    // pop.
    director->replaceScene(title);
}

bool startApplication() {
    static std::unique_ptr<AppDelegate> application;
    // An object the host has already made is used as it is. One made here is owned by the static
    // pointer and lasts until the program ends.
    if (!AppDelegate::getInstance()) application = std::make_unique<AppDelegate>();
    AppDelegate* app = AppDelegate::getInstance();
    app->initGLContextAttrs();
    return app->applicationDidFinishLaunching();
}
