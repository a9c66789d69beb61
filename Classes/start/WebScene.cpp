/*
 * Shows one of two support pages in a web view, with a button that pops the scene. The page is
 * chosen by the stored integer kPageNo, which a caller must set before create(), because init()
 * reads it once and resets it to 0.
 */
#include "start/WebScene.h"

#include "AppConfig.h"
#include "Director.h"
#include "Log.h"
#include "Menu.h"
#include "MenuItem.h"
#include "Scene.h"
#include "Sprite.h"
#include "UserDefault.h"
#include "WebView.h"
#include "core/Util.h"
#include "core/UtilKeys.h"

WebScene* WebScene::create() { return eng::createWith(new (std::nothrow) WebScene(), &WebScene::init); }

eng::Scene* WebScene::createScene() { return Util::createSceneWith(WebScene::create(), "WebScene"); }

bool WebScene::init() {
    if (!eng::Layer::init()) return false;
    const eng::Size visible = eng::Director::getInstance()->getVisibleSize();

    eng::UserDefault* settings = eng::UserDefault::getInstance();
    const int pageNo = settings->getIntegerForKey(keys::kPageNo, 1);
    settings->setIntegerForKey(keys::kPageNo, 0);
    settings->flush();

    const std::string base = platform::AppConfig::current().gameServer();
    // Only 2 opens the policy page; any other value, such as the default 1 or the 0 left by an
    // earlier visit, opens the rules.
    const std::string url = base + (pageNo == 2 ? "/support/policy_android.html" : "/support/rule.html");
    eng::log("privacy policy => %s", url.c_str());

    eng::WebView* web = eng::WebView::create();
    const eng::Size size(visible.width, visible.height - 50);
    web->setContentSize(size);
    // Leaves a strip of 50 free at the bottom: a visible height of 568 gives a view 518 high,
    // centred at 309.
    web->setPosition(visible.width / 2, visible.height - size.height / 2);
    web->loadURL(url);
    addChild(web);

    auto* close = Util::createFrameButton("pre_button_close.png",
                                          [](eng::Ref*) { eng::Director::getInstance()->popScene(); });
    eng::Menu* menu = eng::Menu::create({close});
    menu->setPosition(visible.width / 2 + 10, close->getContentSize().height);
    addChild(menu);
    return true;
}
