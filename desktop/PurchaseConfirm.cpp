/*
 * Keeps purchase requests in a queue whose front entry is the one on screen, so a non-empty queue
 * is what "shown" means. ask appends a request, and touchEnded and back lead to answer, which
 * removes the front entry, reports the outcome and then builds the panel for the next request or
 * releases it. build makes the node tree and the two button rectangles together, so what is drawn
 * and what is tapped agree.
 */
#include "PurchaseConfirm.h"

#include "DesktopJava.h"
#include "Director.h"
#include "Label.h"
#include "Layer.h"
#include "Log.h"
#include "Node.h"
#include "Renderer.h"

namespace desktop {

namespace {

eng::LayerColor* box(eng::Node* parent, const eng::Rect& r, const eng::Color4B& color) {
    eng::LayerColor* layer = eng::LayerColor::create(color, r.size.width, r.size.height);
    if (!layer) return nullptr;
    layer->setPosition(r.origin);
    parent->addChild(layer);
    return layer;
}

void text(eng::Node* parent, const std::string& s, float size, const eng::Vec2& at, float width) {
    eng::Label* label = eng::Label::createWithSystemFont(s, "Helvetica", size, eng::Size(width, 0),
                                                         eng::TextHAlignment::CENTER);
    if (!label) return;
    label->setPosition(at);
    parent->addChild(label);
}

} // namespace

PurchaseConfirm::~PurchaseConfirm() { eng::safeRelease(_root); }

const std::string& PurchaseConfirm::productShown() const {
    // The function returns a reference, so the empty result needs a string that outlives the call.
    static const std::string none;
    return _queue.empty() ? none : _queue.front();
}

void PurchaseConfirm::ask(const std::string& productId) {
    eng::log("purchase of %s (simulated): asking the player", productId.c_str());
    _queue.push_back(productId);
    // With more than one entry a panel is already up, and answer builds the next one when its turn
    // comes.
    if (_queue.size() == 1) build();
}

void PurchaseConfirm::build() {
    eng::safeRelease(_root);
    _root = eng::Node::create();
    if (!_root) return;
    // The tree is not added to any scene, so the panel holds its own reference to keep it between
    // draws.
    _root->retain();
    const eng::Size win = eng::Director::getInstance()->getWinSize();
    const float w = 260, h = 170;
    // In a 320 x 568 window the panel's origin is (30, 199). Cancel then starts at (45, 214) and
    // Buy at (170, 214), each 105 x 40.
    const eng::Rect panel((win.width - w) / 2, (win.height - h) / 2, w, h);
    box(_root, eng::Rect(0, 0, win.width, win.height), eng::Color4B(0, 0, 0, 160));
    box(_root, panel, eng::Color4B(245, 245, 245, 255));
    box(_root, eng::Rect(panel.origin.x, panel.getMaxY() - 30, w, 30), eng::Color4B(60, 60, 60, 255));
    text(_root, "Purchase (desktop simulation)", 13, eng::Vec2(win.width / 2, panel.getMaxY() - 15), w - 10);
    // The product text has its own parent so that the colour loop below reaches it alone and
    // leaves the title and button labels as they are.
    eng::Node* body = eng::Node::create();
    if (body) {
        _root->addChild(body);
        text(body, "Product: " + _queue.front() + "\nNothing is paid. Buy it?", 13,
             eng::Vec2(win.width / 2, panel.origin.y + 95), w - 20);
        for (eng::Node* child : body->getChildren()) child->setColor(eng::Color3B(30, 30, 30));
    }
    _cancel = eng::Rect(panel.origin.x + 15, panel.origin.y + 15, 105, 40);
    _buy = eng::Rect(panel.getMaxX() - 120, panel.origin.y + 15, 105, 40);
    box(_root, _cancel, eng::Color4B(150, 150, 150, 255));
    box(_root, _buy, eng::Color4B(40, 150, 70, 255));
    text(_root, "Cancel", 15, eng::Vec2(_cancel.getMidX(), _cancel.getMidY()), 0);
    text(_root, "Buy", 15, eng::Vec2(_buy.getMidX(), _buy.getMidY()), 0);
}

void PurchaseConfirm::answer(bool buy) {
    if (_queue.empty()) return;
    // Copied because pop_front destroys the front string. The entry is removed before the report,
    // so an ask made during the report joins a queue that has already moved on.
    const std::string productId = _queue.front();
    _queue.pop_front();
    if (buy) {
        eng::log("purchase of %s (simulated): confirmed by the player", productId.c_str());
        platform::DesktopJava::reportPurchaseSuccess(productId);
    } else {
        eng::log("purchase of %s (simulated): cancelled by the player", productId.c_str());
        platform::DesktopJava::reportPurchaseCancel();
    }
    if (_queue.empty())
        eng::safeRelease(_root);
    else
        build();
}

bool PurchaseConfirm::touchEnded(const eng::Vec2& point) {
    if (!isShown()) return false;
    if (_buy.containsPoint(point))
        answer(true);
    else if (_cancel.containsPoint(point))
        answer(false);
    return true;
}

bool PurchaseConfirm::back() {
    if (!isShown()) return false;
    answer(false);
    return true;
}

void PurchaseConfirm::draw(eng::Renderer& renderer) {
    // Visited directly with the identity transform, so no transform of the game's scene moves the
    // panel.
    if (isShown() && _root) _root->visit(renderer, eng::AffineTransform::IDENTITY);
}

} // namespace desktop
