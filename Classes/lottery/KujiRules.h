#pragma once
// KujiRules: the rules of the number lottery that do not depend on the screen: the count sheet's
// checks, the purchase checks, the ticket draws, grading against a winning number and the prizes.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class KujiRules {
public:
    KujiRules() = delete;

    static constexpr int kTicketPrice = 100;
    static constexpr int kTicketsPerDay = 10;
    static constexpr int kKindSequential = 1;
    static constexpr int kKindRandom = 2;
    static constexpr int kStatusWaiting = 0;
    static constexpr int kStatusNoPrize = 999;

    // The count sheet: the typed text against the largest count. Accepted: message empty and value
    // set; refused: the message to show in the sheet.
    struct CountCheck {
        int value = 0;
        std::string message;
        bool accepted() const { return message.empty(); }
    };
    static CountCheck checkCountInput(const std::string& text, int largest, const std::string& tooMany);

    // The buy button: "" opens the confirmation, anything else is the balloon to show.
    static std::string checkTicketPurchase(int ticketsToday, int64_t cash, int count, int kind);

    // A random integer in [a, b] (Util::getRand in the game).
    using Rand = std::function<int(int, int)>;
    // Random tickets: `count` numbers not in `taken` (which the new ones join), four digits each drawn
    // units first.
    static std::vector<int> drawRandomTickets(int count, std::vector<int>& taken, const Rand& rand);
    // A sequential set: a base ending in 0 that is not taken (tens digit drawn first), then the ten
    // numbers base .. base + 9.
    static std::vector<int> drawSequentialTickets(std::vector<int>& taken, const Rand& rand);

    // A rigged wheel: two exempt slots drawn, a then b (they may be the same slot); every other slot of
    // the ten shows the favoured digit, the exempt ones keep their own numbers.
    static void rigSlots(int favoured, const Rand& rand, int slots[10]);

    // Grading: counts[t - 1] is the number of tickets that match tier t (the last 5 - t digits);
    // best[i] the best tier ticket i matched, 999 without a match.
    struct Grade {
        int counts[4] = {0, 0, 0, 0};
        std::vector<int> best;
    };
    static Grade grade(int winning, const std::vector<int>& tickets);
    static bool matchesTier(int ticket, int winning, int tier);
    // The prize of one count of each tier, in yuan.
    static int64_t tierPrize(int tier);
    // Every count paid (64 bits).
    static int64_t total(const Grade& grade);
    // cash + credit, held at INT32_MAX and never below 0.
    static int addCapped(int cash, int64_t credit);
};
