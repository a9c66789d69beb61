#pragma once
// OpenStake: a game that has been charged and not yet settled (a slot spin, a race, a paid scratch
// card being scratched), kept in the save so that a game cut short by a kill does not keep what the
// player paid. The charge's transaction opens it, the settlement's transaction closes it; a start that
// finds one still open gives back the stake, takes back the outing the charge counted and gives back an
// item or a scratch card the game used up, in one transaction (logged). One game runs at a time: opening
// replaces one left open.
//
// Stored in the save's integer-key store under "open_stake" (the stake), "open_stake_outing" (1 when the
// charge counted an outing), "open_stake_item" (the item used up, when there is one) and
// "open_stake_card" (1 for a scratch card).
class SaveTransaction;

class OpenStake {
public:
    OpenStake() = delete;

    static void open(SaveTransaction& save, int stake, bool outing);
    // The open game has used up one of item `itemNo`: a refund gives it back as well.
    static void useItem(SaveTransaction& save, int itemNo);
    // The open game is a paid scratch card taken from the stock: a refund puts it back.
    static void useScratchCard(SaveTransaction& save);
    // Nothing is written when no stake is open.
    static void close(SaveTransaction& save);
    // The start-up check; true when a stake was given back.
    static bool refundAtStart();
};
