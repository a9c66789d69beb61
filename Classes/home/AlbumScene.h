#pragma once
// AlbumScene: the album of level endings, pushed over the status popup once an ending has been
// reached; its back button pops it again. Ten buttons, one for the ending of each house level, in five
// rows (10 9, 8 7, 6 5, 4 3, 2 1): a reached ending ("button_ending<n>.png") replays that level's
// ending on the story screen (pushed, black fade of 1 s, which pops back here); a locked one
// ("button_ending0.png") opens a popup telling the level required. While the save's "tutorial25" is
// 0 the album's tutorial window drops in 0.1 s after the build and the flag is set at once.
//
// Tags: background 1 on the layer; on the background the rows' menus 11 to 15 (top to bottom, each
// item tagged with its house level), the back button's menu 20 (item 1) and the locked-ending popup's
// overlay 2, whose panel is 3 (OK button's menu 4, item 1; text 5).
#include "Layer.h"

namespace eng {
class Scene;
}

class AlbumScene : public eng::Layer {
public:
    enum Tag { kTagBackground = 1, kTagPopup = 2, kTagPanel = 3, kTagPopupMenu = 4, kTagPopupText = 5,
               kTagFirstRow = 11, kTagBackMenu = 20 };
    static constexpr int kZTutorial = 4;
    static constexpr int kTagButton = 1;   // the single item of the back and OK menus

    // The screen in a new scene; null (logged) when it cannot be built.
    static eng::Scene* createScene();
    static AlbumScene* create();
    ~AlbumScene() override = default;
    bool init() override;

    // The popup of a locked ending: the house level n required and its name.
    void showErrorPopup(int level);

    std::string getDescription() const override { return "AlbumScene"; }

protected:
    AlbumScene() = default;

private:
    void onEnding(int level);
    void onBack(eng::Node* button);
    void showTutorial();
};
