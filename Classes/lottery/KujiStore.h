#pragma once
// KujiStore: the lottery's writes that change several values of the save at once, each one save
// transaction (all or nothing): buying tickets with their price, settling a drawn day with its
// payout; and the cards' prizes, whose storing the player is told of. A failure is logged
// ("sql error => %d") and rolls the whole step back.
#include <vector>

class KujiStore {
public:
    KujiStore() = delete;

    // Stores each ticket with status 0 and the given purchase day, then the new cash. A negative cash
    // is not stored (the cash stays as it was).
    static bool buyTickets(const std::vector<int>& tickets, int buyDate, int newCash);

    // Scratch cards: the day's count, then the stock, then (unless negative) the new cash.
    static bool buyScratchCards(int date, int dayCount, int stock, int newCash);

    // The cards' prizes: the new cash, the new gold wings; false (logged) when it could not be stored.
    static bool setMoney(int cash);
    static bool setGoldWing(int wings);

    // Settles a drawn day in this order: "start_roulette" 0, every ticket of the day 999, each ticket
    // with a prize its best tier (tickets[i] with best[i]; 999 entries are left as they are), the
    // new cash.
    static bool settleDay(int buyDate, const std::vector<int>& tickets, const std::vector<int>& best, int newCash);
};
