#pragma once
// Frame animation: an Animation is a list of sprite frames, each shown for a number of delay units
// (one unit lasts getDelayPerUnit() seconds), played `loops` times; Animate is the action that
// plays it on a sprite. With restore-original-frame set, the sprite gets back the picture it had
// before when the action ends on its own (each round of a repeat ends so); an Animate stopped before
// its end (removed, or the forever-repeat around it stopped) leaves the frame it is showing.
#include <string>
#include <vector>

#include "Action.h"
#include "Ref.h"
#include "SpriteFrame.h"

namespace eng {

class Sprite;

class AnimationFrame : public Ref {
public:
    static AnimationFrame* create(SpriteFrame* frame, float delayUnits);
    ~AnimationFrame() override;
    SpriteFrame* getSpriteFrame() const { return _frame; }
    float getDelayUnits() const { return _delayUnits; }
    void setDelayUnits(float units) { _delayUnits = units; }

private:
    AnimationFrame() = default;
    bool init(SpriteFrame* frame, float delayUnits);
    SpriteFrame* _frame = nullptr;
    float _delayUnits = 1;
};

class Animation : public Ref {
public:
    static Animation* create();
    static Animation* createWithSpriteFrames(const std::vector<SpriteFrame*>& frames, float delayPerUnit = 0,
                                             unsigned int loops = 1);
    ~Animation() override;

    void addSpriteFrame(SpriteFrame* frame);   // one delay unit
    // A frame of the loaded sprite sheets; false (and logged) when no frame has the name.
    bool addSpriteFrameWithName(const std::string& frameName);
    // A whole picture file, looked up in the resolution search order; false (and logged) when missing.
    bool addSpriteFrameWithFile(const std::string& fileName);
    void addFrame(AnimationFrame* frame);

    const std::vector<AnimationFrame*>& getFrames() const { return _frames; }
    float getDelayPerUnit() const { return _delayPerUnit; }
    void setDelayPerUnit(float seconds) { _delayPerUnit = seconds; }
    float getTotalDelayUnits() const;
    float getDuration() const;   // of one loop
    unsigned int getLoops() const { return _loops; }
    void setLoops(unsigned int loops) { _loops = loops; }
    bool getRestoreOriginalFrame() const { return _restoreOriginalFrame; }
    void setRestoreOriginalFrame(bool restore) { _restoreOriginalFrame = restore; }

    Animation* clone() const;

private:
    Animation() = default;
    bool init() { return true; }
    std::vector<AnimationFrame*> _frames;
    float _delayPerUnit = 0;
    unsigned int _loops = 1;
    bool _restoreOriginalFrame = false;
};

class Animate : public ActionInterval {
public:
    // Null (and logged) without an animation or with an animation of no frames.
    static Animate* create(Animation* animation);
    ~Animate() override;

    Animation* getAnimation() const { return _animation; }
    int getCurrentFrameIndex() const { return _currentFrameIndex; }

    Animate* clone() const override;
    Animate* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

private:
    Animate() = default;
    bool initWithAnimation(Animation* animation);

    Animation* _animation = nullptr;
    std::vector<float> _splitTimes;   // start of each frame, as a fraction of one loop
    int _nextFrame = 0;
    int _currentFrameIndex = -1;
    unsigned int _executedLoops = 0;
    bool _reachedEnd = false;   // the last update was at the end of the animation
    SpriteFrame* _originalFrame = nullptr;
    Sprite* _sprite = nullptr;
};

} // namespace eng
