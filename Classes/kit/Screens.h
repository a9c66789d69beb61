#pragma once
// Screens: the one table through which a screen opens another screen, or shows an overlay of another
// area, without knowing its class. A screen is asked for by its current-scene id where it has one and
// by a name of its own (below) where it has none. Start-up fills the table with every area's factory
// (start/ScreenFactories); a screen that nobody registered is logged and gives null, which the
// director ignores, so a tap never opens an empty screen.
#include <functional>

#include "core/UtilKeys.h"

namespace eng {
class Node;
class Scene;
} // namespace eng

// What a screen may ask the table for.
namespace screen {
// Screens that carry a current-scene id.
constexpr int kRoom = scene_id::kRoom;       // the home screen (also the one of the repayment day)
constexpr int kKyaba = scene_id::kKyaba;     // the cabaret club's entrance
constexpr int kCasino = scene_id::kCasino;   // the casino hub
constexpr int kKeiba = scene_id::kKeiba;     // the horse-race betting screen
constexpr int kSlot = scene_id::kSlot;       // the slot machine
constexpr int kKuji = scene_id::kKuji;       // the number lottery's kiosk
constexpr int kWork = scene_id::kWork;       // the wife's work
constexpr int kShop = scene_id::kShop;       // the shop (an overlay on the screen that opens it)
constexpr int kStatus = scene_id::kStatus;   // the status popup (an overlay)
// Screens without an id of their own.
constexpr int kTitle = 101;
constexpr int kStory = 102;
constexpr int kHensaiResult = 103;     // the repayment result
constexpr int kDebtRoulette = 104;
constexpr int kAlbum = 105;            // the ending album
constexpr int kSlotChoice = 106;       // the slot machine's stake choice
constexpr int kKujiHistory = 107;      // the lottery's past draws
constexpr int kPrizeDraw = 108;        // the lottery's draw
constexpr int kKyabaFloor = 109;       // the cabaret club's floor
constexpr int kKyabaRanking = 110;
constexpr int kItemCatalogue = 111;
constexpr int kGoldWingBuy = 112;      // the gold-wing purchase
constexpr int kOtherSettings = 113;
// Overlays of one area that screens of others show.
constexpr int kDailyScratchCard = 121; // the day's free scratch card (the status bar shows it)
constexpr int kItemPicker = 122;       // the item bar (an ItemPickerLayer)
constexpr int kGoldWingAsk = 123;      // the popup that offers gold wings when they are short
} // namespace screen

class Screens {
public:
    Screens() = delete;

    // Builds a new screen or overlay, autoreleased; null when it cannot be built.
    using Factory = std::function<eng::Node*()>;

    // Sets (or replaces) the factory of an id.
    static void add(int id, Factory factory);
    static bool has(int id);

    // A new screen or overlay of the id; null (logged) when none is registered or it cannot be built.
    static eng::Node* create(int id);
    // The same for the screens that are scenes; null (logged) when the id names an overlay.
    static eng::Scene* createScene(int id);
    // Replaces the running scene with a new screen of the id through a fade of `seconds` (black); nothing
    // changes when it cannot be built.
    static void replaceWithFade(int id, float seconds);
    // The same as the kind the caller needs; null (logged) when the id gives another kind.
    template <class T>
    static T* createAs(int id) {
        eng::Node* node = create(id);
        T* typed = dynamic_cast<T*>(node);
        if (node && !typed) logWrongKind(id);
        return typed;
    }

private:
    static void logWrongKind(int id);
};
