#pragma once
// PurchaseLedger: the one place where store purchases of gold wings are credited, for as long as the
// app runs, whichever screen is showing when the store answers (also none, and also a purchase the
// store delivers after a restart, or one of a product no screen offers).
//
// Every success the store reports credits that product's gold wings once: two reports are two
// purchases. The read and the write of the count are one save transaction; the sum is taken in 64
// bits and held at INT32_MAX. Each report is logged with what it credited, a failed write as such.
//
// Main thread only, like every platform callback.

class PurchaseLedger {
public:
    PurchaseLedger() = delete;

    // Gold wings of a product id: "parvotek.wing1", "parvotek.wing5", "parvotek.wing10",
    // "parvotek.wing30" and "parvotek.wing80" give 1, 5, 10, 30 and 80; any other id (or none) 0.
    static int goldWingsOf(const char* productId);

    // The store reports a completed purchase; returns the gold wings credited (0 when nothing was:
    // not a gold-wing product, or the save could not be written).
    static int purchaseSucceeded(const char* productId);
};
