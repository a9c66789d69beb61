#pragma once
// StoryScene: a story told as a picture book, one page per tap: a story picture in the upper half, a
// message box under it with the speaker's portrait and the page's text.
//
// The mode is fixed when the screen is built, by one-shot flags of the settings store that the opener
// sets (and flushes) just before; each flag read is cleared again:
//   - "isOpening": the opening (pages of level 0), then the home screen; a skip button only when the
//     save's "show_opening" is already 1;
//   - "isGameOver": one of the game-over stories (levels 91 to 93), then the title screen; the house
//     level goes back to 5 and the cash to 15000 (35000 after five cleared debts) at once;
//   - "isAlbum" with the int "level": the replay of that level's ending, pushed by the album, which
//     pops back to it (back button, or the last page);
//   - none of them: the ending of the current house level, then the debt roulette (skip button).
//
// A page whose picture differs from the one on screen first fades through black to the new picture
// (1.5 s, taps blocked) and is shown by the next tap; a shown page locks taps for 0.5 s. A story
// without pages shows no picture, and its first tap ends it.
//
// Tags: background 0 on the layer; story picture 1, message box 2 and the button's menu 5 on the
// background; text 3 and portrait 4 in the box.
#include <string>
#include <vector>

#include "Layer.h"

namespace eng {
class Scene;
}

class StoryData;

class StoryScene : public eng::Layer {
public:
    enum Tag { kTagBackground = 0, kTagPicture = 1, kTagMessageBox = 2, kTagText = 3, kTagPortrait = 4,
               kTagMenu = 5 };
    // The item tag of the back or skip button in its menu.
    static constexpr int kTagButton = 1;

    // The screen in a new scene; null (logged) when it cannot be built.
    static eng::Scene* createScene();
    static StoryScene* create();
    ~StoryScene() override;
    bool init() override;

    // One step: shows the front page, or starts the change to its picture, or ends the story.
    void showNextMessage();
    // Gives the story picture the image of the file; false (nothing changes) when the name is the one
    // on screen or the background or the picture is missing.
    bool changeSceneImage(std::string fileName);

    // The level ending's way on: the debt roulette that starts the next cycle (until it is in the
    // build: the home screen).
    static void openDebtRoulette();

    bool isOpening() const { return m_is_opening; }
    bool isGameOver() const { return m_is_game_over; }
    bool isAlbum() const { return m_is_album; }
    bool isTouchLocked() const { return m_is_touch_locked; }
    const std::string& getCurrentImage() const { return m_current_image; }
    size_t getPagesLeft() const { return m_story_data_array.size(); }

    std::string getDescription() const override { return "StoryScene"; }

protected:
    StoryScene() = default;

private:
    void onTap();
    void endStory();
    void onButton(eng::Ref* sender);
    std::string pictureOf(int level, int part) const;
    void releasePages();

    std::string m_current_image;
    std::vector<StoryData*> m_story_data_array;
    bool m_is_touch_locked = false;
    bool m_is_album = false;
    bool m_is_opening = false;
    bool m_is_game_over = false;
};
