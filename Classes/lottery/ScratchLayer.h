#pragma once
// ScratchLayer: one scratchable cell of a scratch card. A mark picture (tag 1) lies under an opaque
// grey cover held in a render texture; the finger wipes the cover away: a touch that begins on the mark
// moves a 30 x 30 eraser square, drawn into the cover every frame from the first move on, which clears
// only the cover's alpha. The cell keeps four values for its card (scratched, winner, all scratched,
// kind); "all scratched" is decided from the box the eraser has swept (1.2 times the cell's size in both
// directions), not from the pixels. The cell's size is the size of the frame "scratch_mark2.png";
// it is positioned by its centre.
#include <string>

#include "Layer.h"

namespace eng {
class EventListenerTouchOneByOne;
class RenderTexture;
class Sprite;
class Touch;
} // namespace eng

class ScratchLayer : public eng::LayerColor {
public:
    static ScratchLayer* create();
    ~ScratchLayer() override;
    bool init() override;
    void update(float dt) override;

    virtual bool getScratched() const { return scratched; }
    virtual void setScratched(bool value) { scratched = value; }
    virtual bool getAtari() const { return atari; }
    virtual void setAtari(bool value) { atari = value; }
    virtual bool getAllScratched() const { return allScratched; }
    virtual void setAllScratched(bool value) { allScratched = value; }
    virtual int getKind() const { return kind; }
    virtual void setKind(int value) { kind = value; }

    // Gives the mark the named frame and builds the cover and the eraser (once, right after create()).
    void setBackgroundImage(const std::string& frameName);
    // Only the mark's picture changes: the cover, its holes and the four values stay.
    void changeBackgroundImage(const std::string& frameName);
    // Stops touches and erasing for good; what was erased stays.
    void setDisableTouch();

    bool isTouchDisabled() const { return touchDisabled; }
    eng::RenderTexture* getCover() const { return cover; }
    eng::Sprite* getBrush() const { return brush; }
    // The swept box: left, bottom, right, top in the cell's coordinates.
    eng::Rect getSweptBox() const;

    std::string getDescription() const override { return "ScratchLayer"; }

    static constexpr int kTagMark = 1;
    static constexpr float kBrushSize = 30;

protected:
    ScratchLayer() = default;

private:
    bool onTouchBegan(eng::Touch* touch);
    void onTouchMoved(eng::Touch* touch);

    bool scratched = false;
    bool atari = false;
    bool allScratched = false;
    int kind = 0;
    float left = 0, bottom = 0, right = 0, top = 0;
    bool touchDisabled = false;
    eng::RenderTexture* cover = nullptr;   // a child
    eng::Sprite* brush = nullptr;          // retained, never in the tree
    eng::EventListenerTouchOneByOne* listener = nullptr;
};
