#pragma once
// The steps of a scripted run, one a line:
//   wait SECONDS          let the game run (frames of 1/60 s); SECONDS >= 0, decimals allowed
//   tap X Y               a touch down and up at a point in design points (origin bottom left)
//   tap-node TAG/TAG/...  the same at the centre of the node found by its tag path from the running scene
//   swipe X Y DIRECTION   a quick drag from a point: 100 design points left, right, up or down in 5 frames
//   drag SECONDS X1 Y1 X2 Y2 [X Y ...]
//                         a finger pressed at the first point, moved through the others (evenly, one move
//                         a frame, over SECONDS) and lifted at the last
//   type TEXT             TEXT (the rest of the line, as written) typed into the focused edit box
//   backspace             the last character of the focused edit box deleted
//   back                  the back key
//   pass TIME             moves the wall clock forward by TIME without running a frame (a phone left
//                         alone): a number with the unit s, m, h or d (90s, 30m, 2h, 1d; decimals allowed)
//   dump                  the running scene's tree to standard output
//   check [overlap TEXT | TEXT ...]
//                         the screen check (engine/ScreenCheck.h) of the running screen; after "overlap",
//                         texts (parts of texts, separated by " | ") laid over other texts on purpose
//   screenshot FILE.png   the last drawn frame as PNG
// Blank lines and lines starting with "#" (after spaces) are skipped. Words are separated by spaces or tabs.
#include <string>
#include <vector>

#include "Geometry.h"

namespace desktop {

struct ScriptStep {
    enum class Kind { Wait, Tap, TapNode, Swipe, Type, Backspace, Back, Dump, Screenshot, Pass, Drag, Check };
    Kind kind = Kind::Wait;
    int line = 0;               // 1-based line in the script
    double seconds = 0;         // Wait, Pass, Drag
    eng::Vec2 point;            // Tap, Swipe: where the finger goes down
    eng::Vec2 by;               // Swipe: how far it moves
    std::vector<eng::Vec2> points;   // Drag: the press, the points passed through, the release
    std::vector<int> tagPath;   // TapNode
    std::string text;           // Type: the text; TapNode: the path as written; Screenshot: the file
    std::vector<std::string> overlapAllowed;   // Check
};

// Parses a whole script. Every faulty line adds one message "line N: ..." to errors; false when there
// is any (steps then holds the lines that parsed).
bool parseScript(const std::string& text, std::vector<ScriptStep>& steps, std::vector<std::string>& errors);
// Reads and parses a file; an unreadable file is one error naming it.
bool loadScript(const std::string& path, std::vector<ScriptStep>& steps, std::vector<std::string>& errors);

} // namespace desktop
