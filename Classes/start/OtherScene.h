#pragma once
// The other-settings screen, pushed by the status popup: the settings popup (nickname change, one
// switch for music and effects, the push switch, the player ID), the support popup (support mail and
// page) and the credits page. While it is open the current-scene id is 15; its return button puts
// back the id that was current before and pops the screen.
#include <functional>
#include <string>

#include "Layer.h"
#include "Lifeline.h"

namespace eng {
class HttpClient;
class HttpResponse;
class Scene;
class MenuItemSprite;
class Node;
class Sprite;
} // namespace eng

class OtherScene : public eng::Layer {
public:
    // Tags of the nodes found again.
    static constexpr int kTagBackground = 1;
    static constexpr int kTagPopup = 2;          // the open popup's modal layer, on the background
    static constexpr int kTagPanel = 3;          // its panel
    static constexpr int kTagTitle = 5;          // on the title bar
    static constexpr int kTagNicknameBox = 7;    // on the settings panel
    static constexpr int kTagMessage = 8;        // on the settings panel

    static OtherScene* create();
    // The screen in a new scene; null (logged) when it cannot be built.
    static eng::Scene* createScene();
    ~OtherScene() override;
    bool init() override;

    // A main-menu entry: the bar "baitobar.png" with the text centred on it.
    eng::Sprite* createMenuItem(const std::string& text);
    // A button of two such bars, the pressed one darkened.
    eng::MenuItemSprite* createBarButton(const std::string& text, std::function<void(eng::Ref*)> action);
    void showSettingLayer();
    void showSupportPopup();
    void checkInput();
    void registUser(const std::string& name);

    // The reply of a nickname change. An accepted change ("1") is saved whether or not the screen
    // and its popup are still there; the answer is shown only when the popup still is.
    static void onChangeUserResponse(eng::LifelineHandle screen, OtherScene* self, const std::string& name,
                                     eng::HttpResponse* response);

    std::string getDescription() const override { return "OtherScene"; }

private:
    // A popup's panel "popup.png", 1.8 times its picture's width and heightFactor times its height, on a
    // new see-through modal layer (kTagPopup on the background); null, logged, with nothing added when
    // the picture is missing.
    eng::Node* openPopup(eng::Node* background, float heightFactor);
    void onSoundSwitch(eng::Ref* sender);
    void onPushSwitch(eng::Ref* sender);
    void closeSettingLayer();
    void showMessage(const std::string& text);

    int previousScene = 0;
    eng::Lifeline _lifeline;
};
