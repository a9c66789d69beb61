#pragma once
// ItemHost: a screen that shows the item bar or the shop over itself (the home screen, the slot
// machine, the horse-race betting screen). The bar and the shop reach it through their parent and tell
// it when the player armed an item or the stock may have changed; they know it by this interface alone.
class ItemHost {
public:
    virtual ~ItemHost() = default;

    // An item was armed for this screen's game, or the shop closed over it: the screen shows its items
    // anew.
    virtual void itemUseChanged() = 0;
    // The item this screen's game holds in use, 0 for none (only the slot machine holds one).
    virtual int getCurrentUseItem() const { return 0; }
};
