#include "core/PurchaseLedger.h"

#include <climits>
#include <cstring>
#include <deque>

#include "Log.h"
#include "core/Util.h"

namespace {

struct Product {
    const char* id;
    int goldWings;
};
const Product kProducts[] = {
    {"parvotek.wing1", 1}, {"parvotek.wing5", 5}, {"parvotek.wing10", 10}, {"parvotek.wing30", 30}, {"parvotek.wing80", 80},
};

// Purchases handed to the store and not yet answered, oldest first.
std::deque<std::string>& inFlight() {
    static std::deque<std::string> purchases;
    return purchases;
}

} // namespace

int PurchaseLedger::goldWingsOf(const char* productId) {
    if (!productId) return 0;
    for (const Product& product : kProducts) {
        if (std::strcmp(product.id, productId) == 0) return product.goldWings;
    }
    return 0;
}

void PurchaseLedger::purchaseRequested(const std::string& productId) { inFlight().push_back(productId); }

int PurchaseLedger::purchaseSucceeded(const char* productId) {
    const std::string id = productId ? productId : "";
    auto& purchases = inFlight();
    auto found = purchases.begin();
    while (found != purchases.end() && *found != id) ++found;
    if (found == purchases.end()) {
        eng::log("purchase of %s reported without a purchase in flight: not credited", id.c_str());
        return 0;
    }
    purchases.erase(found);
    const int wings = goldWingsOf(id.c_str());
    if (wings == 0) {
        eng::log("purchase of %s: not a gold-wing product, nothing credited", id.c_str());
        return 0;
    }
    const long long sum = static_cast<long long>(Util::getGoldWing()) + wings;
    Util::setGoldWing(sum > INT_MAX ? INT_MAX : static_cast<int>(sum));
    eng::log("purchase of %s: %d gold wings credited", id.c_str(), wings);
    return wings;
}

void PurchaseLedger::purchaseCancelled() {
    auto& purchases = inFlight();
    if (!purchases.empty()) purchases.pop_front();
}

size_t PurchaseLedger::purchasesInFlight() { return inFlight().size(); }

void PurchaseLedger::reset() { inFlight().clear(); }
