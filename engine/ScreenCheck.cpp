/*
 * Inspects the running screen and returns a line of text for each problem it finds. checkScreen
 * captures what is drawn in a DrawProbe, walks the scene once to gather the texts and buttons in
 * use, and passes them to the checks for places, overlaps, buttons and pictures, which append to
 * one list. What covers a text or picture is judged by the order of the probe's quads, and who
 * gets a touch by the order of the event dispatcher's offers; a button has to pass both. The
 * gathered lists and the probe hold plain node pointers, so the scene has to stay unchanged until
 * the checks are done.
 */
#include "ScreenCheck.h"

#include <algorithm>
#include <fstream>

#include "Director.h"
#include "DrawProbe.h"
#include "EditBox.h"
#include "EventDispatcher.h"
#include "FileUtils.h"
#include "Finger.h"
#include "Label.h"
#include "Menu.h"
#include "MenuItem.h"
#include "Scale9Sprite.h"
#include "Scene.h"
#include "Sprite.h"

namespace eng {

namespace {

using finger::describe;
using finger::pointText;
using finger::rectText;

// How far (in points) a text or a button may reach past the screen's edge, and how far two texts may
// touch, before it counts: rounding of positions, not a layout fault.
constexpr float kSlack = 1.0f;

// 0x3000 is the full-width space of East Asian text, which leaves no ink either.
bool blank(char32_t c) { return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r' || c == 0x3000; }

// The slack is granted on each side: on a screen from 0 to 320 a box from -1 to 321 passes, one
// starting at -1.5 does not.
bool inside(const Rect& r, const Rect& area) {
    return r.getMinX() >= area.getMinX() - kSlack && r.getMaxX() <= area.getMaxX() + kSlack &&
           r.getMinY() >= area.getMinY() - kSlack && r.getMaxY() <= area.getMaxY() + kSlack;
}

// Nine points spread over a rectangle.
std::vector<Vec2> samples(const Rect& r) {
    // The points are the middles of a three by three grid, so none lies on an edge. A 60 by 30
    // rectangle at the origin gives x 10, 30, 50 and y 5, 15, 25.
    std::vector<Vec2> points;
    for (float fy : {1.0f / 6, 0.5f, 5.0f / 6})
        for (float fx : {1.0f / 6, 0.5f, 5.0f / 6})
            points.emplace_back(r.getMinX() + r.size.width * fx, r.getMinY() + r.size.height * fy);
    return points;
}

// Whether an opaque picture drawn after quad `below` covers the point (texts and effects do not; nor
// the quads of `except`).
bool coveredAbove(const DrawProbe& probe, size_t below, const Vec2& point, const Node* except = nullptr) {
    const auto& quads = probe.getQuads();
    // Quads are stored in drawing order, so those after the given index lie over it.
    for (size_t i = below + 1; i < quads.size(); ++i) {
        const Node* node = quads[i].node;
        if (!node || node == except || finger::hidesNothing(node)) continue;
        // Quads are judged singly: two pictures of opacity 0.3 over each other do not count as a
        // cover.
        if (DrawProbe::opacityAt(quads[i], point) >= 0.5f) return true;
    }
    return false;
}

// Filled by shownText. An entry it accepts has at least one line, which checkTextPlaces relies on.
struct ShownText {
    const Label* label = nullptr;
    size_t quad = 0;            // its quad in the probe
    std::vector<Rect> lines;    // the inked part of each line, in world points, cut to its clip area
};

// Takes the description from its first quote mark on, so messages show the text without what
// stands before it; a description without one gives empty quotes.
std::string quoted(const Label* label) {
    std::string d = describe(label);
    const size_t q = d.find('"');
    return q == std::string::npos ? "\"\"" : d.substr(q);
}

// The lines of a label a person can see; false when none.
bool shownText(const Label* label, const DrawProbe& probe, ShownText& out) {
    if (!finger::shownWithAncestors(label) || label->getDisplayedOpacity() == 0) return false;
    const auto& quads = probe.getQuads();
    size_t quad = quads.size();
    // The loop runs to the end on purpose: if the label has several quads, the last one, drawn on
    // top, is kept. The list's size serves as the mark for not found.
    for (size_t i = 0; i < quads.size(); ++i)
        if (quads[i].node == label) quad = i;
    if (quad == quads.size()) return false;   // not drawn
    const TextLayout& layout = label->getTextLayout();
    const Font* font = label->getFont();
    // Without a font object the size stands in for the ascender, and nothing is counted below the
    // baseline.
    const float ascender = font ? font->getAscender() : label->getSystemFontSize();
    const float descender = font ? font->getDescender() : 0;
    // Sets the laid-out lines against the top of the content box: a box 50 high with a layout of
    // 30 starts them at 20, so a baseline of 10 lies at 30.
    const float boxBottom = label->getContentSize().height - layout.height;
    const AffineTransform toWorld = label->getNodeToWorldTransform();
    Rect clip;
    const bool clipped = finger::clipAreaOf(label, clip);
    out = ShownText();
    out.label = label;
    out.quad = quad;
    for (size_t n = 0; n < layout.lines.size(); ++n) {
        float left = 0, right = 0;
        bool inked = false;
        for (const LaidGlyph& g : layout.glyphs) {
            // Blanks are left out so that spaces at the ends of a line do not widen its box and
            // cause false overlaps.
            if (g.line != static_cast<int>(n) || blank(g.codePoint)) continue;
            // The first inked glyph sets both ends; starting from 0 would stretch a line that
            // begins further right. Glyphs at 10 and 30, each 8 wide, give 10 to 38.
            left = inked ? std::min(left, g.x) : g.x;
            right = inked ? std::max(right, g.x + g.advance) : g.x + g.advance;
            inked = true;
        }
        if (!inked || right <= left) continue;
        const float baseline = boxBottom + layout.lines[n].baseline;
        // The descender is expected to be negative: baseline 30, ascender 20 and descender -5 give
        // a box from 25 to 50, before the transform to world points.
        Rect line = toWorld.applyToRect(Rect(left, baseline + descender, right - left, ascender - descender));
        // The intersection is written back into line, so what is stored is the part within the
        // clip area.
        if (clipped && !intersectRects(line, clip, line)) continue;
        if (line.size.width <= 0 || line.size.height <= 0) continue;
        out.lines.push_back(line);
    }
    // One uncovered sample in one line is enough for the whole label to count as seen; its covered
    // lines stay in the list.
    for (const Rect& line : out.lines)
        for (const Vec2& p : samples(line))
            if (!coveredAbove(probe, quad, p)) return true;
    return false;   // no line, or every line under pictures drawn above it
}

void checkTextPlaces(const std::vector<ShownText>& texts, std::vector<std::string>& problems) {
    const Rect screen = finger::screenArea();
    for (const ShownText& t : texts) {
        bool out = false;
        // Reads the first line without a test, which holds because shownText turns down labels
        // that have none.
        Rect all = t.lines.front();
        for (const Rect& line : t.lines) {
            // A single line outside is enough. The union below serves the message, so each label
            // is reported once with its whole text area.
            out = out || !inside(line, screen);
            all = all.unionWithRect(line);
        }
        if (out)
            problems.push_back("label " + quoted(t.label) + " at " +
                               pointText(t.label->convertToWorldSpaceAR(Vec2(0, 0))) +
                               " lies outside the visible area: its text " + rectText(all) + ", the screen " +
                               rectText(screen));
    }
}

bool allowed(const ScreenCheckOptions& options, const Label* a, const Label* b) {
    for (const std::string& text : options.overlapAllowed) {
        // An empty string is found in every text and would allow all overlaps.
        if (text.empty()) continue;
        if (a->getString().find(text) != std::string::npos || b->getString().find(text) != std::string::npos) return true;
    }
    return false;
}

void checkOverlaps(const std::vector<ShownText>& texts, const DrawProbe& probe, const ScreenCheckOptions& options,
                   std::vector<std::string>& problems) {
    for (size_t i = 0; i < texts.size(); ++i) {
        for (size_t j = i + 1; j < texts.size(); ++j) {
            // The scene walk gives no promise about quads, so the pair is ordered by quad index;
            // the cover test below needs to know which text lies underneath.
            const ShownText& lower = texts[i].quad < texts[j].quad ? texts[i] : texts[j];
            const ShownText& upper = texts[i].quad < texts[j].quad ? texts[j] : texts[i];
            if (allowed(options, lower.label, upper.label)) continue;
            bool found = false;
            for (const Rect& a : lower.lines) {
                for (const Rect& b : upper.lines) {
                    Rect common;
                    // After the first report the remaining line pairs are skipped, so two labels
                    // give one problem. A shared strip of 0.8 by 20 points is ignored, since both
                    // sides must exceed the slack.
                    if (found || !intersectRects(a, b, common) || common.size.width <= kSlack ||
                        common.size.height <= kSlack)
                        continue;
                    // Where a picture of the upper text's layer covers the lower text, nothing overprints.
                    for (const Vec2& p : samples(common)) {
                        // Both texts have to be visible at the same sample. The upper label is
                        // excepted for the lower text, because it is the overlap being tested and
                        // not a cover.
                        if (!coveredAbove(probe, lower.quad, p, upper.label) && !coveredAbove(probe, upper.quad, p)) {
                            problems.push_back("texts " + quoted(lower.label) + " and " + quoted(upper.label) +
                                               " overlap at " + rectText(common));
                            found = true;
                            break;
                        }
                    }
                }
            }
        }
    }
}

// A listener that takes touches on the whole screen: one that says it claims at the screen's corners
// and middle, else (without a say) one whose node covers the screen.
bool coversScreen(const EventListenerTouchOneByOne* listener) {
    const Rect screen = finger::screenArea();
    if (listener->claimsAt) {
        // Half a point inwards, so that a claim test which leaves out the border itself still
        // accepts the corners.
        const float in = 0.5f;
        for (const Vec2& p : {Vec2(screen.getMinX() + in, screen.getMinY() + in), Vec2(screen.getMaxX() - in, screen.getMinY() + in),
                              Vec2(screen.getMinX() + in, screen.getMaxY() - in), Vec2(screen.getMaxX() - in, screen.getMaxY() - in),
                              Vec2(screen.getMidX(), screen.getMidY())})
            if (!listener->claimsAt(p)) return false;
        return true;
    }
    const Node* node = listener->getAssociatedNode();
    // With no node, or one without a size, there is no box that could limit the listener, so it is
    // taken to cover the screen.
    if (!node) return true;
    const Size& size = node->getContentSize();
    if (size.width <= 0 || size.height <= 0) return true;
    const Rect box = finger::worldBox(node);
    return box.getMinX() <= screen.getMinX() + kSlack && box.getMaxX() >= screen.getMaxX() - kSlack &&
           box.getMinY() <= screen.getMinY() + kSlack && box.getMaxY() >= screen.getMaxY() - kSlack;
}

// Whether a full-screen blocker (a swallowing listener that takes touches everywhere, not the button's
// own nor one around it) comes before the button's own listener: the button is then on a layer below
// the top-most one, whatever of the top layer lies over it.
bool behindABlocker(const std::vector<EventDispatcher::TouchOffer>& offers, const Node* button, const Node* owner) {
    for (const EventDispatcher::TouchOffer& offer : offers) {
        const Node* taker = offer.listener->getAssociatedNode();
        // Offers are read in order, so meeting the owner first means that no blocker comes before
        // it.
        if (taker == owner) return false;
        // All four conditions are needed: a listener that does not claim or swallow lets the touch
        // go on, a small one is an ordinary cover for checkButton to report, and a related one
        // belongs to the button's own surroundings.
        if (offer.claims && offer.listener->isSwallowTouches() && coversScreen(offer.listener) &&
            !finger::related(taker, button))
            return true;
    }
    return false;
}

// One enabled, unpaused single-touch listener is enough. Without one checkButton leaves the node
// alone, as it is not in use at the moment.
bool listensNow(const Node* owner) {
    for (const EventListener* l : Director::getInstance()->getEventDispatcher()->getListenersForTarget(owner))
        if (l->getType() == EventListener::Type::TOUCH_ONE_BY_ONE && l->isEnabled() && !l->isPaused()) return true;
    return false;
}

// The owner is the node whose listener takes the touch: the menu for a menu item, the box itself
// for an edit box. The tests go from place to touch to drawing and stop at the first that settles
// the matter, except that a button partly outside is reported and still tested further.
void checkButton(const Node* button, const Node* owner, const DrawProbe& probe, std::vector<std::string>& problems) {
    if (!listensNow(owner)) return;
    const Rect screen = finger::screenArea();
    const Rect box = finger::worldBox(button);
    Rect clip;
    const bool clipped = finger::clipAreaOf(button, clip);
    Rect part;
    if (!finger::shownPart(button, part)) {
        // A clipped button whose box is on the screen can be scrolled into view, so it is no
        // problem.
        if (clipped && box.intersectsRect(screen)) return;   // scrolled out of its view
        problems.push_back("button " + describe(button) + " lies outside the visible area: its box " + rectText(box) +
                           ", the screen " + rectText(screen));
        return;
    }
    // Clipped buttons are left out here, since being cut at the edge of a scrolling view is
    // normal.
    if (!clipped && !inside(box, screen))
        problems.push_back("button " + describe(button) + " lies partly outside the visible area: its box " +
                           rectText(box) + ", the screen " + rectText(screen));
    // The middle of the visible part is used, not of the box: a button from 300 to 340 on a screen
    // 320 wide is tested at 310.
    const Vec2 at(part.getMidX(), part.getMidY());
    const auto* menu = dynamic_cast<const Menu*>(owner);
    EventDispatcher* events = Director::getInstance()->getEventDispatcher();
    // Has to come before the loop below, which would otherwise report the buttons behind an open
    // full-screen layer as covered.
    if (behindABlocker(events->probeTouch(at, true), button, owner)) return;   // not the top-most layer
    bool reached = false;
    for (const EventDispatcher::TouchOffer& offer : events->probeTouch(at)) {
        if (!offer.claims) continue;
        const Node* taker = offer.listener->getAssociatedNode();
        if (taker == owner) {
            // A menu serves its items through one listener, so reaching the menu is not enough; it
            // is asked which item it would choose at this point.
            const MenuItem* item = menu ? menu->itemAt(at) : nullptr;
            if (menu && item != button) {
                problems.push_back("button " + describe(button) + " covered by button " + describe(item) +
                                   " (it takes the touch at " + pointText(at) + ")");
                return;
            }
            reached = true;
            break;
        }
        // A listener that claims without swallowing leaves the touch to those after it, so the
        // search goes on.
        if (!offer.listener->isSwallowTouches()) continue;
        // A listener before the button's own takes the touch and hides it from the rest.
        problems.push_back("button " + describe(button) + " covered by " + describe(taker) + " (it takes the touch at " +
                           pointText(at) + ")");
        return;
    }
    if (!reached) {
        problems.push_back("button " + describe(button) + " takes no touch at " + pointText(at));
        return;
    }
    // The touch arrives, but a picture may still be drawn over the button so that it cannot be
    // seen.
    if (const Node* cover = finger::hiddenUnder(probe, button, at))
        problems.push_back("button " + describe(button) + " hidden under " + describe(cover) + " at " + pointText(at));
}

void checkPictures(const DrawProbe& probe, const std::set<std::string>& named, std::vector<std::string>& problems) {
    if (named.empty()) return;
    // A picture used many times on the screen is reported once, at its first visible quad.
    std::set<std::string> reported;
    const Rect screen = finger::screenArea();
    for (const DrawProbe::Quad& quad : probe.getQuads()) {
        std::string name;
        if (auto* sprite = dynamic_cast<const Sprite*>(quad.node)) name = sprite->getResourceName();
        else if (auto* nine = dynamic_cast<const Scale9Sprite*>(quad.node)) name = nine->getResourceName();
        // Quads of other node types leave the name empty and drop out here, as do fully
        // transparent ones.
        if (name.empty() || quad.alpha <= 0 || !named.count(name) || reported.count(name)) continue;
        Rect shown;
        const Rect bounds = DrawProbe::boundsOf(quad);
        // A picture wholly off the screen, or just touching its edge, is not counted. Its name
        // stays unreported, so a later quad can still show it.
        if (!intersectRects(bounds, screen, shown) || shown.size.width <= 0 || shown.size.height <= 0) continue;
        reported.insert(name);
        problems.push_back("picture \"" + name + "\" shows its file name (" + describe(quad.node) + ")");
    }
}

} // namespace

std::set<std::string> packagedPicturesShowingNames() {
    std::set<std::string> names;
    // If the file cannot be opened the first getline fails and the set stays empty, which makes
    // checkPictures return at once.
    std::ifstream in(FileUtils::getInstance()->getResourceRoot() + "/" + kPicturesShowingNamesFile);
    std::string line;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
        // Leading blanks are skipped before the test for #, so an indented comment is one too.
        // Spaces inside a name are kept.
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        names.insert(line.substr(start));
    }
    return names;
}

std::vector<std::string> checkScreen(const ScreenCheckOptions& options) {
    Director* director = Director::getInstance();
    Scene* scene = director->getRunningScene();
    // An empty result means that the checks ran and found nothing, so a state that cannot be
    // checked returns a message instead.
    if (!scene) return {"no screen is running"};
    if (director->isInTransition()) return {"the screen is changing (a scene change runs): check it when it has ended"};
    DrawProbe probe;
    // Has to precede the walk, because shownText looks up each label's quad in the probe.
    probe.capture();
    std::vector<std::string> problems;

    std::vector<ShownText> texts;
    std::vector<std::pair<const Node*, const Node*>> buttons;   // the button and the node whose listener serves it
    scene->walkInDrawOrder([&](Node* node) {
        if (auto* label = dynamic_cast<const Label*>(node)) {
            ShownText text;
            if (shownText(label, probe, text)) texts.push_back(text);
        } else if (auto* item = dynamic_cast<const MenuItem*>(node)) {
            // An item whose parent is not a menu is passed over, as there is no menu listener to
            // test it against.
            auto* menu = dynamic_cast<const Menu*>(item->getParent());
            if (menu && menu->isEnabled() && item->isEnabled() && item->isRunning() && finger::shownWithAncestors(item))
                buttons.emplace_back(item, menu);
        } else if (auto* box = dynamic_cast<const EditBox*>(node)) {
            if (box->isEnabled() && box->isRunning() && finger::shownWithAncestors(box)) buttons.emplace_back(box, box);
        }
    });
    checkTextPlaces(texts, problems);
    checkOverlaps(texts, probe, options, problems);
    for (const auto& [button, owner] : buttons) checkButton(button, owner, probe, problems);
    // A null pointer falls back to the packaged list, while a given but empty set turns the
    // picture check off.
    checkPictures(probe, options.picturesShowingNames ? *options.picturesShowingNames : packagedPicturesShowingNames(),
                  problems);
    return problems;
}

} // namespace eng
