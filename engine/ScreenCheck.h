#pragma once
// The screen check: what a person meets on the running screen, as one line per problem (none: the
// screen is usable). Tests call it through the harness, scripted runs with their "check" step.
//
// Rules, on the screen as drawn now (engine/DrawProbe.h) and as touches would go now:
//   - every shown text lies inside the visible area: a label that is visible with its ancestors, not
//     transparent, has a text that is not blank and is not wholly hidden under pictures drawn above
//     it; its lines are measured (a clip area, such as a scroll view's, cuts them first);
//       label "..." at (x,y) lies outside the visible area: its text (x0,y0)-(x1,y1), the screen ...
//   - no two shown texts overlap where both can be seen (overlapAllowed names texts stacked on
//     purpose);
//       texts "..." and "..." overlap at (x0,y0)-(x1,y1)
//   - every enabled button (a menu item of an enabled menu, an edit box) of the top-most layer lies on
//     the screen, and a touch at the centre of its shown part reaches it and shows it on top. Buttons
//     that a full-screen blocker above them hides (a popup's backdrop) are not on the top-most layer;
//     a button whose listener is paused takes no part.
//       button MenuItemSprite -1/2/5 "button4.png" lies outside the visible area: its box ..., ...
//       button ... covered by ModalLayer -1/9 (it takes the touch at (x,y))
//       button ... hidden under Sprite -1/3 "menuuebg.png" at (x,y)
//   - no picture that shows its own file name is on the screen (the stand-ins that draw their name:
//     the packaged list "stand-ins-showing-names.txt", one picture name a line);
//       picture "xyz.png" shows its file name (Sprite -1/4)
// While a scene change runs the check reports only that.
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace eng {

constexpr const char* kPicturesShowingNamesFile = "stand-ins-showing-names.txt";

struct ScreenCheckOptions {
    // Texts laid over other texts on purpose: an overlap is allowed when either text contains one of these.
    std::vector<std::string> overlapAllowed;
    // The pictures that show their own file name; unset: the packaged list.
    std::optional<std::set<std::string>> picturesShowingNames;
};

std::vector<std::string> checkScreen(const ScreenCheckOptions& options = {});

// The packaged list of pictures that show their own file name (empty when there is none).
std::set<std::string> packagedPicturesShowingNames();

} // namespace eng
