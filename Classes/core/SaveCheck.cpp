/*
 * Checks the game's files at start: it clears leftovers of unfinished writes, tests the save, the
 * settings and the master data copy, and moves a damaged save or settings file aside so that a new
 * one can start. The tests only report; checkAtStart decides what happens to each file. What the
 * player should be told gathers in one text, which takeNotice hands over. The check has to run
 * before the game opens app.db, because a database must not be renamed under an open connection.
 */
#include "core/SaveCheck.h"

#include <dirent.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <vector>

#include "Clock.h"
#include "FileUtils.h"
#include "Log.h"
#include "UserDefault.h"
#include "core/Util.h"

const char* const SaveCheck::kSaveNotice = "存檔已損壞，舊檔已另存，將開始新的存檔。";
const char* const SaveCheck::kSettingsNotice = "設定檔已損壞，舊檔已另存，設定已重設。";
const char* const SaveCheck::kBusyNotice = "存檔正被其他程式使用中，請關閉該程式後重新啟動遊戲。";

namespace {

// Filled by checkAtStart and emptied by takeNotice; two notices are separated by a line break.
std::string pendingNotice;
bool busySave = false;

// The tails SQLite adds to a database's name for its rollback journal, write-ahead log and
// shared-memory file.
const char* const kJournalTails[] = {"-journal", "-wal", "-shm"};
const char* const kKeptTail = ".kept";

bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

void addNotice(const char* text) {
    if (!pendingNotice.empty()) pendingNotice += "\n";
    pendingNotice += text;
}

} // namespace

// Returns a description of the damage, or an empty text when none was found; a missing file counts
// as no damage. A lock still held after the wait is reported through busy alone and leaves the
// text empty, so a caller that cares must look at busy first.
std::string SaveCheck::databaseFault(const std::string& path, bool writable, bool* busy) {
    if (busy) *busy = false;
    if (!exists(path)) return std::string();
    sqlite3* db = nullptr;
    // Without the create flag SQLite makes no new file here. Opening hardly reads the content, so
    // a file that is not a database usually shows itself only at the statement below.
    int rc = sqlite3_open_v2(path.c_str(), &db, writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY, nullptr);
    std::string fault;
    if (rc != SQLITE_OK) {
        fault = std::string("cannot be opened: ") + sqlite3_errstr(rc);
    } else {
        // Another program's lock is waited for, as every access of the game waits for it.
        sqlite3_busy_timeout(db, Util::kSaveBusyWaitMs);
        sqlite3_stmt* stmt = nullptr;
        rc = sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(stmt);
            if (rc == SQLITE_ROW) {
                const unsigned char* text = sqlite3_column_text(stmt, 0);
                const std::string first = text ? reinterpret_cast<const char*>(text) : "";
                // A sound database gives the single row "ok"; otherwise the first row names a
                // problem, cut to 200 bytes for the log.
                if (first != "ok") fault = "failed the integrity check: " + first.substr(0, 200);
                // SQLITE_ROW is not an error, so it is reset before the error test below.
                rc = SQLITE_OK;
            }
        }
        // The statement must be finalized before the close, or SQLite refuses to close the
        // connection. A null statement is accepted.
        sqlite3_finalize(stmt);
        if (fault.empty() && rc != SQLITE_OK) {
            // The low byte of an extended result code is its primary code: 517
            // (SQLITE_BUSY_SNAPSHOT) gives 5, SQLITE_BUSY.
            const int primary = rc & 0xff;
            if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) {
                if (busy) *busy = true;
            } else if (primary == SQLITE_NOTADB) fault = "not a database";
            else if (primary == SQLITE_CORRUPT) fault = "broken pages";
            else fault = std::string("cannot be read: ") + sqlite3_errstr(rc);
        }
    }
    // Needed after a failed open too, since SQLite usually hands back a handle even then.
    sqlite3_close(db);
    return fault;
}

// Renames the file to its own name plus ".damaged-" and the local time, and returns the new path.
// An empty text means the rename failed; the journal files then stay where they were, still beside
// their database.
std::string SaveCheck::moveAside(const std::string& path, std::time_t now) {
    std::tm local{};
    eng::clock::localTime(now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string target = path + ".damaged-" + stamp;
    // A second file moved within the same second gets "-2", the next "-3". A lone journal also
    // blocks a name, because SQLite would pair it with the database moved there.
    for (int n = 2; exists(target) || exists(target + "-journal"); ++n)
        target = path + ".damaged-" + stamp + "-" + std::to_string(n);
    eng::FileUtils* files = eng::FileUtils::getInstance();
    if (!files->renameFile(path, target)) return std::string();
    // The journal files go with the database, under names SQLite pairs with the new one.
    for (const char* tail : kJournalTails) {
        if (exists(path + tail)) files->renameFile(path + tail, target + tail);
    }
    return target;
}

// Returns how many files were removed; the folder must end with a slash, as names are appended
// directly. A folder that cannot be read gives 0.
int SaveCheck::removeUnfinishedWrites(const std::string& folder) {
    DIR* listing = ::opendir(folder.c_str());
    if (!listing) return 0;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        const size_t mark = name.rfind(".tmp-");
        // Something must precede ".tmp-" and exactly six characters must follow:
        // "app.db.tmp-a1B2c3" has its mark at 6 and 6 + 5 + 6 = 17 characters, so it passes.
        if (mark == std::string::npos || mark == 0 || name.size() != mark + 5 + 6) continue;
        bool suffix = true;
        for (size_t i = mark + 5; i < name.size(); ++i) suffix = suffix && std::isalnum(static_cast<unsigned char>(name[i]));
        if (suffix) names.push_back(name);
    }
    ::closedir(listing);
    // Removal waits until the listing is closed, so the folder does not change while it is being
    // read.
    int removed = 0;
    for (const std::string& name : names) {
        struct stat st;
        const std::string path = folder + name;
        // lstat does not follow symbolic links, so a link or a folder with a matching name is left
        // alone.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (::unlink(path.c_str()) == 0) {
            eng::log("removed %s, left by a write that never finished", name.c_str());
            ++removed;
        } else {
            eng::log("cannot remove %s, left by a write that never finished", name.c_str());
        }
    }
    return removed;
}

bool SaveCheck::saveBusy() { return busySave; }

// Returns true only when data.db is damaged; trouble with the save or the settings shows in the
// notice and the log instead.
bool SaveCheck::checkAtStart(std::time_t now) {
    const std::string folder = eng::FileUtils::getInstance()->getWritablePath();
    removeUnfinishedWrites(folder);

    // SQLite rolls back, or drops, the journal files of a database it opens; second names (hard links)
    // keep them for the moved-aside copy until the check has spoken.
    const std::string save = folder + "app.db";
    std::vector<std::string> kept;
    for (const char* tail : kJournalTails) {
        const std::string journal = save + tail;
        ::unlink((journal + kKeptTail).c_str());   // one a crash during an earlier check left
        if (exists(journal) && ::link(journal.c_str(), (journal + kKeptTail).c_str()) == 0) kept.push_back(tail);
    }
    struct stat saveFile;
    if (::stat(save.c_str(), &saveFile) == 0 && saveFile.st_size == 0)
        eng::log("save app.db is empty (0 bytes): a new save starts in it");
    const std::string saveFault = databaseFault(save, true, &busySave);
    for (const std::string& tail : kept) {
        const std::string journal = save + tail;
        // When the check found damage and SQLite removed the journal, its name is restored so that
        // moveAside takes it along. Otherwise the extra name is dropped.
        if (!saveFault.empty() && !exists(journal)) ::rename((journal + kKeptTail).c_str(), journal.c_str());
        else ::unlink((journal + kKeptTail).c_str());
    }
    // Tested before the fault, because a locked save has no fault text and must not be moved.
    if (busySave) {
        eng::log("save app.db is busy (another program holds it locked): it is left as it is");
        addNotice(kBusyNotice);
    } else if (!saveFault.empty()) {
        const std::string aside = moveAside(save, now);
        if (!aside.empty()) {
            eng::log("save app.db is damaged (%s): moved aside to %s; a new save starts", saveFault.c_str(),
                     aside.c_str());
            addNotice(kSaveNotice);
        } else {
            eng::log("save app.db is damaged (%s) and cannot be moved aside", saveFault.c_str());
        }
    }

    eng::UserDefault* settings = eng::UserDefault::getInstance();
    if (settings->isFileDamaged()) {
        const std::string aside = moveAside(settings->getFilePath(), now);
        if (!aside.empty()) {
            eng::log("settings file is damaged: moved aside to %s; the settings start again", aside.c_str());
            addNotice(kSettingsNotice);
            // Written only after the move, when the damaged file already has its new name.
            settings->flush();
        } else {
            eng::log("settings file is damaged and cannot be moved aside");
        }
    }

    // Opened read-only, and only reported: this copy is neither moved nor replaced here.
    const std::string dataFault = databaseFault(folder + "data.db", false);
    if (!dataFault.empty()) eng::log("master data copy data.db is damaged (%s)", dataFault.c_str());
    return !dataFault.empty();
}

// The swap empties the stored text, so a second call returns nothing new.
std::string SaveCheck::takeNotice() {
    std::string notice;
    notice.swap(pendingNotice);
    return notice;
}
