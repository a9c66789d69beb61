#pragma once
// Intrusive reference counting. An object starts with one reference owned by whoever made it;
// autorelease() hands that reference to the current pool, which releases it when drained (once per frame).
#include <cstddef>
#include <vector>

namespace eng {

class Ref {
public:
    virtual ~Ref();
    void retain();
    void release();                 // deletes the object when the count reaches 0
    Ref* autorelease();             // the current pool releases it at its next drain
    unsigned int getReferenceCount() const { return _referenceCount; }

protected:
    Ref();
    // A copy is a new object: it starts with its own single reference, and assignment keeps the count.
    Ref(const Ref&) : _referenceCount(1) {}
    Ref& operator=(const Ref&) { return *this; }

private:
    unsigned int _referenceCount = 1;
};

// A stack of pools; the bottom one is drained by the frame loop after every frame.
class AutoreleasePool {
public:
    static AutoreleasePool& current();   // the innermost pool
    static void drainCurrent();          // what the frame loop calls once per frame
    void add(Ref* object);
    void drain();                        // releases every object added so far
    bool contains(const Ref* object) const;
    size_t size() const { return _objects.size(); }

    AutoreleasePool();                   // pushes itself as the innermost pool
    ~AutoreleasePool();                  // drains, then pops itself
    AutoreleasePool(const AutoreleasePool&) = delete;
    AutoreleasePool& operator=(const AutoreleasePool&) = delete;

private:
    std::vector<Ref*> _objects;
};

// The factory idiom shared by every class of the engine and the game:
//   static T* create(args) { return eng::createWith(new (std::nothrow) T(), &T::init, args...); }
// runs init(); on success the object is autoreleased and returned, on failure it is deleted and null returned.
template <typename T, typename Init, typename... Args>
T* createWith(T* object, Init init, Args&&... args) {
    if (object && (object->*init)(static_cast<Args&&>(args)...)) {
        object->autorelease();
        return object;
    }
    delete object;
    return nullptr;
}

// Releases a Ref that may be null and clears the pointer.
template <typename T>
inline void safeRelease(T*& p) {
    if (p) { p->release(); p = nullptr; }
}

} // namespace eng
