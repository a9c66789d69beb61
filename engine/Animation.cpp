/*
 * Builds lists of timed sprite frames and plays them on a sprite. When an Animate is created, the
 * frame delays become start fractions of one loop; startWithTarget then resets the playing
 * position, update turns overall progress into a loop and a frame, and stop lets go of the sprite.
 * Animation retains its AnimationFrames, which in turn retain their SpriteFrames. Animate retains
 * its Animation and reads frames and loop count from it while playing, so changes to a shared
 * Animation reach a running action.
 */
#include "Animation.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Log.h"
#include "Sprite.h"
#include "SpriteFrameCache.h"
#include "TextureCache.h"

namespace eng {

// ---- AnimationFrame ----

AnimationFrame* AnimationFrame::create(SpriteFrame* frame, float delayUnits) {
    return createWith(new (std::nothrow) AnimationFrame(), &AnimationFrame::init, frame, delayUnits);
}

bool AnimationFrame::init(SpriteFrame* frame, float delayUnits) {
    if (!frame) return false;
    frame->retain();
    _frame = frame;
    _delayUnits = delayUnits;
    return true;
}

AnimationFrame::~AnimationFrame() { safeRelease(_frame); }

// ---- Animation ----

Animation* Animation::create() { return createWith(new (std::nothrow) Animation(), &Animation::init); }

Animation* Animation::createWithSpriteFrames(const std::vector<SpriteFrame*>& frames, float delayPerUnit,
                                             unsigned int loops) {
    Animation* animation = create();
    if (!animation) return nullptr;
    // Each frame gets one delay unit, so 4 frames at 0.1 seconds per unit make a loop of 0.4
    // seconds. Null entries are logged and skipped.
    for (SpriteFrame* frame : frames) animation->addSpriteFrame(frame);
    animation->setDelayPerUnit(delayPerUnit);
    animation->setLoops(loops);
    return animation;
}

Animation::~Animation() {
    for (AnimationFrame* frame : _frames) frame->release();
}

void Animation::addFrame(AnimationFrame* frame) {
    if (!frame) return;
    frame->retain();
    _frames.push_back(frame);
}

void Animation::addSpriteFrame(SpriteFrame* frame) {
    if (!frame) {
        log("Animation: no sprite frame given");
        return;
    }
    addFrame(AnimationFrame::create(frame, 1));
}

bool Animation::addSpriteFrameWithName(const std::string& frameName) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(frameName);
    if (!frame) {
        log("Animation: sprite frame \"%s\" not found", frameName.c_str());
        return false;
    }
    addSpriteFrame(frame);
    return true;
}

bool Animation::addSpriteFrameWithFile(const std::string& fileName) {
    Texture2D* texture = TextureCache::getInstance()->addImage(fileName);
    if (!texture) {
        log("Animation: picture \"%s\" not found", fileName.c_str());
        return false;
    }
    const Size size = texture->getContentSize();
    SpriteFrame* frame = SpriteFrame::createWithTexture(texture, Rect(0, 0, size.width, size.height));
    if (!frame) return false;
    frame->setName(fileName);
    addSpriteFrame(frame);
    return true;
}

float Animation::getTotalDelayUnits() const {
    float units = 0;
    for (const AnimationFrame* frame : _frames) units += frame->getDelayUnits();
    return units;
}

float Animation::getDuration() const { return getTotalDelayUnits() * _delayPerUnit; }

Animation* Animation::clone() const {
    Animation* copy = create();
    if (!copy) return nullptr;
    // Makes new AnimationFrame objects, so setDelayUnits on the copy leaves this animation alone;
    // the SpriteFrames are shared.
    for (AnimationFrame* frame : _frames) copy->addFrame(AnimationFrame::create(frame->getSpriteFrame(), frame->getDelayUnits()));
    copy->_delayPerUnit = _delayPerUnit;
    copy->_loops = _loops;
    copy->_restoreOriginalFrame = _restoreOriginalFrame;
    return copy;
}

// ---- Animate ----

Animate* Animate::create(Animation* animation) {
    return createWith(new (std::nothrow) Animate(), &Animate::initWithAnimation, animation);
}

bool Animate::initWithAnimation(Animation* animation) {
    if (!animation || animation->getFrames().empty()) {
        log("Animate: no animation, or an animation without frames");
        return false;
    }
    const float loopDuration = animation->getDuration();
    // The action spans all loops: 3 loops of 2 seconds make a duration of 6. Failing here comes
    // before the retain, so nothing has to be undone.
    if (!ActionInterval::initWithDuration(loopDuration * static_cast<float>(animation->getLoops())))
        return false;
    animation->retain();
    _animation = animation;
    const float totalUnits = animation->getTotalDelayUnits();
    float accumulated = 0;
    for (const AnimationFrame* frame : animation->getFrames()) {
        // Delays of 1, 2 and 1 units give 0, 0.25 and 0.75. If the total is zero, every frame
        // starts at 0 and the first update goes straight to the last one. update indexes this list
        // by frame number, so the animation must not gain frames afterwards.
        _splitTimes.push_back(totalUnits > 0 ? accumulated / totalUnits : 0);
        accumulated += frame->getDelayUnits();
    }
    return true;
}

Animate::~Animate() {
    safeRelease(_originalFrame);
    safeRelease(_animation);
}

Animate* Animate::clone() const { return create(_animation->clone()); }

Animate* Animate::reverse() const {
    Animation* reversed = Animation::create();
    if (!reversed) return nullptr;
    const auto& frames = _animation->getFrames();
    for (auto it = frames.rbegin(); it != frames.rend(); ++it)
        reversed->addFrame(AnimationFrame::create((*it)->getSpriteFrame(), (*it)->getDelayUnits()));
    reversed->setDelayPerUnit(_animation->getDelayPerUnit());
    reversed->setLoops(_animation->getLoops());
    reversed->setRestoreOriginalFrame(_animation->getRestoreOriginalFrame());
    return create(reversed);
}

void Animate::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // On any other kind of node the action still takes its time, but update and stop leave the
    // picture alone.
    _sprite = dynamic_cast<Sprite*>(target);
    if (!_sprite) log("Animate: the target is not a sprite; nothing is shown");
    // Taken afresh at each start, so every round of a repeat restores what the sprite showed when
    // that round began.
    safeRelease(_originalFrame);
    if (_sprite && _animation->getRestoreOriginalFrame()) {
        _originalFrame = _sprite->getSpriteFrame();
        if (_originalFrame) _originalFrame->retain();
    }
    _nextFrame = 0;
    _currentFrameIndex = -1;
    _executedLoops = 0;
    _reachedEnd = false;
}

void Animate::stop() {
    // Only an animation that played to its end gives the picture back; one stopped early (a forever
    // animation stopped by its owner) leaves the frame it was showing.
    if (_sprite && _originalFrame && _reachedEnd && _animation->getRestoreOriginalFrame())
        _sprite->setSpriteFrame(_originalFrame);
    safeRelease(_originalFrame);
    // Makes later updates do nothing until the next start.
    _sprite = nullptr;
    ActionInterval::stop();
}

void Animate::update(float t) {
    if (!_sprite) return;
    // Set again by each update, so only the last progress before stop() counts: an eased run that
    // passes 1 and falls back below it has not reached its end.
    _reachedEnd = t >= 1.0f;
    t = std::min(1.0f, std::max(0.0f, t));   // eased progress may leave 0..1
    const unsigned int loops = _animation->getLoops();
    // Progress 1 is left out because its remainder would be 0, which selects the first frame and
    // not the last. With 3 loops, t = 0.4 gives 1.2: loop 1, fraction 0.2.
    if (t < 1.0f && loops > 1) {
        // Which loop this is; the fraction within it.
        const float scaled = t * static_cast<float>(loops);
        const unsigned int loopNumber = static_cast<unsigned int>(scaled);
        if (loopNumber > _executedLoops) {
            _nextFrame = 0;
            _executedLoops = loopNumber;
        }
        t = std::fmod(scaled, 1.0f);
    }
    const auto& frames = _animation->getFrames();
    const int count = static_cast<int>(frames.size());
    // Goes forward from the last position, so a long step shows only the last frame it reaches:
    // with starts 0, 0.25 and 0.75, going from t = 0.1 to 0.8 skips frame 1. Progress that falls
    // back within a loop keeps the current frame.
    for (int i = _nextFrame; i < count; ++i) {
        if (_splitTimes[i] > t) break;
        _currentFrameIndex = i;
        _nextFrame = i + 1;
    }
    if (_currentFrameIndex >= 0) {
        SpriteFrame* frame = frames[_currentFrameIndex]->getSpriteFrame();
        if (!_sprite->isFrameDisplayed(frame)) _sprite->setSpriteFrame(frame);
    }
}

} // namespace eng
