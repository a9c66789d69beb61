/*
 * Turns the server's arguments into a checked CommandLine and carries out the operator commands on
 * the store. parseCommandLine() reads the options in one pass, then checks which of them go
 * together, and last the values of the chosen action. runOperatorCommand() relies on that: it
 * converts the same strings again without looking at the result, so it must be given a CommandLine
 * that passed the parser. A new action needs an entry in the table, a case in checkValues() and a
 * case in runOperatorCommand().
 */
#include "ServerCli.h"

#include <map>

namespace gameserver {

namespace {

// Takes the number apart by decimal places: 20240315 / 100 is 202403, whose last two digits give
// month 3, and 20240315 % 100 gives day 15. A negative or short number fails the range test on the
// whole date.
bool validDate(int date) {
    int month = date / 100 % 100;
    int day = date % 100;
    return date >= 19000101 && date <= 99991231 && month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

// valueCount is how many arguments after the option belong to it; the parser takes exactly that
// many.
struct ActionSpec {
    CommandLine::Action action;
    size_t valueCount;
};

// Built at the first call and kept for the life of the process. The parser uses it both to
// recognise an action and to learn its value count.
const std::map<std::string, ActionSpec>& actions() {
    static const std::map<std::string, ActionSpec> a = {
        {"--set-maintenance", {CommandLine::Action::SetMaintenance, 1}},
        {"--add-owabi", {CommandLine::Action::AddOwabi, 3}},
        {"--add-no1", {CommandLine::Action::AddNo1, 3}},
        {"--add-yesterday-info", {CommandLine::Action::AddYesterdayInfo, 3}},
        {"--add-promo-app", {CommandLine::Action::AddPromoApp, 4}},
        {"--list-history", {CommandLine::Action::ListHistory, 1}},
        {"--set-slot-pool", {CommandLine::Action::SetSlotPool, 2}},
        {"--set-slot-winner", {CommandLine::Action::SetSlotWinner, 2}},
    };
    return a;
}

// Checks the action's values; false with a reason.
bool checkValues(CommandLine* c, std::string* error) {
    using A = CommandLine::Action;
    // The parser has stored exactly the table's valueCount strings, which is what allows the fixed
    // indexes below.
    const std::vector<std::string>& v = c->values;
    int n = 0;
    switch (c->action) {
    case A::SetMaintenance:
        if (v[0] != "on" && v[0] != "off") {
            *error = "--set-maintenance takes on or off";
            return false;
        }
        c->maintenanceOn = v[0] == "on";
        return true;
    case A::AddOwabi:
        if (v[0].empty() || v[1].empty()) {
            *error = "--add-owabi needs a title and a message";
            return false;
        }
        // `n` only receives the number for the test; the text stays in values and is converted
        // again when the command runs.
        if (!parseInt(v[2], &n) || n < 1) {
            *error = "--add-owabi POINTS must be a whole number of at least 1";
            return false;
        }
        return true;
    case A::AddNo1:
        for (size_t i = 0; i < 3; ++i) {
            // The lower bound depends on the position: level and girl start at 1, money at 0. So
            // "3 1 0" passes and "0 1 0" is refused.
            if (!parseInt(v[i], &n) || n < (i == 2 ? 0 : 1)) {
                *error = "--add-no1 takes LEVEL GIRL_NO MONEY as whole numbers (level and girl from 1)";
                return false;
            }
        }
        return true;
    case A::AddYesterdayInfo:
        for (size_t i = 0; i < 3; ++i) {
            // Only LEVEL and GIRL_NO have a lower bound; the player number in front just has to be
            // a whole number.
            if (!parseInt(v[i], &n) || (i > 0 && n < 1)) {
                *error = "--add-yesterday-info takes UNO LEVEL GIRL_NO as whole numbers";
                return false;
            }
        }
        return true;
    case A::ListHistory:
        if (!parseInt(v[0], &n)) {
            *error = "--list-history takes a player number";
            return false;
        }
        return true;
    case A::AddPromoApp:
        for (const std::string& s : v) {
            if (s.empty()) {
                *error = "--add-promo-app needs four texts";
                return false;
            }
        }
        return true;
    case A::SetSlotPool:
        // `n` holds the machine first and the pool afterwards, so the order of the tests matters:
        // isSlotMachine() must see it before the second parseInt() overwrites it.
        if (!parseInt(v[0], &n) || !isSlotMachine(n) || !parseInt(v[1], &n) || n < 1) {
            *error = "--set-slot-pool takes a machine (50, 500, 2000, 5000 or 20000) and a pool of at least 1";
            return false;
        }
        return true;
    case A::SetSlotWinner:
        // size() counts bytes, not characters: 21 characters of three UTF-8 bytes each make 63 and
        // fit, 22 make 66 and are refused.
        if (!parseInt(v[0], &n) || !isSlotMachine(n) || v[1].empty() || v[1].size() > 64) {
            *error = "--set-slot-winner takes a machine (50, 500, 2000, 5000 or 20000) and a name of 1 to 64 bytes";
            return false;
        }
        return true;
    // Serving has no values to check, and for help the parser returns before it gets here.
    case A::Serve:
    case A::Help:
        break;
    }
    return true;
}

} // namespace

const char* usageText() {
    return "usage:\n"
           "  debtgame-server --db PATH [--port N] [--promo-key KEY] [--maintenance] [--clock-file FILE]\n"
           "      serve on 127.0.0.1 (port 0 or none: a free one, printed as \"listening on PORT\");\n"
           "      the access key may come from DEBTGAME_PROMO_KEY instead; the signing constant of signed\n"
           "      requests comes from DEBTGAME_SIGNING_KEY only; with --clock-file the server's time is the\n"
           "      one a scripted run writes into FILE (Unix microseconds), the system's while it holds none\n"
           "  debtgame-server --db PATH --set-maintenance on|off\n"
           "  debtgame-server --db PATH --add-owabi TITLE MESSAGE POINTS [--uno N]\n"
           "      an apology gift of POINTS gold wings, for player N or for every player\n"
           "  debtgame-server --db PATH --add-no1 LEVEL GIRL_NO MONEY [--date YYYYMMDD]\n"
           "  debtgame-server --db PATH --add-yesterday-info UNO LEVEL GIRL_NO [--date YYYYMMDD]\n"
           "      yesterday's cabaret results (the date defaults to yesterday)\n"
           "  debtgame-server --db PATH --add-promo-app APP_ID URL_SCHEME PACKAGE STORE_ID\n"
           "  debtgame-server --db PATH --list-history UNO\n"
           "      a player's repayment days: cash, level, repaid, debt, clears, gold wings, paid (1) or not (0)\n"
           "  debtgame-server --db PATH --set-slot-pool SNO POOL\n"
           "  debtgame-server --db PATH --set-slot-winner SNO NAME\n"
           "      a slot machine's jackpot pool, and the last winner its machine shows\n"
           "  debtgame-server --help\n";
}

bool parseCommandLine(const std::vector<std::string>& args, const std::string& promoKeyFromEnvironment,
                      CommandLine* out, std::string* error) {
    CommandLine c;
    // The environment's key goes in first, so a --promo-key met later simply overwrites it.
    c.options.promoKey = promoKeyFromEnvironment;
    // These record that an option was given at all, which its value can't always tell: --port 0 is
    // a valid choice, for instance. The checks after the loop need them.
    bool haveAction = false, havePort = false, haveUno = false, haveDate = false, haveClock = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument as it stands, even one that begins with dashes, and moves `i`
        // onto it so that the loop goes on behind it.
        auto needValue = [&](std::string* value) {
            if (i + 1 >= args.size()) {
                *error = a + " needs a value";
                return false;
            }
            *value = args[++i];
            return true;
        };
        std::string value;
        if (a == "--help" || a == "-h") {
            // Ends the parsing at once: what follows is not looked at, --db is not needed, and
            // only the action of *out is set. A mistake earlier on the line is still reported
            // first.
            out->action = CommandLine::Action::Help;
            return true;
        } else if (a == "--db") {
            if (!needValue(&c.options.dbPath)) return false;
        } else if (a == "--port") {
            int port = 0;
            if (!needValue(&value)) return false;
            if (!parseInt(value, &port) || port < 0 || port > 65535) {
                *error = "--port takes a number from 0 to 65535";
                return false;
            }
            c.options.port = port;
            havePort = true;
        } else if (a == "--promo-key") {
            if (!needValue(&c.options.promoKey)) return false;
        } else if (a == "--maintenance") {
            c.options.maintenance = true;
        } else if (a == "--clock-file") {
            if (!needValue(&c.options.clockFile)) return false;
            haveClock = true;
        } else if (a == "--uno") {
            if (!needValue(&value)) return false;
            // 0 is refused because c.uno == 0 already means that no player was named and the gift
            // is for everyone.
            if (!parseInt(value, &c.uno) || c.uno == 0) {
                *error = "--uno takes a player number other than 0";
                return false;
            }
            haveUno = true;
        } else if (a == "--date") {
            if (!needValue(&value)) return false;
            // The length is tested besides the number, so a longer text such as 020240315 is
            // refused whatever it converts to.
            if (value.size() != 8 || !parseInt(value, &c.date) || !validDate(c.date)) {
                *error = "--date takes YYYYMMDD";
                return false;
            }
            haveDate = true;
        } else if (actions().count(a)) {
            // Only one action and one list of values can be held, so a second action is refused,
            // even the same one again.
            if (haveAction) {
                *error = "one operator command at a time";
                return false;
            }
            const ActionSpec& spec = actions().at(a);
            // With 5 arguments and --add-owabi at index 2, 2 + 3 >= 5 holds: only two values
            // follow, and it is refused. With 6 arguments the last value is at index 5 and it
            // passes.
            if (i + spec.valueCount >= args.size()) {
                *error = a + " needs " + std::to_string(spec.valueCount) + " value(s)";
                return false;
            }
            c.action = spec.action;
            // Copies the arguments from i + 1 up to and including i + valueCount; the end iterator
            // is one past the last.
            c.values.assign(args.begin() + static_cast<long>(i) + 1,
                            args.begin() + static_cast<long>(i + 1 + spec.valueCount));
            // Steps over the values, so they are not read as options: a gift titled --help is just
            // a title.
            i += spec.valueCount;
            haveAction = true;
        } else {
            *error = "unknown option " + a;
            return false;
        }
    }
    // An empty path counts as a missing one.
    if (c.options.dbPath.empty()) {
        *error = "--db PATH is needed";
        return false;
    }
    using A = CommandLine::Action;
    // These checks wait until the loop is over because options may come in any order: --uno can
    // stand before the --add-owabi it belongs to.
    if (haveUno && c.action != A::AddOwabi) {
        *error = "--uno goes with --add-owabi";
        return false;
    }
    if (haveDate && c.action != A::AddNo1 && c.action != A::AddYesterdayInfo) {
        *error = "--date goes with --add-no1 or --add-yesterday-info";
        return false;
    }
    // The maintenance switch needs no separate flag, since it can only be turned on here. With an
    // operator command, the lasting setting is changed by --set-maintenance instead.
    if (c.action != A::Serve && (havePort || c.options.maintenance || haveClock)) {
        *error = "--port, --maintenance and --clock-file are for serving";
        return false;
    }
    // Comes last, and *out is filled only after it: on an error the caller's CommandLine is left
    // as it was.
    if (!checkValues(&c, error)) return false;
    *out = std::move(c);
    return true;
}

int runOperatorCommand(const CommandLine& c, std::ostream& out, std::ostream& err) {
    using A = CommandLine::Action;
    // Exit codes: 2 for an action that doesn't belong here, 1 when the store can't be opened or
    // the change isn't stored, 0 when it is done.
    if (c.action == A::Serve || c.action == A::Help) {
        err << "not an operator command\n";
        return 2;
    }
    Store store;
    std::string error;
    if (!store.open(c.options.dbPath, &error)) {
        err << error << "\n";
        return 1;
    }
    const std::vector<std::string>& v = c.values;
    int a = 0, b = 0, d = 0;
    // 0 stands for "no --date given"; the parser can't let a real 0 through, as validDate()
    // refuses it.
    int date = c.date != 0 ? c.date : yesterdayDate();
    // Stays false until a case reports success, so all failures end in the one message after the
    // switch.
    bool ok = false;
    switch (c.action) {
    case A::SetMaintenance:
        ok = store.setMaintenance(c.maintenanceOn);
        if (ok) out << "maintenance " << (c.maintenanceOn ? "on" : "off") << "\n";
        break;
    case A::AddOwabi: {
        // The result is not looked at, here and in the other cases: checkValues() has already
        // converted the same text.
        parseInt(v[2], &a);
        // Gives the new gift's number, of which only a positive one counts as success. A player
        // number of 0 makes the gift one for every player.
        int no = store.addOwabi(v[0], v[1], a, c.uno);
        ok = no > 0;
        if (ok) {
            out << "gift " << no << " of " << a << " gold wings added for ";
            if (c.uno == 0)
                out << "every player\n";
            else
                out << "player " << c.uno << "\n";
        }
        break;
    }
    case A::AddNo1:
        parseInt(v[0], &a);
        parseInt(v[1], &b);
        parseInt(v[2], &d);
        // The values are in command-line order: `a` is the level, shown as the club, `b` the
        // hostess and `d` the money.
        ok = store.setYesterdayNo1(date, a, b, d);
        if (ok) out << "No.1 of club " << a << " on " << date << ": hostess " << b << " with " << d << "\n";
        break;
    case A::AddYesterdayInfo:
        // Here the player comes first, so `b` is the club and `d` the hostess, unlike in the case
        // above.
        parseInt(v[0], &a);
        parseInt(v[1], &b);
        parseInt(v[2], &d);
        ok = store.addYesterdayGift(date, a, b, d);
        if (ok) out << "gift of player " << a << " to hostess " << d << " of club " << b << " on " << date << "\n";
        break;
    case A::ListHistory:
        parseInt(v[0], &a);
        // Only reads. With no records for the player it prints nothing and still counts as
        // success, so the exit code is 0.
        for (const HistoryRecord& r : store.histories(a)) {
            out << "player " << r.uno << ": cash " << r.money << ", level " << r.level << ", repaid " << r.repaid
                << ", debt " << r.debt << ", clears " << r.clears << ", gold wings " << r.wings << ", paid " << r.paid
                << "\n";
        }
        ok = true;
        break;
    case A::AddPromoApp:
        // The four texts fill PromoApp's members in order, as the usage lists them: app id, URL
        // scheme, package, store id.
        ok = store.addPromoApp(PromoApp{v[0], v[1], v[2], v[3]});
        if (ok) out << "promoted app " << v[0] << " (" << v[2] << ") added\n";
        break;
    case A::SetSlotPool:
        parseInt(v[0], &a);
        parseInt(v[1], &b);
        ok = setSlotPool(store, a, b);
        if (ok) out << "jackpot pool of machine " << a << ": " << b << "\n";
        break;
    case A::SetSlotWinner:
        parseInt(v[0], &a);
        // The name is passed on as text; only the machine is a number here.
        ok = setSlotWinner(store, a, v[1]);
        if (ok) out << "last jackpot winner of machine " << a << ": " << v[1] << "\n";
        break;
    case A::Serve:
    case A::Help:
        break;
    }
    // Nothing was printed to `out` in this case, since the change commands above report only after
    // success.
    if (!ok) {
        err << "the change could not be stored in " << c.options.dbPath << "\n";
        return 1;
    }
    return 0;
}

} // namespace gameserver
