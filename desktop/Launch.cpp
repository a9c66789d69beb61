/*
 * Hands the start to startApplication and returns its result unchanged.
 */
#include "Launch.h"

#include "start/AppDelegate.h"

namespace desktop {

bool launchGame() { return startApplication(); }

} // namespace desktop
