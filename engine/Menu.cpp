/*
 * Turns a touch into at most one item activation. A touch that begins on a visible, enabled item
 * starts tracking, moves select whichever item is under it, and its end activates the item there,
 * if any. While _tracking is set no second touch is accepted. The selected item is retained for as
 * long as it is held in _selectedItem.
 */
#include "Menu.h"

#include <new>

#include "Director.h"
#include "EventDispatcher.h"
#include "EventListenerTouch.h"
#include "Log.h"
#include "Touch.h"

namespace eng {

Menu* Menu::create() { return createWithArray({}); }

Menu* Menu::create(std::initializer_list<MenuItem*> items) {
    return createWithArray(std::vector<MenuItem*>(items));
}

Menu* Menu::createWithArray(const std::vector<MenuItem*>& items) {
    return createWith(new (std::nothrow) Menu(), &Menu::initWithArray, items);
}

Menu::~Menu() { safeRelease(_selectedItem); }

bool Menu::initWithArray(const std::vector<MenuItem*>& items) {
    if (!Layer::init()) return false;
    _enabled = true;
    Size window = Director::getInstance()->getWinSize();
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setContentSize(window);
    setPosition(Vec2(window.width / 2, window.height / 2));
    int z = 0;
    for (MenuItem* item : items) {
        if (!item) continue;
        // Rising z keeps later items above earlier ones; null entries are skipped and use up no z.
        addChild(item, z);
        ++z;
    }

    auto listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
    // Tells whether a touch would be taken at a point, without starting to track or selecting
    // anything.
    listener->claimsAt = [this](const Vec2& at) { return takesTouches() && itemAt(at); };
    listener->onTouchMoved = [this](Touch* t, Event* e) { onTouchMoved(t, e); };
    listener->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
    listener->onTouchCancelled = [this](Touch* t, Event* e) { onTouchCancelled(t, e); };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    return true;
}

void Menu::alignItemsVerticallyWithPadding(float padding) {
    // Starts at minus one padding because the loop adds one per child, one more than there are
    // gaps. Three items 20 high with padding 5 give 70, with centres at 25, 0 and -25.
    float height = -padding;
    for (Node* child : getChildren()) height += child->getContentSize().height * child->getScaleY() + padding;
    float y = height / 2.0f;
    for (Node* child : getChildren()) {
        float h = child->getContentSize().height * child->getScaleY();
        child->setPosition(Vec2(0, y - h / 2.0f));
        y -= h + padding;
    }
}

void Menu::alignItemsHorizontallyWithPadding(float padding) {
    float width = -padding;
    for (Node* child : getChildren()) width += child->getContentSize().width * child->getScaleX() + padding;
    // Runs from the left edge rightwards: two items 30 wide with padding 10 span 70 and are
    // centred at -20 and 20.
    float x = -width / 2.0f;
    for (Node* child : getChildren()) {
        float w = child->getContentSize().width * child->getScaleX();
        child->setPosition(Vec2(x + w / 2.0f, 0));
        x += w + padding;
    }
}

bool Menu::isShownWithAncestors() const {
    for (const Node* node = this; node; node = node->getParent())
        if (!node->isVisible()) return false;
    return true;
}

MenuItem* Menu::itemForTouch(Touch* touch) const { return itemAt(touch->getLocation()); }

MenuItem* Menu::itemAt(const Vec2& world) const {
    const auto& children = getChildren();
    // Topmost first: the last drawn child wins.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        auto* item = dynamic_cast<MenuItem*>(*it);
        if (!item || !item->isVisible() || !item->isEnabled()) continue;
        if (item->containsWorldPoint(world)) return item;
    }
    return nullptr;
}

void Menu::setSelectedItem(MenuItem* item) {
    if (item == _selectedItem) return;
    MenuItem* previous = _selectedItem;
    _selectedItem = item;
    // Retained before the previous item is let go, so that releasing the old one cannot destroy
    // the new one.
    if (item) item->retain();
    if (previous) {
        previous->unselected();
        previous->release();
    }
    if (item) item->selected();
}

bool Menu::takesTouches() const { return !_tracking && _enabled && isRunning() && isShownWithAncestors(); }

bool Menu::onTouchBegan(Touch* touch, Event*) {
    if (!takesTouches()) return false;
    MenuItem* item = itemForTouch(touch);
    if (!item) return false;
    _tracking = true;
    setSelectedItem(item);
    return true;
}

void Menu::onTouchMoved(Touch* touch, Event*) {
    if (!_tracking) return;
    setSelectedItem(itemForTouch(touch));
}

void Menu::onTouchEnded(Touch* touch, Event*) {
    // Skips touches whose tracking has already been ended by onExit().
    if (!_tracking) return;
    _tracking = false;
    MenuItem* item = itemForTouch(touch);
    // Keep the menu and the item alive through the callback, which may tear the screen down.
    retain();
    if (item) item->retain();
    // The item returns to its normal look before its callback runs, and the menu no longer refers
    // to it by then.
    setSelectedItem(nullptr);
    if (item) {
        item->activate();
        item->release();
    }
    release();
}

void Menu::onTouchCancelled(Touch*, Event*) {
    if (!_tracking) return;
    // Unlike an ended touch, a cancelled one activates nothing.
    _tracking = false;
    setSelectedItem(nullptr);
}

void Menu::onExit() {
    // A menu leaving the scene mid-touch never fires; its item goes back to normal.
    _tracking = false;
    setSelectedItem(nullptr);
    Layer::onExit();
}

} // namespace eng
