#pragma once
// PurchaseLedger: the one place where store purchases of gold wings are credited, for as long as the
// app runs, whichever screen is showing when the store answers.
//
// Every purchase request that reaches the store is written down as "in flight" (AppPlatform::buyItem).
// A success reported for a product that has a purchase in flight credits that product's gold wings
// once and settles the purchase; a success for which no purchase of that product is in flight (the
// store repeating itself, or an answer nobody asked for) credits nothing and is logged. A cancel
// settles the oldest purchase in flight (the store answers in order). The sum is taken in 64 bits and
// held at INT32_MAX.
//
// Main thread only, like every platform callback.
#include <cstddef>
#include <string>

class PurchaseLedger {
public:
    PurchaseLedger() = delete;

    // Gold wings of a product id: "parvotek.wing1", "parvotek.wing5", "parvotek.wing10",
    // "parvotek.wing30" and "parvotek.wing80" give 1, 5, 10, 30 and 80; any other id (or none) 0.
    static int goldWingsOf(const char* productId);

    // A purchase request was handed to the store.
    static void purchaseRequested(const std::string& productId);
    // The store reports a completed purchase; returns the gold wings credited (0 when nothing was).
    static int purchaseSucceeded(const char* productId);
    // The store reports a cancelled purchase.
    static void purchaseCancelled();

    static size_t purchasesInFlight();
    // Forgets every purchase in flight (a fresh start, for tests).
    static void reset();
};
