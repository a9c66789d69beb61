#pragma once
// MessageLayer: the tap-to-advance message window (frame "ending_pop.png") with the portrait of the
// player's character for the current house level, one line of text at a time and a tap arrow.
//
// While it is on a screen it claims and swallows every touch of that screen. A line shown locks the
// window for 0.75 s; after that a tap shows the next line (on the tall 568-point layout only a tap on
// the window counts). A tap after the last line slides the window up past the top edge in 0.5 s and
// removes it. A window that runs out of lines without being told to close when empty (or that was given
// a tutorial key without lines) removes itself at its next frame, so it never traps a screen.
//
// Child tags: window 2 (on the layer), arrow 3, text label 4 (on the window).
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "Layer.h"

class MessageLayer : public eng::LayerColor {
public:
    using RemoveCallback = std::function<void(eng::Ref*)>;

    enum ChildTag { kTagWindow = 2, kTagArrow = 3, kTagText = 4 };

    static MessageLayer* create();
    ~MessageLayer() override;
    void update(float delta) override;
    bool init() override;

    // Loads the lines of one tutorial step ("tutorial1" .. "tutorial36"), sets its button gate and shows
    // the first line.
    void setTutorial(std::string key);
    // Shows the window the way every screen shows a tutorial step: centred on x with its centre one
    // window height above `top` (in the parent's space), added to the parent at z, then dropped to
    // half the visible height in 0.5 s with a back ease in and out.
    void dropIn(eng::Node* parent, int z, float x, float top);
    // The next line of the queue, or, with the queue empty, the close.
    void showNextMessage();
    // Called with target after the window has removed itself. The target is not retained.
    void setRemoveCB(eng::Ref* target, const RemoveCallback& callback);

    // Appends a line to the queue (shown by the next showNextMessage).
    void pushMessage(const std::string& line) { messageQueue.push_back(line); }
    void setCloseWhenEmpty(bool close) { closeWhenEmpty = close; }

    const std::deque<std::string>& getMessageQueue() const { return messageQueue; }
    bool isInputLocked() const { return inputLocked; }
    bool isCloseWhenEmpty() const { return closeWhenEmpty; }

    std::string getDescription() const override { return "MessageLayer"; }

private:
    void onTouchEnded(eng::Touch* touch);
    void unlock();
    void removeSelf();

    std::deque<std::string> messageQueue;
    bool inputLocked = true;
    bool closeWhenEmpty = false;
    eng::Ref* removeTarget = nullptr;   // not retained
    RemoveCallback removeCallback;
    bool discard = false;               // nothing to show: leave at the next frame
};

// One step of the tutorial script.
struct TutorialStep {
    const char* key;
    int gate;                            // -1: the gate stays as it is
    std::vector<const char*> lines;
};

// The whole script, steps 1 to 36 in order.
const std::vector<TutorialStep>& tutorialScript();
