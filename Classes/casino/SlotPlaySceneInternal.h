#pragma once
// What the slot machine's files (SlotPlayScene.cpp and the SlotPlayScene<Concern>.cpp beside it) share:
// colours, picture names, the effect sound and the small builders of its popups. For them alone.
#include <string>

#include "Audio.h"
#include "Geometry.h"
#include "MenuItem.h"
#include "Node.h"
#include "core/Util.h"
#include "kit/ScreenKit.h"

namespace eng {
class Label;
class Sprite;
} // namespace eng

namespace slot_play {

inline const eng::Color3B kWhite(255, 255, 255);
inline const eng::Color3B kBlack(0, 0, 0);
// Told instead of a win the save did not take.
inline const char* const kWinNotSaved = "存檔失敗，\n獎金沒有入帳。";

// Removes the first child with the tag, when there is one (no log line for a missing one).
inline void removeChildByTagIfThere(eng::Node* parent, int tag) {
    if (eng::Node* child = parent->getChildByTag(tag)) child->removeFromParentAndCleanup(true);
}

inline std::string numbered(const char* format, int n) { return ScreenKit::format(format, n); }

inline std::string reelFrame(int kind) { return numbered("slot_reel%d.png", kind); }

inline void playEffect(const char* file) {
    if (Util::isSE()) eng::Audio::playEffect(file);
}

// One tap per popup: the first tap on a button disables the buttons of its menu.
void disableSiblings(eng::Ref* sender);
// A one-button menu at (panel width / 2, the height of "button4.png").
void oneButton(eng::Node* panel, const char* frame, const eng::MenuCallback& callback);
// The clerk, scaled to 0.8, in the lower right corner of the panel.
eng::Sprite* clerkCorner(eng::Node* panel);
// A black text of the panel's width less 20, its top `top` below the panel's top.
eng::Label* topText(eng::Node* panel, const std::string& text, float top, float size = 16);

} // namespace slot_play
