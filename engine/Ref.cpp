#include "Ref.h"

#include <algorithm>
#include <cassert>

namespace eng {

// The bottom pool, made on first use and never destroyed (the frame loop drains it); kept in a
// global so that it stays reachable to the end.
AutoreleasePool* g_bottomPool = nullptr;

namespace {
std::vector<AutoreleasePool*>& poolStack() {
    static std::vector<AutoreleasePool*> stack;
    return stack;
}
} // namespace

Ref::Ref() = default;
Ref::~Ref() = default;

void Ref::retain() { ++_referenceCount; }

void Ref::release() {
    assert(_referenceCount > 0);
    if (--_referenceCount == 0) delete this;
}

Ref* Ref::autorelease() {
    AutoreleasePool::current().add(this);
    return this;
}

AutoreleasePool& AutoreleasePool::current() {
    auto& stack = poolStack();
    if (stack.empty() && !g_bottomPool) {
        // The process-wide bottom pool lives as long as the program.
        g_bottomPool = new AutoreleasePool();
    }
    return *stack.back();
}

void AutoreleasePool::drainCurrent() { current().drain(); }

AutoreleasePool::AutoreleasePool() { poolStack().push_back(this); }

AutoreleasePool::~AutoreleasePool() {
    drain();
    auto& stack = poolStack();
    auto it = std::find(stack.begin(), stack.end(), this);
    if (it != stack.end()) stack.erase(it);
}

void AutoreleasePool::add(Ref* object) { _objects.push_back(object); }

bool AutoreleasePool::contains(const Ref* object) const {
    return std::find(_objects.begin(), _objects.end(), object) != _objects.end();
}

void AutoreleasePool::drain() {
    // Releasing may destroy objects whose destructors autorelease others: keep draining until empty.
    while (!_objects.empty()) {
        std::vector<Ref*> batch;
        batch.swap(_objects);
        for (Ref* object : batch) object->release();
    }
}

} // namespace eng
