#pragma once
// A page screen: the game server's rules page, or its privacy-policy page when the settings int
// "page_no" holds 2, in a web view above a close button that pops the screen. No screen opens it.
#include "Layer.h"

namespace eng {
class Scene;
}

class WebScene : public eng::Layer {
public:
    static WebScene* create();
    // The screen in a new scene; null (logged) when it cannot be built.
    static eng::Scene* createScene();
    bool init() override;
    std::string getDescription() const override { return "WebScene"; }
};
