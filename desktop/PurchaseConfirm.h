#pragma once
// The window's confirmation of a simulated purchase: a panel drawn over the game (dimmed behind it)
// that names the product, says that nothing is paid, and has two buttons, "Buy" and "Cancel".
//
// While it is shown it takes every touch and the back key (the game sees none of them): a tap that
// ends on "Buy" reports the Java part's onSuccess with the product id, one on "Cancel" or the back key
// reports onCancel; taps elsewhere do nothing. Requests that arrive while one is shown wait their turn.
// Drawn after the frame, into the same renderer, in design points of the window.
#include <deque>
#include <string>

#include "Geometry.h"

namespace eng {
class Node;
class Renderer;
} // namespace eng

namespace desktop {

class PurchaseConfirm {
public:
    PurchaseConfirm() = default;
    ~PurchaseConfirm();
    PurchaseConfirm(const PurchaseConfirm&) = delete;
    PurchaseConfirm& operator=(const PurchaseConfirm&) = delete;

    void ask(const std::string& productId);
    bool isShown() const { return !_queue.empty(); }
    const std::string& productShown() const;   // "" when none

    // Input while shown (design points); false when nothing is shown, so the game should have it.
    bool touchEnded(const eng::Vec2& point);
    bool touchTaken() const { return isShown(); }   // downs and moves go nowhere while shown
    bool back();

    void draw(eng::Renderer& renderer);

    // Where the buttons are (design points), for tests and for the window.
    eng::Rect buyButton() const { return _buy; }
    eng::Rect cancelButton() const { return _cancel; }

private:
    void build();
    void answer(bool buy);

    std::deque<std::string> _queue;   // the front one is shown
    eng::Node* _root = nullptr;       // retained; rebuilt for each product
    eng::Rect _buy, _cancel;
};

} // namespace desktop
