// The program a person runs. Until the window exists this is a headless start that says what it does.
#include "Log.h"

int main(int, char**) {
    eng::log("debtgame %s (headless start)", DEBTGAME_VERSION);
    eng::log("no window yet: this build has no renderer, nothing more to do");
    return 0;
}
