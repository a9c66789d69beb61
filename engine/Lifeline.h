#pragma once
// A weak-owner token. An object that hands out callbacks which may fire after it is gone (a screen waiting
// for an HTTP reply, for example) keeps a Lifeline as a member. Handles taken from it expire the moment the
// Lifeline is destroyed, so whoever holds a handle can tell, before calling back, that its owner has gone.
//
// Handles are cheap to copy. A default-constructed handle is tied to nothing and never expires.
// Handles may be checked from any thread; the owner is expected to be destroyed on the main thread.
#include <memory>

namespace eng {

class Lifeline;

class LifelineHandle {
public:
    LifelineHandle() = default;

    bool isTied() const { return _tied; }          // taken from a Lifeline
    bool expired() const;                          // tied, and that Lifeline has been destroyed
    bool alive() const { return !expired(); }      // untied handles count as alive

private:
    friend class Lifeline;
    explicit LifelineHandle(std::weak_ptr<const int> token) : _token(std::move(token)), _tied(true) {}

    std::weak_ptr<const int> _token;
    bool _tied = false;
};

class Lifeline {
public:
    Lifeline();
    ~Lifeline();
    // A copy would share (or outlive) the owner's token: each owner needs its own Lifeline.
    Lifeline(const Lifeline&) = delete;
    Lifeline& operator=(const Lifeline&) = delete;

    LifelineHandle handle() const;

private:
    std::shared_ptr<const int> _token;
};

} // namespace eng
