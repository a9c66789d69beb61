#pragma once
// The window: shows the software renderer's frames, turns the mouse into one touch, Escape into the
// back key and typed text into the focused edit box, and runs the frame loop in real time.
namespace platform {
class DesktopJava;
}

namespace desktop {

struct Options;

// Initialises SDL (video and audio), opens the window for the director's frame size, launches the game
// and runs until the window is closed or the game ends. Returns the process exit code.
int runWindow(const Options& options, platform::DesktopJava& java);

} // namespace desktop
