/*
 * Steps the running actions of all targets, grouped in one Element per target. _elements fixes the
 * stepping order and _byTarget serves lookups, so both must gain and lose an Element together.
 * Starting, stepping or stopping an action can call back into these methods; that is why actions
 * leave their list before they are stopped, and references are given up last. An Element that runs
 * out of actions is dropped together with its hold on the target.
 */
#include "ActionManager.h"

#include <algorithm>

#include "Action.h"
#include "Log.h"
#include "Node.h"

namespace eng {

// Held by shared_ptr so that a caller can go on using an Element that a nested call has dropped; a
// null target marks a dropped one.
struct ActionManager::Element {
    Node* target = nullptr;           // retained while the element exists
    std::vector<Action*> actions;     // retained
    bool paused = false;
};

ActionManager::ActionManager() = default;

ActionManager::~ActionManager() { removeAllActions(); }

std::shared_ptr<ActionManager::Element> ActionManager::find(const Node* target) const {
    auto it = _byTarget.find(target);
    return it == _byTarget.end() ? nullptr : it->second;
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (!action || !target) {
        log("ActionManager::addAction: null action or target");
        return;
    }
    auto element = find(target);
    if (!element) {
        element = std::make_shared<Element>();
        element->target = target;
        target->retain();
        _elements.push_back(element);
        _byTarget[target] = element;
    }
    // The flag belongs to the target, so the latest call also pauses or resumes the actions
    // already running there.
    element->paused = paused;
    if (std::find(element->actions.begin(), element->actions.end(), action) != element->actions.end()) {
        log("ActionManager::addAction: the action already runs on this node");
        return;
    }
    action->retain();
    element->actions.push_back(action);
    // Comes last, so a start that looks up or removes its own action finds it listed and retained.
    action->startWithTarget(target);
}

void ActionManager::removeAt(const std::shared_ptr<Element>& element, size_t index) {
    Action* action = element->actions[index];
    // Leaves the list before stop(), so a nested removal cannot find the action and stop it twice;
    // the release waits because it may destroy the action.
    element->actions.erase(element->actions.begin() + static_cast<std::ptrdiff_t>(index));
    action->stop();
    action->release();
}

void ActionManager::dropIfEmpty(const std::shared_ptr<Element>& element) {
    if (!element->actions.empty() || !element->target) return;
    Node* target = element->target;
    // Cleared first, so a nested or repeated call returns at the check above and does not release
    // the target twice.
    element->target = nullptr;
    _byTarget.erase(target);
    _elements.erase(std::remove(_elements.begin(), _elements.end(), element), _elements.end());
    target->release();   // may destroy the target
}

void ActionManager::removeAllActions() {
    // A copy, because dropIfEmpty erases from _elements during the loop.
    std::vector<std::shared_ptr<Element>> elements = _elements;
    for (auto& element : elements) {
        if (element->target) removeAllActionsFromTarget(element->target);
    }
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    auto element = find(target);
    if (!element) return;
    std::vector<Action*> actions;
    // The element's list is empty from here on, so an action added from within a stop() can land
    // in it and makes dropIfEmpty keep the element.
    actions.swap(element->actions);
    for (Action* action : actions) action->stop();
    dropIfEmpty(element);
    for (Action* action : actions) action->release();
}

void ActionManager::removeAction(Action* action) {
    if (!action) return;
    for (auto& element : std::vector<std::shared_ptr<Element>>(_elements)) {
        auto it = std::find(element->actions.begin(), element->actions.end(), action);
        if (it != element->actions.end()) {
            removeAt(element, static_cast<size_t>(it - element->actions.begin()));
            dropIfEmpty(element);
            return;
        }
    }
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    auto element = find(target);
    if (!element) return;
    for (size_t i = 0; i < element->actions.size(); ++i) {
        if (element->actions[i]->getTag() == tag) {
            removeAt(element, i);
            dropIfEmpty(element);
            return;
        }
    }
}

void ActionManager::removeAllActionsByTag(int tag, Node* target) {
    auto element = find(target);
    if (!element) return;
    std::vector<Action*> removed;
    // No increment after an erase, since the next action moves into slot i: with tags 7, 7, 3 and
    // tag 7, both erasures happen at i = 0.
    for (size_t i = 0; i < element->actions.size();) {
        if (element->actions[i]->getTag() == tag) {
            removed.push_back(element->actions[i]);
            element->actions.erase(element->actions.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    for (Action* action : removed) action->stop();
    dropIfEmpty(element);
    for (Action* action : removed) action->release();
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    auto element = find(target);
    if (!element) return nullptr;
    for (Action* action : element->actions)
        if (action->getTag() == tag) return action;
    return nullptr;
}

size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    auto element = find(target);
    return element ? element->actions.size() : 0;
}

size_t ActionManager::getNumberOfRunningActions() const {
    size_t n = 0;
    for (const auto& element : _elements) n += element->actions.size();
    return n;
}

void ActionManager::pauseTarget(Node* target) {
    if (auto element = find(target)) element->paused = true;
}

void ActionManager::resumeTarget(Node* target) {
    if (auto element = find(target)) element->paused = false;
}

bool ActionManager::isTargetPaused(const Node* target) const {
    auto element = find(target);
    return element && element->paused;
}

void ActionManager::update(float dt) {
    // A call from inside a step would advance the actions a second time in the same frame.
    if (_updating) return;
    _updating = true;
    // Only the actions present when the frame starts are stepped in it.
    struct Entry {
        std::shared_ptr<Element> element;
        Node* target;
        Action* action;
    };
    std::vector<Entry> entries;
    for (auto& element : _elements) {
        for (Action* action : element->actions) {
            // One hold per entry on both objects keeps the pointers valid until the end of the
            // frame, whatever the steps remove.
            action->retain();
            element->target->retain();
            entries.push_back({element, element->target, action});
        }
    }
    for (Entry& entry : entries) {
        auto& element = entry.element;
        auto& actions = element->actions;
        // Skips an action that an earlier step removed. If its element was dropped and the target
        // then got new actions, those live in a new Element, while this one's target stays null.
        bool stillThere = element->target == entry.target &&
                          std::find(actions.begin(), actions.end(), entry.action) != actions.end();
        if (stillThere && !element->paused) {
            entry.action->step(dt);
            if (entry.action->isDone()) {
                // The step may have removed it already (e.g. the node stopped its own actions).
                auto it = std::find(actions.begin(), actions.end(), entry.action);
                if (it != actions.end() && element->target == entry.target) {
                    removeAt(element, static_cast<size_t>(it - actions.begin()));   // stops it
                    dropIfEmpty(element);
                }
            }
        }
    }
    // Still under _updating, so an update() called from a destructor here does nothing.
    for (Entry& entry : entries) {
        entry.action->release();
        entry.target->release();
    }
    _updating = false;
}

} // namespace eng
