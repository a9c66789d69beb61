#pragma once
// The scene-graph node: a reference-counted element with children, a transform, colour and opacity,
// actions, schedules and touch/key listeners bound to it.
//
// Children
//   A parent retains its children. They are kept in draw order: by local z-order, then by the order in which
//   they were added (a reorder counts as a new arrival). getChildren() and getChildByTag() see that order.
//   addChild(child) keeps the child's own local z-order and tag; addChild(child, z) replaces its z-order.
//   Children with z < 0 are drawn before their parent, the others after it.
// Geometry
//   Position is the anchor point's place in the parent; ignoreAnchorPointForPosition(true) makes it the
//   bottom-left corner's place instead (layers and scenes do so by default). Rotation is in degrees,
//   clockwise. getBoundingBox() is the content rectangle mapped into the parent's space.
// Colour
//   Opacity (0..255) and colour tint are the node's own; they reach the children only when the cascade
//   flag is set (off by default). getDisplayedOpacity()/getDisplayedColor() are what drawing uses.
// Running
//   A node runs while it is part of the running scene (onEnter .. onExit). Actions, schedules and listeners
//   of a node that is not running, or that is paused, wait; onEnter resumes them, onExit pauses them.
//   Removal with cleanup stops the actions, schedules and listeners of the whole removed subtree.
//   A node is kept alive while one of its own actions, schedules or listener callbacks runs, so it may
//   remove itself from inside them.
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Geometry.h"
#include "Ref.h"

namespace eng {

class Action;
class ActionManager;
class EventDispatcher;
class Renderer;
class Scheduler;
class Touch;

class Node : public Ref {
public:
    static constexpr int INVALID_TAG = -1;

    Node();
    static Node* create();
    virtual bool init();
    ~Node() override;

    // ---- children -------------------------------------------------------------------------------------
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int localZOrder);
    virtual void addChild(Node* child, int localZOrder, int tag);
    virtual void addChild(Node* child, int localZOrder, const std::string& name);

    Node* getChildByTag(int tag) const;          // first match in child order, or null
    Node* getChildByName(const std::string& name) const;
    template <typename T>
    T* getChildByTag(int tag) const { return dynamic_cast<T*>(getChildByTag(tag)); }
    const std::vector<Node*>& getChildren() const { return _children; }
    size_t getChildrenCount() const { return _children.size(); }
    Node* getParent() const { return _parent; }

    // cleanup = true stops the actions, schedules and listeners of the removed subtree.
    void removeFromParent();
    virtual void removeFromParentAndCleanup(bool cleanup);
    virtual void removeChild(Node* child, bool cleanup = true);
    virtual void removeChildByTag(int tag, bool cleanup = true);   // the first child with the tag
    virtual void removeChildByName(const std::string& name, bool cleanup = true);
    void removeAllChildren();
    virtual void removeAllChildrenWithCleanup(bool cleanup);

    virtual void reorderChild(Node* child, int localZOrder);
    virtual void setLocalZOrder(int localZOrder);   // reorders within the parent
    int getLocalZOrder() const { return _localZOrder; }
    uint64_t getOrderOfArrival() const { return _orderOfArrival; }

    virtual void setTag(int tag) { _tag = tag; }
    int getTag() const { return _tag; }
    virtual void setName(const std::string& name) { _name = name; }
    const std::string& getName() const { return _name; }

    // ---- geometry ---------------------------------------------------------------------------------------
    virtual void setPosition(const Vec2& position);
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    const Vec2& getPosition() const { return _position; }
    void getPosition(float* x, float* y) const;
    void setPositionX(float x) { setPosition(Vec2(x, _position.y)); }
    void setPositionY(float y) { setPosition(Vec2(_position.x, y)); }
    float getPositionX() const { return _position.x; }
    float getPositionY() const { return _position.y; }

    virtual void setAnchorPoint(const Vec2& anchor);
    const Vec2& getAnchorPoint() const { return _anchorPoint; }
    Vec2 getAnchorPointInPoints() const;
    virtual void setContentSize(const Size& size);
    const Size& getContentSize() const { return _contentSize; }
    virtual void setIgnoreAnchorPointForPosition(bool ignore);
    void ignoreAnchorPointForPosition(bool ignore) { setIgnoreAnchorPointForPosition(ignore); }
    bool isIgnoreAnchorPointForPosition() const { return _ignoreAnchorPointForPosition; }

    virtual void setScale(float scale);
    virtual void setScale(float scaleX, float scaleY);
    virtual void setScaleX(float scaleX);
    virtual void setScaleY(float scaleY);
    float getScale() const { return _scaleX; }   // meaningful when both axes agree
    float getScaleX() const { return _scaleX; }
    float getScaleY() const { return _scaleY; }

    virtual void setRotation(float degreesClockwise);
    float getRotation() const { return _rotation; }

    // Mirroring of the node's picture. Only pictures (sprites) change what they draw; the flag is kept here
    // so that the flip actions work on any node.
    virtual void setFlippedX(bool flipped) { _flippedX = flipped; }
    virtual void setFlippedY(bool flipped) { _flippedY = flipped; }
    bool isFlippedX() const { return _flippedX; }
    bool isFlippedY() const { return _flippedY; }

    virtual void setVisible(bool visible) { _visible = visible; }
    bool isVisible() const { return _visible; }

    // ---- transforms -------------------------------------------------------------------------------------
    AffineTransform getNodeToParentTransform() const;
    AffineTransform getParentToNodeTransform() const;
    AffineTransform getNodeToWorldTransform() const;   // up to the root of the tree this node is in
    AffineTransform getWorldToNodeTransform() const;
    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    // The same, measured from the anchor point instead of the bottom-left corner.
    Vec2 convertToNodeSpaceAR(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpaceAR(const Vec2& nodePoint) const;
    Vec2 convertTouchToNodeSpace(const Touch* touch) const;
    Rect getBoundingBox() const;   // in the parent's space

    // ---- colour and opacity -----------------------------------------------------------------------------
    virtual void setOpacity(uint8_t opacity);
    uint8_t getOpacity() const { return _realOpacity; }
    uint8_t getDisplayedOpacity() const { return _displayedOpacity; }
    virtual void setColor(const Color3B& color);
    const Color3B& getColor() const { return _realColor; }
    const Color3B& getDisplayedColor() const { return _displayedColor; }
    virtual void setCascadeOpacityEnabled(bool enabled);
    bool isCascadeOpacityEnabled() const { return _cascadeOpacityEnabled; }
    virtual void setCascadeColorEnabled(bool enabled);
    bool isCascadeColorEnabled() const { return _cascadeColorEnabled; }
    // Called with the parent's displayed values; overrides must call the base.
    virtual void updateDisplayedOpacity(uint8_t parentOpacity);
    virtual void updateDisplayedColor(const Color3B& parentColor);

    // ---- life cycle -------------------------------------------------------------------------------------
    // Overrides must call the base.
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExitTransitionDidStart();
    virtual void onExit();
    // Stops actions, schedules and listeners of this node and its subtree.
    virtual void cleanup();
    bool isRunning() const { return _running; }

    // Pauses / resumes this node's actions, schedules and listeners (not the children's).
    virtual void pause();
    virtual void resume();
    bool isPaused() const { return _paused; }

    // ---- drawing ----------------------------------------------------------------------------------------
    // visit(): skips invisible subtrees; draws children with z < 0, then the node, then the others.
    virtual void visit(Renderer& renderer, const AffineTransform& parentToWorld);
    // Draws the node itself; `nodeToWorld` maps its content space to window design points.
    virtual void draw(Renderer& renderer, const AffineTransform& nodeToWorld);
    // Visits the subtree in draw order (invisible nodes included), calling fn for each node.
    void walkInDrawOrder(const std::function<void(Node*)>& fn);

    // ---- actions ----------------------------------------------------------------------------------------
    Action* runAction(Action* action);   // returns the action; null when action is null
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);       // the first action with the tag
    void stopAllActionsByTag(int tag);
    Action* getActionByTag(int tag) const;
    size_t getNumberOfRunningActions() const;

    // ---- schedules --------------------------------------------------------------------------------------
    // Keyed callbacks; the key is per node. See Scheduler.h for the timing rules.
    using ScheduleCallback = std::function<void(float)>;
    void schedule(const ScheduleCallback& callback, const std::string& key);   // every frame
    void schedule(const ScheduleCallback& callback, float interval, const std::string& key);
    void schedule(const ScheduleCallback& callback, float interval, unsigned int repeat, float delay,
                  const std::string& key);
    void scheduleOnce(const ScheduleCallback& callback, float delay, const std::string& key);
    void unschedule(const std::string& key);
    bool isScheduled(const std::string& key) const;
    void unscheduleAllCallbacks();   // keyed callbacks and the per-frame update

    // Member functions as callbacks, keyed by the member: schedule(&MyLayer::tick, 0.5f).
    template <typename T>
    void schedule(void (T::*method)(float), float interval = 0.0f) {
        schedule(bindMethod(method), interval, methodKey(method));
    }
    template <typename T>
    void schedule(void (T::*method)(float), float interval, unsigned int repeat, float delay) {
        schedule(bindMethod(method), interval, repeat, delay, methodKey(method));
    }
    template <typename T>
    void scheduleOnce(void (T::*method)(float), float delay) {
        scheduleOnce(bindMethod(method), delay, methodKey(method));
    }
    template <typename T>
    void unschedule(void (T::*method)(float)) { unschedule(methodKey(method)); }
    template <typename T>
    bool isScheduled(void (T::*method)(float)) const { return isScheduled(methodKey(method)); }

    // The per-frame update() (priority 0; lower priorities run first).
    void scheduleUpdate();
    void scheduleUpdateWithPriority(int priority);
    void unscheduleUpdate();
    virtual void update(float delta);

    // ---- user data --------------------------------------------------------------------------------------
    void setUserData(void* data) { _userData = data; }
    void* getUserData() const { return _userData; }
    void setUserObject(Ref* object);   // retained
    Ref* getUserObject() const { return _userObject; }

    // ---- engine services --------------------------------------------------------------------------------
    Scheduler* getScheduler() const;
    ActionManager* getActionManager() const;
    EventDispatcher* getEventDispatcher() const;

    // A short type name for dumps ("Node", "Sprite", ...).
    virtual std::string getDescription() const { return "Node"; }

protected:
    // Parent-side part of addChild, shared by every overload.
    void addChildHelper(Node* child, int localZOrder, int tag, const std::string& name, bool setTag);
    void insertChildSorted(Node* child);
    void detachChild(Node* child, bool cleanup);

    template <typename T>
    ScheduleCallback bindMethod(void (T::*method)(float)) {
        T* self = static_cast<T*>(this);
        return [self, method](float dt) { (self->*method)(dt); };
    }
    template <typename M>
    static std::string methodKey(M method) {
        unsigned char bytes[sizeof(M)];
        std::memcpy(bytes, &method, sizeof(M));
        static const char* hex = "0123456789abcdef";
        std::string key = "method:";
        for (unsigned char byte : bytes) { key += hex[byte >> 4]; key += hex[byte & 15]; }
        return key;
    }

    Node* _parent = nullptr;
    std::vector<Node*> _children;
    int _localZOrder = 0;
    uint64_t _orderOfArrival = 0;
    int _tag = INVALID_TAG;
    std::string _name;

    Vec2 _position;
    Vec2 _anchorPoint;
    Size _contentSize;
    bool _ignoreAnchorPointForPosition = false;
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
    float _rotation = 0.0f;
    bool _flippedX = false;
    bool _flippedY = false;
    bool _visible = true;

    uint8_t _realOpacity = 255;
    uint8_t _displayedOpacity = 255;
    Color3B _realColor = Color3B::WHITE;
    Color3B _displayedColor = Color3B::WHITE;
    bool _cascadeOpacityEnabled = false;
    bool _cascadeColorEnabled = false;

    bool _running = false;
    bool _paused = true;
    bool _transitionFinished = false;

    void* _userData = nullptr;
    Ref* _userObject = nullptr;
};

} // namespace eng
