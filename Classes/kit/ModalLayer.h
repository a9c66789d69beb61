#pragma once
// ModalLayer: a full-window overlay that takes every touch for itself, so nothing below it can be
// tapped while it is there. Used bare (backdrop opacity 0) as an input blocker while a button's press
// animation runs, or as the dimmed backdrop of a popup whose panel is added as its child.
//
// The layer is positioned by its centre, sits at the middle of the window with the window's size and
// has local z-order 999 until its parent adds it with a z-order of its own. Its touch listener is bound
// to it at scene-graph priority, claims every touch wherever it lands and swallows it.
#include <functional>

#include "Layer.h"
#include "Sprite.h"

class ModalLayer : public eng::LayerColor {
public:
    using RemoveCallback = std::function<void(eng::Ref*)>;

    static ModalLayer* create();
    ~ModalLayer() override;
    bool init() override;

    // An ended touch hides the layer (it stays attached and keeps its listener).
    void setTouchHide(bool hide) { hideOnTouch = hide; }
    // An ended touch removes the layer (only when hiding is off), then calls the remove callback.
    void setTouchRemove(bool remove) { removeOnTouch = remove; }
    // The backdrop's opacity, narrowed to 8 bits (256 gives 0, 300 gives 44). The default is 100.
    void setBackgroundOpacity(int opacity);
    // Called with target after a remove on touch. The target is not retained.
    void setRemoveCB(eng::Ref* target, const RemoveCallback& callback);
    // The backdrop fades in (1 s) and out (1 s), then the layer removes itself.
    void fade_in_out();

    bool isTouchHide() const { return hideOnTouch; }
    bool isTouchRemove() const { return removeOnTouch; }
    eng::Sprite* getBackdrop() const { return backdrop; }

    std::string getDescription() const override { return "ModalLayer"; }

private:
    void onTouchEnded();

    bool hideOnTouch = false;
    bool removeOnTouch = false;
    eng::Sprite* backdrop = nullptr;   // a child of the layer
    eng::Ref* removeTarget = nullptr;  // not retained
    RemoveCallback removeCallback;
};
