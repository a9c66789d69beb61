/*
 * Carries out the instant actions: each does its whole effect in update and ignores the progress
 * argument. create allocates without throwing, sets the fields and hands the object out
 * autoreleased, or returns null if memory ran out. clone and reverse go through a create as well,
 * so they too return fresh, autoreleased objects. The actions that may get the target removed hold
 * a reference to it while they run.
 */
#include "ActionInstant.h"

#include <new>

#include "Node.h"

namespace eng {

namespace {
template <typename T>
T* handOut(T* action) {
    if (action) action->autorelease();
    return action;
}
} // namespace

Show* Show::create() { return handOut(new (std::nothrow) Show()); }
void Show::update(float) {
    if (_target) _target->setVisible(true);
}
Show* Show::clone() const { return create(); }
ActionInstant* Show::reverse() const { return Hide::create(); }

Hide* Hide::create() { return handOut(new (std::nothrow) Hide()); }
void Hide::update(float) {
    if (_target) _target->setVisible(false);
}
Hide* Hide::clone() const { return create(); }
ActionInstant* Hide::reverse() const { return Show::create(); }

FlipX* FlipX::create(bool flipped) {
    auto* a = new (std::nothrow) FlipX();
    if (a) a->_flipped = flipped;
    return handOut(a);
}
void FlipX::update(float) {
    if (_target) _target->setFlippedX(_flipped);
}
FlipX* FlipX::clone() const { return create(_flipped); }
// Sets the opposite flag rather than the earlier state: on a node that was already flipped,
// FlipX(true) and then its reverse leave it unflipped.
FlipX* FlipX::reverse() const { return create(!_flipped); }

FlipY* FlipY::create(bool flipped) {
    auto* a = new (std::nothrow) FlipY();
    if (a) a->_flipped = flipped;
    return handOut(a);
}
void FlipY::update(float) {
    if (_target) _target->setFlippedY(_flipped);
}
FlipY* FlipY::clone() const { return create(_flipped); }
FlipY* FlipY::reverse() const { return create(!_flipped); }

RemoveSelf* RemoveSelf::create(bool cleanup) {
    auto* a = new (std::nothrow) RemoveSelf();
    if (a) a->_cleanup = cleanup;
    return handOut(a);
}
void RemoveSelf::update(float) {
    if (!_target) return;
    // Removal may drop the parent's reference and clear _target, so the node is held through a
    // local until the call is over.
    Node* target = _target;
    target->retain();
    target->removeFromParentAndCleanup(_cleanup);
    target->release();
}
RemoveSelf* RemoveSelf::clone() const { return create(_cleanup); }
// No parent is remembered to add the node back to, so the reverse removes it as well.
RemoveSelf* RemoveSelf::reverse() const { return create(_cleanup); }

CallFunc* CallFunc::create(const std::function<void()>& func) {
    auto* a = new (std::nothrow) CallFunc();
    if (a) a->_func = func;
    return handOut(a);
}
void CallFunc::update(float) {
    if (!_func) return;
    // The release after the call must reach the node retained here without touching this action,
    // which may be gone by then; hence the local.
    Node* target = _target;
    if (target) target->retain();
    std::function<void()> call = _func;   // the call may release this action
    call();
    if (target) target->release();
}
CallFunc* CallFunc::clone() const { return create(_func); }
CallFunc* CallFunc::reverse() const { return create(_func); }

CallFuncN* CallFuncN::create(const std::function<void(Node*)>& func) {
    auto* a = new (std::nothrow) CallFuncN();
    if (a) a->_func = func;
    return handOut(a);
}
void CallFuncN::update(float) {
    if (!_func) return;
    Node* target = _target;
    if (target) target->retain();
    std::function<void(Node*)> call = _func;
    call(target);
    if (target) target->release();
}
CallFuncN* CallFuncN::clone() const { return create(_func); }
CallFuncN* CallFuncN::reverse() const { return create(_func); }

} // namespace eng
