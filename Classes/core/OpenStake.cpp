/*
 * Keeps the record of a charged game in the save and undoes the charge at the next start if the
 * record is still there. The writing methods only add to the caller's transaction and never
 * commit, so the record stands or falls with the charge or settlement it belongs to. The start-up
 * refund uses a transaction of its own.
 */
#include "core/OpenStake.h"

#include <algorithm>

#include "Log.h"
#include "core/SaveTransaction.h"
#include "core/Util.h"

namespace {

// These names are stored in players' saves: renaming one would leave an open game under the old
// name unfound.
const char* const kStakeKey = "open_stake";
const char* const kOutingKey = "open_stake_outing";
const char* const kItemKey = "open_stake_item";
const char* const kCardKey = "open_stake_card";

} // namespace

// A negative stake is stored as 0, so a refund can never take money away.
void OpenStake::open(SaveTransaction& save, int stake, bool outing) {
    save.writeKey(kStakeKey, std::max(0, stake));
    save.writeKey(kOutingKey, outing ? 1 : 0);
}

void OpenStake::useItem(SaveTransaction& save, int itemNo) { save.writeKey(kItemKey, itemNo); }

void OpenStake::useScratchCard(SaveTransaction& save) { save.writeKey(kCardKey, 1); }

void OpenStake::close(SaveTransaction& save) {
    save.deleteKey(kStakeKey);
    save.deleteKey(kOutingKey);
    save.deleteKey(kItemKey);
    save.deleteKey(kCardKey);
}

bool OpenStake::refundAtStart() {
    SaveTransaction save;
    // Any of the three keys is enough, since a game may have cost an item or a card without a
    // stake.
    if (!save.hasKey(kStakeKey) && !save.hasKey(kItemKey) && !save.hasKey(kCardKey)) return false;
    const int stake = save.readKey(kStakeKey);
    const bool outing = save.readKey(kOutingKey) == 1;
    const int item = save.readKey(kItemKey);
    const bool card = save.readKey(kCardKey) == 1;
    if (stake > 0 && save.hasRow("SELECT money FROM user_status"))
        save.write("UPDATE user_status SET money=?", {Util::heldSum(save.readInt("SELECT money FROM user_status"), stake)});
    // Both counters step back by one but not below 0: 3 becomes 2, 0 stays 0.
    if (outing) {
        save.write("UPDATE user_status SET action_count=?",
                   {std::max(0, save.readInt("SELECT action_count FROM user_status") - 1)});
        save.write("UPDATE user_status SET hensai_days=?",
                   {std::max(0, save.readInt("SELECT hensai_days FROM user_status") - 1)});
    }
    if (item != 0) {
        // A negative stock counts as 0, so a stored -2 becomes 1 after the refund.
        const int stock = std::max(0, save.readInt("SELECT num FROM user_item WHERE item_no=?", {item}));
        if (save.hasRow("SELECT no FROM user_item WHERE item_no=?", {item}))
            save.write("UPDATE user_item SET num=? WHERE item_no=?", {Util::heldSum(stock, 1), item});
        else
            save.write("INSERT INTO user_item (item_no, num) VALUES(?,1)", {item});
    }
    if (card) {
        if (save.hasRow("SELECT no FROM scratch"))
            save.write("UPDATE scratch SET num=?", {Util::heldSum(std::max(0, save.readInt("SELECT num FROM scratch")), 1)});
        else
            save.write("INSERT INTO scratch (no,num) VALUES(1,1)");
    }
    // Closed in the same transaction as the refund, so a later start cannot pay it out twice.
    close(save);
    if (!save.commit()) {
        eng::log("a game cut short: its stake of %d could not be given back yet", stake);
        return false;
    }
    eng::log("a game cut short before its settlement: its stake of %d given back%s%s%s", stake,
             outing ? ", its outing taken back" : "", item != 0 ? ", the item it used given back" : "",
             card ? ", its scratch card back in the stock" : "");
    return true;
}
