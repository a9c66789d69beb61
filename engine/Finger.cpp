/*
 * Simulates finger touches on nodes and puts into words why one is refused. The main path runs
 * from tap to putDown, which checks that the node is on the running scene, visible and partly
 * inside the screen and clip areas, aims at the middle of that part, looks for covering pictures
 * through a DrawProbe, then sends the touch to the event dispatcher and examines who claimed it.
 * The geometry and description helpers feed both the checks and the messages. Nothing is stored
 * here between calls, but a successful putDown leaves the finger down, so the caller has to end or
 * cancel that touch id.
 */
#include "Finger.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>
#include <vector>

#include "ClippingNode.h"
#include "Director.h"
#include "DrawProbe.h"
#include "EditBox.h"
#include "EventDispatcher.h"
#include "Label.h"
#include "Menu.h"
#include "MenuItem.h"
#include "ParticleSystem.h"
#include "Scale9Sprite.h"
#include "Scene.h"
#include "SceneDump.h"
#include "ScrollView.h"
#include "Sprite.h"

namespace eng {
namespace finger {

namespace {

// A text cut to a readable length, on one line.
std::string shortText(const std::string& text) {
    std::string out;
    // Decoding first makes the limit count code points, so a multi-byte character is not cut in
    // half.
    const std::vector<char32_t> cps = decodeUtf8(text);
    const size_t limit = 24;
    for (size_t i = 0; i < cps.size() && i < limit; ++i) out += cps[i] == U'\n' ? std::string("\\n") : encodeUtf8(cps[i]);
    if (cps.size() > limit) out += "...";
    return out;
}

std::string pictureOf(const Node* node) {
    if (auto* sprite = dynamic_cast<const Sprite*>(node)) return sprite->getResourceName();
    if (auto* nine = dynamic_cast<const Scale9Sprite*>(node)) return nine->getResourceName();
    // A sprite item has no picture name of its own, so the name comes from the image it shows at
    // the moment.
    if (auto* item = dynamic_cast<const MenuItemSprite*>(node)) return pictureOf(item->getShownImage());
    return "";
}

// The tag wins when there is one. Otherwise "-1" is used if a lookup by the invalid tag finds this
// very node, and the child index if the lookup finds a sibling, so "[3]" means children[3].
std::string tagStep(const Node* node) {
    const Node* parent = node->getParent();
    if (node->getTag() != Node::INVALID_TAG) return std::to_string(node->getTag());
    if (parent && parent->getChildByTag(Node::INVALID_TAG) == node) return "-1";
    if (!parent) return "?";
    const auto& children = parent->getChildren();
    const size_t index = static_cast<size_t>(std::find(children.begin(), children.end(), node) - children.begin());
    return "[" + std::to_string(index) + "]";
}

// Draw-order positions of every node of the running scene (invisible ones included).
std::unordered_map<const Node*, size_t> drawOrder() {
    std::unordered_map<const Node*, size_t> order;
    if (Scene* scene = Director::getInstance()->getRunningScene())
        scene->walkInDrawOrder([&order](Node* n) { order.emplace(n, order.size()); });
    return order;
}

// The last draw-order position inside the node's subtree.
size_t lastInSubtree(const Node* node, const std::unordered_map<const Node*, size_t>& order) {
    // Positions come from the caller's map rather than from this walk, so they compare directly
    // with those of nodes elsewhere in the scene. A subtree outside the running scene matches
    // nothing and yields 0.
    size_t last = 0;
    const_cast<Node*>(node)->walkInDrawOrder([&](Node* n) {
        auto it = order.find(n);
        if (it != order.end()) last = std::max(last, it->second);
    });
    return last;
}

} // namespace

bool hidesNothing(const Node* node) {
    return dynamic_cast<const Label*>(node) || dynamic_cast<const ParticleSystem*>(node);
}

Rect screenArea() {
    Director* director = Director::getInstance();
    const Vec2 origin = director->getVisibleOrigin();
    const Size size = director->getVisibleSize();
    return Rect(origin.x, origin.y, size.width, size.height);
}

bool onScreen(const Vec2& point) { return screenArea().containsPoint(point); }

std::string pointText(const Vec2& p) { return "(" + pointNumber(p.x) + "," + pointNumber(p.y) + ")"; }

std::string rectText(const Rect& r) {
    return "(" + pointNumber(r.getMinX()) + "," + pointNumber(r.getMinY()) + ")-(" + pointNumber(r.getMaxX()) + "," +
           pointNumber(r.getMaxY()) + ")";
}

std::string checkPoint(const Vec2& point) {
    if (onScreen(point)) return "";
    return "the point " + pointText(point) + " lies outside the screen " + rectText(screenArea());
}

std::string describe(const Node* node) {
    if (!node) return "(no node)";
    std::string path;
    const Node* scene = Director::getInstance()->getRunningScene();
    const Node* n = node;
    // Steps are put in front while climbing, so the path reads from the scene down. The loop stops
    // at the running scene or at a node without a parent, and where it stopped decides the wording
    // below.
    for (; n && n != scene && n->getParent(); n = n->getParent()) path = tagStep(n) + (path.empty() ? "" : "/" + path);
    std::string out = node->getDescription();
    if (node == scene) out += " (the screen)";
    else if (n == scene) out += " " + path;
    else out += " " + path + " (not on the running screen)";
    if (auto* label = dynamic_cast<const Label*>(node)) out += " \"" + shortText(label->getString()) + "\"";
    else if (auto* box = dynamic_cast<const EditBox*>(node)) out += " \"" + shortText(box->getText()) + "\"";
    else if (!pictureOf(node).empty()) out += " \"" + pictureOf(node) + "\"";
    return out;
}

// Climbs from the parent upwards, so the node's own clipping does not count. Each clipping
// ancestor narrows the area by intersection; the area is left untouched when the result is false.
bool clipAreaOf(const Node* node, Rect& area) {
    bool clipped = false;
    for (const Node* n = node ? node->getParent() : nullptr; n; n = n->getParent()) {
        Rect clip;
        if (auto* clipping = dynamic_cast<const ClippingNode*>(n)) {
            const Node* stencil = clipping->getStencil();
            if (!stencil) continue;
            const Size& s = stencil->getContentSize();
            // The stencil's size is in its own space: its transform leads to the clipping node's
            // space, and that node's transform leads on to the world.
            clip = stencil->getNodeToParentTransform()
                       .concat(clipping->getNodeToWorldTransform())
                       .applyToRect(Rect(0, 0, s.width, s.height));
        } else if (auto* rectangle = dynamic_cast<const ClippingRectangleNode*>(n)) {
            if (!rectangle->isClippingEnabled()) continue;
            clip = rectangle->getNodeToWorldTransform().applyToRect(rectangle->getClippingRegion());
        } else if (auto* scroll = dynamic_cast<const ScrollView*>(n)) {
            clip = scroll->getViewRect();
        } else {
            continue;
        }
        if (!clipped) {
            area = clip;
            clipped = true;
        } else if (!intersectRects(area, clip, area)) {
            // Clips that do not meet leave an area without size, which makes shownPart refuse a
            // node that has a size.
            area = Rect(clip.origin.x, clip.origin.y, 0, 0);
        }
    }
    return clipped;
}

Rect worldBox(const Node* node) {
    const Size& size = node->getContentSize();
    if (size.width <= 0 || size.height <= 0) {
        const Vec2 at = node->convertToWorldSpace(Vec2(0, 0));
        return Rect(at.x, at.y, 0, 0);
    }
    return node->getNodeToWorldTransform().applyToRect(Rect(0, 0, size.width, size.height));
}

bool shownPart(const Node* node, Rect& part) {
    if (!node) return false;
    const Rect box = worldBox(node);
    // A node without a size is a mere point, so an empty intersection must not count against it.
    const bool flat = box.size.width <= 0 || box.size.height <= 0;
    Rect shown;
    if (!intersectRects(box, screenArea(), shown)) return false;
    Rect clip;
    if (clipAreaOf(node, clip) && !intersectRects(shown, clip, shown)) return false;
    // A box that only touches the screen's (or the clip's) edge shows nothing.
    if (!flat && (shown.size.width <= 0 || shown.size.height <= 0)) return false;
    // Written only on success; callers must not read it after a false result.
    part = shown;
    return true;
}

bool shownWithAncestors(const Node* node) {
    for (const Node* n = node; n; n = n->getParent())
        if (!n->isVisible()) return false;
    return node != nullptr;
}

bool related(const Node* a, const Node* b) {
    if (!a || !b) return false;
    for (const Node* n = a; n; n = n->getParent())
        if (n == b) return true;
    for (const Node* n = b; n; n = n->getParent())
        if (n == a) return true;
    return false;
}

const Node* hiddenUnder(const DrawProbe& probe, const Node* node, const Vec2& point) {
    // The order is rebuilt on every call, because the scene may have changed since the last one.
    const auto order = drawOrder();
    const size_t last = lastInSubtree(node, order);
    const auto& quads = probe.getQuads();
    // Goes from the last drawn quad back to the first, and the first opaque one at the point
    // settles the answer. Quads without a node, texts, particles and pictures under half opacity
    // are passed over.
    for (auto it = quads.rbegin(); it != quads.rend(); ++it) {
        if (!it->node || hidesNothing(it->node) || DrawProbe::opacityAt(*it, point) < 0.5f) continue;
        for (const Node* n = it->node; n; n = n->getParent())
            if (n == node) return nullptr;   // the node's own picture is on top there
        auto found = order.find(it->node);
        // With the node's subtree ending at position 8, a picture at position 12 covers it and one
        // at 3 does not. A picture whose node is not in the running scene's order counts as a
        // cover too.
        if (found == order.end() || found->second > last) return it->node;   // drawn after the node
        return nullptr;   // drawn under it
    }
    return nullptr;
}

bool takesTouchFor(const EventListenerTouchOneByOne* listener, const Node* node, const Vec2& point) {
    const Node* owner = listener ? listener->getAssociatedNode() : nullptr;
    if (!owner) return false;   // a fixed-priority listener belongs to no node
    if (auto* menu = dynamic_cast<const Menu*>(owner)) {
        // One listener serves the whole menu, so being related to the menu is not enough: a touch
        // that selects a neighbouring item must not pass as a touch on this node.
        const MenuItem* item = menu->getSelectedItem();
        if (!item) item = menu->itemAt(point);
        return item ? related(item, node) : related(menu, node);
    }
    return related(owner, node);
}

bool putDown(const Node* node, int id, Vec2& at, std::string& why) {
    why.clear();
    Director* director = Director::getInstance();
    const Node* scene = director->getRunningScene();
    if (!node) {
        why = "no node to touch";
        return false;
    }
    // Visibility and place are checked before the dispatcher is involved, so the refusals up to
    // the touch itself have no side effects on the scene's listeners.
    const Node* root = node;
    while (root->getParent()) root = root->getParent();
    if (!scene || root != scene || !node->isRunning()) {
        why = describe(node) + ": not on the running screen";
        return false;
    }
    for (const Node* n = node; n; n = n->getParent()) {
        if (!n->isVisible()) {
            why = describe(node) + ": not shown (" + (n == node ? std::string("it is") : describe(n) + " is") + " invisible)";
            return false;
        }
    }
    Rect part;
    if (!shownPart(node, part)) {
        Rect clip;
        // Only picks the message: if the box meets the screen but no part is shown, the ancestors'
        // clip area is to blame.
        if (clipAreaOf(node, clip) && screenArea().intersectsRect(worldBox(node)))
            why = describe(node) + ": its box " + rectText(worldBox(node)) + " lies outside the area it is clipped to " +
                  rectText(clip);
        else
            why = describe(node) + ": its box " + rectText(worldBox(node)) + " lies outside the screen " +
                  rectText(screenArea());
        return false;
    }
    // For a box from x 300 to 400 on a screen ending at x 320, the shown part is 300 to 320 and
    // the finger lands at x 310, not at the box's centre of 350.
    at = Vec2(part.getMidX(), part.getMidY());
    EventDispatcher* events = director->getEventDispatcher();
    // During a transition the cover test is skipped and the claimers alone decide.
    if (!director->isInTransition()) {
        DrawProbe probe;
        probe.capture();
        if (const Node* cover = hiddenUnder(probe, node, at)) {
            why = describe(node) + " at " + pointText(at) + ": hidden under " + describe(cover);
            return false;
        }
    }
    // From here on the finger is down, so a refusal has to cancel it before returning.
    events->touchBegan(id, at);
    const auto claimers = events->getTouchClaimers(id);
    if (claimers.empty()) return true;   // nobody takes it there: a touch on a picture that does nothing
    for (const EventListenerTouchOneByOne* claimer : claimers)
        if (takesTouchFor(claimer, node, at)) return true;
    // The first claimer names the culprit. It is read before the cancel, while the touch is still
    // in progress.
    const Node* taker = claimers.front()->getAssociatedNode();
    if (auto* menu = dynamic_cast<const Menu*>(taker))
        if (menu->getSelectedItem()) taker = menu->getSelectedItem();   // the item under the finger
    why = describe(node) + " at " + pointText(at) + ": the touch was taken by " +
          (taker ? describe(taker) : std::string("a listener of no node"));
    events->touchCancelled(id, at);
    return false;
}

bool tap(const Node* node, int id, std::string& why) {
    Vec2 at;
    if (!putDown(node, id, at, why)) return false;
    // Ends at the point putDown chose, even if the touch has moved the node meanwhile.
    Director::getInstance()->getEventDispatcher()->touchEnded(id, at);
    return true;
}

} // namespace finger
} // namespace eng
