#pragma once
// Touches as a person's finger makes them, for tests and scripted runs. A finger lands only on the
// visible screen. A finger put on a node lands at the centre of the node's part that is on the screen,
// and only when a person could touch the node there: the node is on the running screen and shown,
// nothing opaque drawn above it hides that point, and the touch is taken by the node's own listener,
// one of its ancestors' or one of its descendants' (for a menu: with the item under the finger being
// the node, inside it or around it). Otherwise the touch is refused and the reason names the node and
// what stands in the way, e.g.
//   MenuItemSprite -1/1/29/2 "button5.png" at (160,30): hidden under Sprite -1/7 "menuuebg.png"
// Texts and additive effects drawn above a node do not hide it (a caption lies on its button).
#include <string>

#include "Geometry.h"

namespace eng {

class DrawProbe;
class EventListenerTouchOneByOne;
class Node;

namespace finger {

// The visible part of the design area, in design points.
Rect screenArea();
bool onScreen(const Vec2& point);
// "" when the point is on the screen, else why not ("the point (400,20) lies outside the screen ...").
std::string checkPoint(const Vec2& point);

// A node for messages: its type, its tag path from the running scene ("-1" a first untagged child,
// "[3]" the fourth child where neither fits) and what it shows (a text or a picture name).
std::string describe(const Node* node);
std::string pointText(const Vec2& point);
std::string rectText(const Rect& rect);

// The area the node's ancestors clip it to (scroll views, clipping nodes); false when none clips it.
bool clipAreaOf(const Node* node, Rect& area);
// The node's box in world (design) points: the bounding box of its content rectangle (a point at its
// origin for a node without a size).
Rect worldBox(const Node* node);
// The part of the node's box a person sees: within the screen and the node's clip area. False when
// nothing of it is there.
bool shownPart(const Node* node, Rect& part);

// True when the node and every ancestor are visible.
bool shownWithAncestors(const Node* node);
// True when `a` is `b`, an ancestor of it or inside it.
bool related(const Node* a, const Node* b);

// Texts and particle effects hide nothing under them (a caption lies on its button).
bool hidesNothing(const Node* node);
// The node drawn above `node` whose picture is opaque (at least half) at the point in the probe's
// capture; null when the node itself, or something drawn under it, is the top-most picture there.
const Node* hiddenUnder(const DrawProbe& probe, const Node* node, const Vec2& point);
// Whether the listener taking a touch at the point is the node's (see above). For a menu the item
// it selects (or would select at the point) decides.
bool takesTouchFor(const EventListenerTouchOneByOne* listener, const Node* node, const Vec2& point);

// Puts finger `id` down on the node, at the centre of its shown part (stored in `at`), after the
// checks above. False with the reason, and no finger left down, when a check fails.
bool putDown(const Node* node, int id, Vec2& at, std::string& why);
// putDown, then lifted at the same point.
bool tap(const Node* node, int id, std::string& why);

} // namespace finger
} // namespace eng
