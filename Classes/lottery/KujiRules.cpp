/*
 * Holds the lottery's rules as functions that keep no state between calls: checking a typed count
 * and a purchase, drawing tickets, grading them and adding up prizes. Randomness comes from the
 * caller's rand, and `taken` carries the numbers already given out; both draw functions extend it,
 * so later draws see earlier ones. grade() finds tiers through matchesTier(), and total() turns
 * its counts into money.
 */
#include "lottery/KujiRules.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "core/Util.h"

KujiRules::CountCheck KujiRules::checkCountInput(const std::string& text, int largest, const std::string& tooMany) {
    CountCheck check;
    const std::string notANumber = "請輸入數值";
    if (text.empty()) {
        check.message = notANumber;
        return check;
    }
    const std::string trimmed = Util::trim(text);
    const int length = Util::strlen_utf8(trimmed.c_str());
    // Length is tested before content, so 14 characters or more get this message whether or not
    // they are digits.
    if (length >= 14) {
        check.message = "超過了最大購買數";
        return check;
    }
    if (length < 1 || trimmed.find_first_not_of("0123456789 \t") != std::string::npos) {
        check.message = notANumber;
        return check;
    }
    if (length >= 6) {
        check.message = "數值過大";
        return check;
    }
    // At most five characters are left here, so the value cannot exceed 99999 and the sum cannot
    // overflow.
    int value = 0;
    for (char c : trimmed) {
        if (c < '0' || c > '9') break;
        value = value * 10 + (c - '0');
    }
    if (value < 1) {
        check.message = notANumber;
        return check;
    }
    if (value > largest) {
        check.message = tooMany;
        return check;
    }
    check.value = value;
    return check;
}

std::string KujiRules::checkTicketPurchase(int ticketsToday, int64_t cash, int count, int kind) {
    const std::string dayFull = "一天最多買10張彩卷喔";
    if (ticketsToday > kTicketsPerDay) return dayFull;
    // The count is widened to 64 bits before multiplying, so a large one cannot overflow int.
    if (cash < static_cast<int64_t>(count) * kTicketPrice) return kind == kKindSequential ? "現金不夠哎。" : "錢不夠唷。";
    if (static_cast<int64_t>(ticketsToday) + count > kTicketsPerDay) return dayFull;
    return "";
}

namespace {
bool isTaken(const std::vector<int>& taken, int number) {
    return std::find(taken.begin(), taken.end(), number) != taken.end();
}
} // namespace

std::vector<int> KujiRules::drawRandomTickets(int count, std::vector<int>& taken, const Rand& rand) {
    std::vector<int> drawn;
    for (int i = 0; i < count; ++i) {
        int number = 0;
        // Repeats until the number is free, which needs an unused one among 0 to 9999. Each pick
        // joins `taken` at once, so one call never yields duplicates.
        do {
            const int units = rand(0, 9);
            const int tens = rand(0, 9);
            const int hundreds = rand(0, 9);
            const int thousands = rand(0, 9);
            number = units + tens * 10 + hundreds * 100 + thousands * 1000;
        } while (isTaken(taken, number));
        taken.push_back(number);
        drawn.push_back(number);
    }
    return drawn;
}

std::vector<int> KujiRules::drawSequentialTickets(std::vector<int>& taken, const Rand& rand) {
    int base = 0;
    do {
        const int tens = rand(0, 9);
        const int hundreds = rand(0, 9);
        const int thousands = rand(0, 9);
        // The units digit stays 0, so the ten tickets share their first three digits: 2, 3 and 4
        // give 2340 to 2349. The highest base, 9990, still ends at 9999.
        base = tens * 10 + hundreds * 100 + thousands * 1000;
    } while (isTaken(taken, base));
    std::vector<int> drawn;
    for (int n = base; n < base + 10; ++n) {
        taken.push_back(n);
        drawn.push_back(n);
    }
    return drawn;
}

bool KujiRules::matchesTier(int ticket, int winning, int tier) {
    static const int kModulus[4] = {10000, 1000, 100, 10};
    if (tier < 1 || tier > 4) return false;
    // Tier 1 compares all four digits, tier 4 only the last: 1234 against 5634 matches tier 3 (34
    // and 34) but not tier 2 (234 and 634).
    const int m = kModulus[tier - 1];
    return ticket % m == winning % m;
}

void KujiRules::rigSlots(int favoured, const Rand& rand, int slots[10]) {
    const int a = rand(0, 9);
    const int b = rand(0, 9);
    for (int i = 0; i < 10; ++i) {
        // The slots a and b keep the caller's values; when both draws agree, nine slots are filled
        // instead of eight.
        if (i != a && i != b) slots[i] = favoured;
    }
}

KujiRules::Grade KujiRules::grade(int winning, const std::vector<int>& tickets) {
    Grade result;
    for (int ticket : tickets) {
        int best = kStatusNoPrize;
        for (int tier = 1; tier <= 4; ++tier) {
            if (!matchesTier(ticket, winning, tier)) continue;
            // Every matching tier is counted, not just the best: a ticket equal to the winning
            // number adds one to all four.
            ++result.counts[tier - 1];
            // Tiers run from the highest prize down, so the first match is the best.
            if (best == kStatusNoPrize) best = tier;
        }
        result.best.push_back(best);
    }
    return result;
}

int64_t KujiRules::tierPrize(int tier) {
    static const int64_t kPrize[4] = {2500000, 50000, 2500, 100};
    return tier >= 1 && tier <= 4 ? kPrize[tier - 1] : 0;
}

int64_t KujiRules::total(const Grade& grade) {
    int64_t sum = 0;
    // Prizes of all matched tiers add up: one full match brings 2500000 + 50000 + 2500 + 100 =
    // 2552600.
    for (int tier = 1; tier <= 4; ++tier) sum += grade.counts[tier - 1] * tierPrize(tier);
    return sum;
}

int KujiRules::addCapped(int cash, int64_t credit) { return Util::heldSum(cash, credit); }
