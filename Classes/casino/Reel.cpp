#include "casino/Reel.h"
