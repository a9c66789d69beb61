/*
 * Keeps one process-wide map from screen id to factory and builds screens from it on request.
 * create() does the lookup and logs a failure; createScene(), and replaceWithFade() through it, go
 * by way of createAs(), which adds the type check.
 */
#include "kit/Screens.h"

#include <map>
#include <utility>

#include "Log.h"
#include "Node.h"
#include "Director.h"
#include "Scene.h"
#include "Transition.h"

namespace {

std::map<int, Screens::Factory>& table() {
    static std::map<int, Screens::Factory> factories;
    return factories;
}

} // namespace

void Screens::add(int id, Factory factory) { table()[id] = std::move(factory); }

bool Screens::has(int id) {
    // find() instead of operator[], so that asking never inserts an entry; an empty function
    // counts as unregistered.
    auto it = table().find(id);
    return it != table().end() && it->second;
}

eng::Node* Screens::create(int id) {
    auto it = table().find(id);
    if (it == table().end() || !it->second) {
        eng::log("Screens: no screen is registered for %d", id);
        return nullptr;
    }
    eng::Node* node = it->second();
    if (!node) eng::log("Screens: screen %d could not be built", id);
    return node;
}

eng::Scene* Screens::createScene(int id) { return createAs<eng::Scene>(id); }

void Screens::replaceWithFade(int id, float seconds) {
    eng::Scene* next = createScene(id);
    if (next) eng::Director::getInstance()->replaceScene(eng::TransitionFade::create(seconds, next));
}

void Screens::logWrongKind(int id) { eng::log("Screens: screen %d is not of the kind asked for", id); }
