#pragma once
// The start-up check of the player's files in the writable path: the save database "app.db", the
// settings file and the master-data copy "data.db". A save or settings file that cannot be read (not a
// database, broken pages, a failed integrity check; a settings file that does not parse) is moved aside
// under a dated name, never deleted (a database with its journal files), and the game starts a new one;
// the player is told once by the loading screen (takeNotice). A damaged master-data copy is replaced
// from the package by the start-up copy. A save that another program holds locked is waited for
// (Util::kSaveBusyWaitMs) and, still held, reported as busy and left as it is: it is no damage. An
// empty (0-byte) save is a new one. Writes a crash cut short leave "NAME.tmp-XXXXXX" files in the
// writable path; they are removed. Everything done is logged.
#include <ctime>
#include <string>

class SaveCheck {
public:
    // "" when the database file is sound or missing; otherwise what is wrong with it. The save is
    // opened for writing, so that a transaction a crash left unfinished is rolled back first (that is
    // not damage); the master-data copy read-only. A file another connection keeps locked past the
    // busy wait is no damage either: "" with *busy set (when busy is given).
    static std::string databaseFault(const std::string& path, bool writable, bool* busy = nullptr);

    // Renames `path` (and "-journal", "-wal", "-shm" beside it) to path + ".damaged-YYYYMMDD-HHMMSS"
    // (the game's local time of `now`; "-2", "-3" ... added when taken). The new name, "" when the rename failed.
    static std::string moveAside(const std::string& path, std::time_t now);

    // The check at start, before the save tables are made: moves aside what cannot be read and keeps
    // the notice for the player. Returns true when the master-data copy is damaged.
    static bool checkAtStart(std::time_t now);

    // The notice for the player ("" when there is none); given once.
    static std::string takeNotice();

    // Whether the last check found the save held by another program: the game cannot go on with it.
    static bool saveBusy();

    // Removes the temporary files of writes that never finished ("NAME.tmp-" and six letters or
    // digits) from the folder; the number removed.
    static int removeUnfinishedWrites(const std::string& folder);

    static const char* const kSaveNotice;
    static const char* const kSettingsNotice;
    static const char* const kBusyNotice;
};
