// The program a person runs. Until the window exists this is a headless start that says what it does.
#include "FileUtils.h"
#include "Log.h"

int main(int, char**) {
    auto* files = eng::FileUtils::getInstance();
    eng::log("debtgame %s (headless start)", DEBTGAME_VERSION);
    eng::log("resources: %s", files->getResourceRoot().c_str());
    eng::log("save data: %s", files->getWritablePath().c_str());
    eng::log("no window yet: this build has no renderer, nothing more to do");
    return 0;
}
