#pragma once
// ScreenFactories: fills the screen table (kit/Screens) with every area's screens and overlays. The
// application does it once at launch, before the first screen; doing it again changes nothing. This is
// the one place of the game that knows every area.
class ScreenFactories {
public:
    ScreenFactories() = delete;
    static void install();
};
