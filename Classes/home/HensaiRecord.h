#pragma once
// HensaiRecord: what the repayment day writes to the save database. Each outcome is one transaction,
// so that a crash or a failing write can never take the cash without lowering the debt: either every
// value of the outcome is stored or none is. The writes follow the order the outcome is told in.
//
// Sums are formed in 64 bits and held in the signed 32-bit range; a stock is never stored below 0.
class HensaiRecord {
public:
    HensaiRecord() = delete;

    enum Kind { kCash = 1, kBorrowed = 2, kGoldWing = 3 };

    // A repayment of `amount`: the cash (kind 1, not for a negative result) or one gold wing (kind 3)
    // pays it, a loan (kind 2) touches neither; then the debt, the total repaid, the paid-off level or
    // the reset of the week's actions, the consecutive repayments. False, with nothing written, when the
    // save cannot be written.
    static bool settle(int kind, int amount);

    // A give-up: the week's actions reset, no streak (and no streak bonuses paid), the house level one
    // lower (no lower bound), the miss count 0. False, with nothing written, when the save cannot be
    // written.
    static bool giveUp();

    // A new debt cycle after the roulette: the carry-over for the next home screen ("goRoomFromClear"
    // and "kurikoshi_money" in the settings file), house level 5, fresh cash of 15000 (35000 after more
    // than two cleared debts), one more cleared debt, the new debt, no job, no forced labour and a new
    // repayment week. One save step with the settings keys in it (SaveTransaction), so that a kill
    // cannot start the cycle without its carry-over or its week. False, with nothing written, when the
    // save cannot be written.
    static bool startNewCycle(int debt, int carry);
};
