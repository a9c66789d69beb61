#include "Launch.h"

#include "AppDelegate.h"

namespace desktop {

bool launchGame() { return startApplication(); }

} // namespace desktop
