// debtgame-server: the local game server (see ServerCli.h for the command line).
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <pthread.h>

#include <memory>

#include "Clock.h"
#include "GameServer.h"
#include "ServerCli.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const char* envKey = std::getenv("DEBTGAME_PROMO_KEY");
    gameserver::CommandLine command;
    std::string error;
    if (!gameserver::parseCommandLine(args, envKey ? envKey : "", &command, &error)) {
        std::cerr << "debtgame-server: " << error << "\n" << gameserver::usageText();
        return 2;
    }
    if (command.action == gameserver::CommandLine::Action::Help) {
        std::cout << gameserver::usageText();
        return 0;
    }
    // The signing constant comes from the environment only (a command line is visible to other users).
    const char* signingKey = std::getenv("DEBTGAME_SIGNING_KEY");
    command.options.signingKey = signingKey ? signingKey : "";
    if (command.action != gameserver::CommandLine::Action::Serve)
        return gameserver::runOperatorCommand(command, std::cout, std::cerr);

    // Interrupt and terminate end the serving; the serving threads inherit the blocked mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    // The clock of a scripted run, when the wrapper shares one (see --clock-file).
    std::unique_ptr<eng::FileClock> sharedClock;
    if (!command.options.clockFile.empty()) {
        sharedClock = std::make_unique<eng::FileClock>(command.options.clockFile);
        eng::clock::setWallClock(sharedClock.get());
    }
    gameserver::GameServer server(command.options);
    if (!server.start(&error)) {
        std::cerr << "debtgame-server: " << error << "\n";
        return 1;
    }
    std::printf("listening on %d\n", server.port());
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stopSignals, &signal);
    server.stop();
    eng::clock::setWallClock(nullptr);
    return 0;
}
