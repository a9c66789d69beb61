/*
 * Looks the product up in a fixed table and adds its gold wings to the saved count, logging the
 * outcome on each path.
 */
#include "core/PurchaseLedger.h"

#include <cstring>
#include <string>

#include "Log.h"
#include "core/SaveTransaction.h"
#include "core/Util.h"

namespace {

struct Product {
    const char* id;
    int goldWings;
};
const Product kProducts[] = {
    {"parvotek.wing1", 1}, {"parvotek.wing5", 5}, {"parvotek.wing10", 10}, {"parvotek.wing30", 30}, {"parvotek.wing80", 80},
};

} // namespace

// The id must match exactly, including case. 0 doubles as the answer for unknown, so a product in
// the table needs a count above 0.
int PurchaseLedger::goldWingsOf(const char* productId) {
    if (!productId) return 0;
    for (const Product& product : kProducts) {
        if (std::strcmp(product.id, productId) == 0) return product.goldWings;
    }
    return 0;
}

int PurchaseLedger::purchaseSucceeded(const char* productId) {
    // A null id becomes an empty text, which can be compared and logged.
    const std::string id = productId ? productId : "";
    const int wings = goldWingsOf(id.c_str());
    if (wings == 0) {
        eng::log("purchase of %s: not a gold-wing product, nothing credited", id.c_str());
        return 0;
    }
    SaveTransaction save;
    // Without a player row the UPDATE would change nothing and the credit would be reported
    // wrongly.
    if (!save.hasRow("SELECT gold_wing FROM user_status")) {
        eng::log("purchase of %s: no player saved, the %d gold wings could not be credited", id.c_str(), wings);
        return 0;
    }
    const int owned = save.readInt("SELECT gold_wing FROM user_status");
    // With 12 owned, "parvotek.wing30" writes 42.
    save.write("UPDATE user_status SET gold_wing=?", {Util::heldSum(owned, wings)});
    if (!save.commit()) {
        eng::log("purchase of %s: the %d gold wings could not be saved", id.c_str(), wings);
        return 0;
    }
    eng::log("purchase of %s: %d gold wings credited", id.c_str(), wings);
    return wings;
}
