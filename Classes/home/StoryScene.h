#pragma once
// StoryScene: the story pages. With the settings flag "isOpening" set it clears the flag, sets the
// home music and plays the opening story.
#include "Layer.h"

namespace eng {
class Scene;
}

class StoryScene : public eng::Layer {
public:
    static eng::Scene* createScene();
    static StoryScene* create();
    bool init() override;

    bool isOpening() const { return opening; }

    std::string getDescription() const override { return "StoryScene"; }

protected:
    StoryScene() = default;

private:
    bool opening = false;
};
