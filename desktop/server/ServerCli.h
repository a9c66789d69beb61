#pragma once
// The command line of debtgame-server: serving, and the operator commands that change its file.
//
//   debtgame-server --db PATH [--port N] [--promo-key KEY] [--maintenance]
//   debtgame-server --db PATH --set-maintenance on|off
//   debtgame-server --db PATH --add-owabi TITLE MESSAGE POINTS [--uno N]
//   debtgame-server --db PATH --add-no1 LEVEL GIRL_NO MONEY [--date YYYYMMDD]
//   debtgame-server --db PATH --add-yesterday-info UNO LEVEL GIRL_NO [--date YYYYMMDD]
//   debtgame-server --db PATH --add-promo-app APP_ID URL_SCHEME PACKAGE STORE_ID
//   debtgame-server --db PATH --list-history UNO
//   debtgame-server --db PATH --set-slot-pool SNO POOL
//   debtgame-server --db PATH --set-slot-winner SNO NAME
//   debtgame-server --help
//
// The access key may also come from DEBTGAME_PROMO_KEY (preferred: a command line is visible to other
// users of the machine); --promo-key wins when both are given. The signing constant that signed requests
// (the cabaret's gift upload) are checked with comes from DEBTGAME_SIGNING_KEY only; without it they are
// refused.
#include <ostream>
#include <string>
#include <vector>

#include "GameServer.h"

namespace gameserver {

struct CommandLine {
    enum class Action { Serve, Help, SetMaintenance, AddOwabi, AddNo1, AddYesterdayInfo, AddPromoApp, SetSlotPool,
                        SetSlotWinner, ListHistory };
    Action action = Action::Serve;
    ServerOptions options;
    bool maintenanceOn = false;        // --set-maintenance
    std::vector<std::string> values;   // the action's own values, checked
    int uno = 0;                       // --uno (0: every player)
    int date = 0;                      // --date (0: yesterday)
};

// False with a reason for unknown options, missing or bad values, or a missing --db.
bool parseCommandLine(const std::vector<std::string>& args, const std::string& promoKeyFromEnvironment,
                      CommandLine* out, std::string* error);
const char* usageText();

// Runs an operator command (any action but Serve and Help) on the file; prints what it did. Returns the
// process exit code.
int runOperatorCommand(const CommandLine& command, std::ostream& out, std::ostream& err);

} // namespace gameserver
