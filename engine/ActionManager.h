#pragma once
// Runs the actions of every node, once per frame (stepped by the scheduler before the per-frame updates and
// timers). It retains each action until the action is done or removed, and retains a target while the
// target has actions. An action is stopped (Action::stop) when it finishes, in the frame in which it
// finishes, and when it is removed before that.
#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

#include "Ref.h"

namespace eng {

class Action;
class Node;

class ActionManager : public Ref {
public:
    ActionManager();
    ~ActionManager() override;

    // Starts the action on the target (calls startWithTarget). paused: the target's actions wait.
    void addAction(Action* action, Node* target, bool paused);
    void removeAllActions();
    void removeAllActionsFromTarget(Node* target);
    void removeAction(Action* action);
    void removeActionByTag(int tag, Node* target);       // the first one with the tag
    void removeAllActionsByTag(int tag, Node* target);
    Action* getActionByTag(int tag, const Node* target) const;
    size_t getNumberOfRunningActionsInTarget(const Node* target) const;
    size_t getNumberOfRunningActions() const;

    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    bool isTargetPaused(const Node* target) const;

    void update(float dt);

private:
    struct Element;
    std::shared_ptr<Element> find(const Node* target) const;
    void removeAt(const std::shared_ptr<Element>& element, size_t index);
    void dropIfEmpty(const std::shared_ptr<Element>& element);

    std::vector<std::shared_ptr<Element>> _elements;   // in the order targets got their first action
    std::unordered_map<const Node*, std::shared_ptr<Element>> _byTarget;
    bool _updating = false;
};

} // namespace eng
