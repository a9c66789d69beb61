#pragma once
// OpenStake: the stake of a game that has been charged and not yet settled (a slot spin, a race), kept
// in the save so that a game cut short by a kill does not keep the player's money. The charge's
// transaction opens it, the settlement's transaction closes it; a start that finds one still open gives
// back the stake, takes back the outing the charge counted and gives back an item the game used up, in
// one transaction (logged). One game
// runs at a time: opening replaces a stake left open.
//
// Stored in the save's integer-key store under "open_stake" (the stake), "open_stake_outing" (1 when
// the charge counted an outing) and "open_stake_item" (the item used up, when there is one).
class SaveTransaction;

class OpenStake {
public:
    OpenStake() = delete;

    static void open(SaveTransaction& save, int stake, bool outing);
    // The open game has used up one of item `itemNo`: a refund gives it back as well.
    static void useItem(SaveTransaction& save, int itemNo);
    // Nothing is written when no stake is open.
    static void close(SaveTransaction& save);
    // The start-up check; true when a stake was given back.
    static bool refundAtStart();
};
