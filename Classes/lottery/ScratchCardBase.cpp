/*
 * Gives the result popup a single opening, which is used up even when no card is found, and
 * removes it.
 */
#include "lottery/ScratchCardBase.h"

eng::Node* ScratchCardBase::openResult() {
    if (resultShown) return nullptr;
    resultShown = true;
    if (!getChildByTag(kTagCard)) return nullptr;
    return ScratchCardParts::addResultPopup(this);
}

bool ScratchCardBase::closeResult() {
    eng::Node* popup = getChildByTag(kTagPopup);
    if (!popup) return false;
    popup->removeFromParentAndCleanup(true);
    return true;
}
