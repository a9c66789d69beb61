/*
 * Stores both numbers as given, without checking the status range.
 */
#include "core/KujiInfo.h"

KujiInfo::KujiInfo(int kujiNo_, int status_) : kujiNo(kujiNo_), status(status_) {}
