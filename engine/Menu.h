#pragma once
// A layer of menu items that turns touches into item callbacks.
//
// Touches: the menu claims a touch only when it begins on an enabled, visible item while the menu is
// enabled and the menu and all its ancestors are visible; it then swallows the touch (listeners drawn
// below never see it). The item under the finger shows its selected image; moving off it unselects
// it (moving onto another item selects that one); lifting the finger fires the item under it, if
// any; a cancelled touch only unselects. One touch at a time: while a touch is held, other touches
// are refused.
//
// Layout: the menu is positioned like a layer (its anchor is ignored; by default it sits at the
// middle of the window). The align calls place the items in a row or a column centred on the
// menu's origin, with the given padding between neighbours.
#include <initializer_list>
#include <vector>

#include "Layer.h"
#include "MenuItem.h"

namespace eng {

class EventListenerTouchOneByOne;
class Touch;
class Event;

class Menu : public Layer {
public:
    static constexpr float kDefaultPadding = 5.0f;

    static Menu* create();
    static Menu* create(std::initializer_list<MenuItem*> items);   // null entries are skipped
    static Menu* createWithArray(const std::vector<MenuItem*>& items);
    bool initWithArray(const std::vector<MenuItem*>& items);

    void addItem(MenuItem* item) { addChild(item); }

    void alignItemsHorizontally() { alignItemsHorizontallyWithPadding(kDefaultPadding); }
    void alignItemsHorizontallyWithPadding(float padding);
    void alignItemsVertically() { alignItemsVerticallyWithPadding(kDefaultPadding); }
    void alignItemsVerticallyWithPadding(float padding);

    void setEnabled(bool enabled) { _enabled = enabled; }
    bool isEnabled() const { return _enabled; }

    // The item selected by the touch being held, null when none.
    MenuItem* getSelectedItem() const { return _selectedItem; }
    // The item a touch at the point (world design points) lands on: the top-most enabled, visible one.
    MenuItem* itemAt(const Vec2& world) const;

    ~Menu() override;
    void onExit() override;
    std::string getDescription() const override { return "Menu"; }

protected:
    bool onTouchBegan(Touch* touch, Event* event);
    void onTouchMoved(Touch* touch, Event* event);
    void onTouchEnded(Touch* touch, Event* event);
    void onTouchCancelled(Touch* touch, Event* event);

private:
    bool isShownWithAncestors() const;
    MenuItem* itemForTouch(Touch* touch) const;
    bool takesTouches() const;
    void setSelectedItem(MenuItem* item);

    bool _enabled = true;
    bool _tracking = false;
    MenuItem* _selectedItem = nullptr;   // retained while selected
};

} // namespace eng
