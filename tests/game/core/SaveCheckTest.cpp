// The start-up check of the player's files: a damaged save or settings file is moved aside under a dated
// name with its journal, a new one starts, the player gets one notice and the log says what happened;
// a sound save, and one a crash left in the middle of a transaction, are kept as they are.
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "GameTestSupport.h"
#include "core/SaveCheck.h"
#include "core/UtilKeys.h"

namespace {

using game_test::execSql;
using game_test::selectRows;

// A file that cannot be opened reads as an empty string, the same as a file of zero bytes, so
// tests that depend on its presence check that apart.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Truncation makes the new bytes the whole file, and writing "" leaves a file of zero bytes rather
// than none. The stream closes on return, so the next reader sees everything.
void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

class SaveCheckTest : public game_test::WritablePathTest {
protected:
    void TearDown() override {
        // The pending notice is held behind static calls and outlives the fixture. Taking it here
        // clears it, so a test that stops early cannot pass its notice on to the next one.
        SaveCheck::takeNotice();
        game_test::WritablePathTest::TearDown();
    }
    // A save with a player and enough rows to span many pages.
    void makeSave() {
        Util::create_user_tables();
        execSql(savePath(), "INSERT INTO user_status (uno,uuid,name,money) VALUES(7,'device-1','阿明',1234)");
        // One transaction around the 400 inserts spares SQLite a separate commit for each row.
        std::string rows = "BEGIN;";
        for (int i = 1; i <= 400; ++i)
            rows += "INSERT INTO user_kuji (kuji_no,status,buy_date) VALUES(" + std::to_string(i) + ",0,20240301);";
        execSql(savePath(), rows + "COMMIT;");
    }
    // Gives bare names, not paths. They are sorted because a directory iterator promises no order
    // and the tests compare with fixed lists.
    std::vector<std::string> filesStartingWith(const std::string& prefix) {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            const std::string name = entry.path().filename().string();
            // rfind with position 0 can match only at the start, so "app.db" finds the save
            // itself, its "-wal" and "-journal" files and copies moved aside, but not a name with
            // the prefix further in.
            if (name.rfind(prefix, 0) == 0) names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    // Must agree with the clock Util::init_db() reads: that call takes no time, yet the tests
    // expect the suffix 20240301-120000 from it as well as from checkAtStart(now).
    const std::time_t now = game_test::utcSeconds(2024, 3, 1);   // the test clock's time (UTC)
};

TEST_F(SaveCheckTest, ASoundSaveAndAMissingOneAreNotDamage) {
    // Asked before makeSave(), so there is no save yet. An empty fault text means nothing is
    // wrong, and a missing file counts as that.
    EXPECT_EQ(SaveCheck::databaseFault(savePath(), true), "");
    makeSave();
    EXPECT_EQ(SaveCheck::databaseFault(savePath(), true), "");
    EXPECT_FALSE(SaveCheck::checkAtStart(now));
    EXPECT_EQ(SaveCheck::takeNotice(), "");
    // The whole list is compared, so this also shows that no journal and no copy moved aside is
    // left beside the save.
    EXPECT_EQ(filesStartingWith("app.db"), std::vector<std::string>{"app.db"});
}

TEST_F(SaveCheckTest, AnEmptySaveIsANewSaveAndTheLogSaysSo) {
    writeBytes(savePath(), "");
    EXPECT_FALSE(SaveCheck::checkAtStart(now));
    EXPECT_EQ(SaveCheck::takeNotice(), "");
    EXPECT_FALSE(SaveCheck::saveBusy());
    EXPECT_TRUE(logs.contains("save app.db is empty (0 bytes): a new save starts in it"));
    EXPECT_EQ(filesStartingWith("app.db"), std::vector<std::string>{"app.db"});
    Util::create_user_tables();
    // Counts each table entry in the schema, so a table added to create_user_tables() changes the
    // 11 expected here.
    EXPECT_EQ(selectRows(savePath(), "SELECT count(*) FROM sqlite_master WHERE type='table'"),
              (std::vector<std::vector<std::string>>{{"11"}}));
}

// Another program's connection to the save, in a transaction that locks it.
class OtherProgram {
public:
    explicit OtherProgram(const std::string& path) {
        EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        // EXCLUSIVE takes the lock at once, where a plain BEGIN would wait for the first statement
        // that needs it. With a rollback journal it keeps other connections from reading too.
        EXPECT_EQ(sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    ~OtherProgram() { release(); }
    // May be called more than once: the handle is cleared after closing, so the destructor does
    // nothing when a test has already let go.
    void release() {
        if (!db) return;
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        db = nullptr;
    }

private:
    sqlite3* db = nullptr;
};

TEST_F(SaveCheckTest, ASaveHeldByAnotherProgramIsReportedBusyAndNeverMovedAside) {
    makeSave();
    {
        // The lock lasts exactly as long as this block; the checks after it run against the same
        // file once it is free.
        OtherProgram holder(savePath());
        EXPECT_FALSE(SaveCheck::checkAtStart(now));
        EXPECT_TRUE(SaveCheck::saveBusy());
        EXPECT_EQ(SaveCheck::takeNotice(), SaveCheck::kBusyNotice);
        EXPECT_TRUE(logs.contains("save app.db is busy (another program holds it locked): it is left as it is"));
        EXPECT_FALSE(logs.contains("damaged"));
        EXPECT_TRUE(filesStartingWith("app.db.damaged").empty());
        EXPECT_TRUE(exists(savePath()));
    }
    // Once it is let go, the same save is read as it was.
    EXPECT_FALSE(SaveCheck::checkAtStart(now));
    // The busy state describes the latest check, so a check that gets through clears what the one
    // before it set.
    EXPECT_FALSE(SaveCheck::saveBusy());
    EXPECT_EQ(SaveCheck::takeNotice(), "");
    EXPECT_EQ(selectRows(savePath(), "SELECT uno, money FROM user_status"),
              (std::vector<std::vector<std::string>>{{"7", "1234"}}));
}

TEST_F(SaveCheckTest, ASaveLetGoWhileTheCheckWaitsIsReadAsItIs) {
    makeSave();
    // The lock is taken on this thread before the other one starts, so the check cannot slip in
    // ahead of it.
    OtherProgram holder(savePath());
    // Let go well within the wait.
    std::thread later([&holder] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        holder.release();
    });
    EXPECT_FALSE(SaveCheck::checkAtStart(now));
    // The join has to come before holder goes out of scope: the thread uses it by reference, and
    // its destructor calls release() as well. A thread destroyed without a join would also end the
    // program.
    later.join();
    EXPECT_FALSE(SaveCheck::saveBusy());
    EXPECT_EQ(SaveCheck::takeNotice(), "");
    EXPECT_EQ(filesStartingWith("app.db"), std::vector<std::string>{"app.db"});
    EXPECT_EQ(Util::getUserNo(), 7);
}

TEST_F(SaveCheckTest, DamagedSavesAreMovedAsideWithTheirJournalFilesAndANewSaveStarts) {
    struct Case {
        const char* name;
        // Gets the path of a sound save fresh from makeSave() and spoils it in place.
        std::function<void(const std::string&)> damage;
        const char* logged;
    } cases[] = {
        {"garbage", [](const std::string& p) { writeBytes(p, std::string(5000, 'x')); }, "not a database"},
        {"header kept, pages overwritten",
         [](const std::string& p) {
             std::string bytes = readBytes(p);
             // More than 12288 bytes are needed so that the overwriting below reaches well past
             // the start of the file; the 400 rows of makeSave() provide them.
             ASSERT_GT(bytes.size(), 4096u * 3);
             // Leaves the first 4196 bytes alone, then changes every seventh byte to a value
             // worked out from its position, so each run does the same damage. At 4196 the product
             // is 130076, which leaves 28 in one byte.
             for (size_t i = 4096 + 100; i < bytes.size(); i += 7) bytes[i] = static_cast<char>(i * 31);
             writeBytes(p, bytes);
         },
         "app.db is damaged ("},
        {"cut short",
         [](const std::string& p) {
             std::string bytes = readBytes(p);
             // Keeps 13288 bytes, three blocks of 4096 and 1000 bytes of a fourth, so the file
             // ends partway through a block and the rows beyond are gone.
             writeBytes(p, bytes.substr(0, 4096 * 3 + 1000));
         },
         "app.db is damaged ("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the case before left, or makeSave() would insert its player into a save that
        // already exists.
        for (const std::string& f : filesStartingWith("app.db")) std::filesystem::remove(dir.file(f));
        makeSave();
        c.damage(savePath());
        // Taken after the damage and before init_db(), which puts a new save under this path.
        const std::string damaged = readBytes(savePath());
        // Journal files beside it go with it, also the ones SQLite drops when it opens the file.
        const bool withJournal = &c == &cases[0];
        // Only the first case has these files. The comparison by address works because c is a
        // reference into the array, not a copy.
        if (withJournal) {
            writeBytes(savePath() + "-wal", "log bytes");
            writeBytes(savePath() + "-journal", "journal bytes");
        }
        logs.clear();

        Util::init_db();

        const std::string aside = "app.db.damaged-20240301-120000";
        // The old file is kept byte for byte, its journal beside it under the paired name.
        EXPECT_TRUE(readBytes(dir.file(aside)) == damaged);
        if (withJournal) {
            EXPECT_EQ(readBytes(dir.file(aside + "-wal")), "log bytes");
            EXPECT_EQ(readBytes(dir.file(aside + "-journal")), "journal bytes");
        }
        EXPECT_FALSE(exists(savePath() + "-wal"));
        // In sorted order, as filesStartingWith() returns them: the bare name comes before its
        // longer forms, and "-journal" before "-wal".
        const std::vector<std::string> kept =
            withJournal ? std::vector<std::string>{aside, aside + "-journal", aside + "-wal"} : std::vector<std::string>{aside};
        EXPECT_EQ(filesStartingWith("app.db.damaged"), kept);
        // The hyphen limits this to files paired with the new save; the copies moved aside begin
        // with "app.db." and do not match.
        EXPECT_EQ(filesStartingWith("app.db-"), std::vector<std::string>{});
        EXPECT_TRUE(logs.contains("save app.db is damaged")) << c.name;
        EXPECT_TRUE(logs.contains(c.logged));
        EXPECT_TRUE(logs.contains("moved aside to " + dir.file(aside) + "; a new save starts"));
        // A new, working save: the tables are there, no player, and a write is kept.
        EXPECT_EQ(SaveCheck::databaseFault(savePath(), true), "");
        EXPECT_EQ(Util::getUserNo(), 0);
        Util::setUserDefaultInt("after", 3);
        EXPECT_EQ(Util::getUserDefaultInt("after"), 3);
        // Told once.
        EXPECT_EQ(SaveCheck::takeNotice(), SaveCheck::kSaveNotice);
        EXPECT_EQ(SaveCheck::takeNotice(), "");
        // A second start finds the new save sound, so it raises no notice of its own.
        Util::init_db();
        EXPECT_EQ(SaveCheck::takeNotice(), "");
        std::filesystem::remove(dir.file(aside));
        std::filesystem::remove(dir.file(aside + "-wal"));
        std::filesystem::remove(dir.file(aside + "-journal"));
    }
}

TEST_F(SaveCheckTest, AnUnfinishedTransactionIsRolledBackNotTakenForDamage) {
    makeSave();
    // A process that dies inside a transaction leaves its pages written and the hot journal beside them;
    // a copy of both taken at that moment stands for it.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(savePath().c_str(), &db), SQLITE_OK);
    // With a cache of one page SQLite has to write changed pages to the file before any commit.
    // The file then really holds uncommitted values, and the journal holds the old ones.
    sqlite3_exec(db, "PRAGMA cache_size=1; BEGIN; UPDATE user_status SET money=999999;"
                     "UPDATE user_kuji SET status=1;", nullptr, nullptr, nullptr);
    // Both files must be read while the transaction is open, since the rollback below restores the
    // pages and retires the journal.
    const std::string pages = readBytes(savePath());
    const std::string journal = readBytes(savePath() + "-journal");
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    // readBytes() gives "" for a missing file too. Without a journal there would be nothing to
    // roll back from, and the test would prove nothing.
    ASSERT_FALSE(journal.empty());
    // Written only after the connection is closed, so no open handle holds locks or cached pages
    // that disagree with the restored pair.
    writeBytes(savePath(), pages);
    writeBytes(savePath() + "-journal", journal);

    EXPECT_EQ(SaveCheck::databaseFault(savePath(), true), "");
    EXPECT_FALSE(SaveCheck::checkAtStart(now));
    EXPECT_EQ(SaveCheck::takeNotice(), "");
    // SQLite rolls a hot journal back when the file is next read, so the money is 1234 again and
    // not the 999999 that was in the pages.
    EXPECT_EQ(selectRows(savePath(), "SELECT money FROM user_status"), (std::vector<std::vector<std::string>>{{"1234"}}));
    EXPECT_EQ(selectRows(savePath(), "SELECT count(*) FROM user_kuji WHERE status=1"),
              (std::vector<std::vector<std::string>>{{"0"}}));
}

TEST_F(SaveCheckTest, ADamagedSettingsFileIsMovedAsideAndTheSettingsStartAgain) {
    // Four kinds of damage: XML cut off inside a value, no bytes at all, bytes that are not XML,
    // and well-formed XML whose top element is an array instead of a dictionary.
    for (const char* bytes : {"<plist><dict><key>uuid</key><string>abc", "", "\xff\xfe garbage",
                              "<?xml version=\"1.0\"?><plist><array/></plist>"}) {
        SCOPED_TRACE(bytes);
        for (const std::string& f : filesStartingWith("UserDefault.xml")) std::filesystem::remove(dir.file(f));
        auto* settings = eng::UserDefault::getInstance();
        writeBytes(settings->getFilePath(), bytes);
        // The settings object already exists, so it has to read the file again before it can know
        // of the damage.
        settings->reload();
        EXPECT_TRUE(settings->isFileDamaged());
        logs.clear();

        SaveCheck::checkAtStart(now);

        EXPECT_EQ(readBytes(dir.file("UserDefault.xml.damaged-20240301-120000")), bytes);
        EXPECT_TRUE(logs.contains("settings file is damaged: moved aside to"));
        EXPECT_EQ(SaveCheck::takeNotice(), SaveCheck::kSettingsNotice);
        // A sound file took its place; values set now are kept over a restart.
        EXPECT_FALSE(settings->isFileDamaged());
        settings->setStringForKey(keys::kUuid, "device-2");
        // Without the flush the value would be in memory only, and the reload would not show that
        // the file keeps it.
        ASSERT_TRUE(settings->flush());
        settings->reload();
        EXPECT_FALSE(settings->isFileDamaged());
        EXPECT_EQ(settings->getStringForKey(keys::kUuid), "device-2");
    }
}

TEST_F(SaveCheckTest, BothDamagedGiveBothNoticesAndTakenNamesGetANumber) {
    writeBytes(savePath(), "not a database at all, just some text that is long enough");
    // Takes the dated name the save would get at this time. The earlier copy must survive, so the
    // new one goes to the same name with "-2" added.
    writeBytes(dir.file("app.db.damaged-20240301-120000"), "an earlier one");
    writeBytes(eng::UserDefault::getInstance()->getFilePath(), "<plist>");
    eng::UserDefault::getInstance()->reload();

    SaveCheck::checkAtStart(now);

    EXPECT_EQ(readBytes(dir.file("app.db.damaged-20240301-120000")), "an earlier one");
    EXPECT_EQ(readBytes(dir.file("app.db.damaged-20240301-120000-2")),
              "not a database at all, just some text that is long enough");
    // Two notices come as one text, the save's first, parted by a line break, and a single take
    // hands over both.
    EXPECT_EQ(SaveCheck::takeNotice(), std::string(SaveCheck::kSaveNotice) + "\n" + SaveCheck::kSettingsNotice);
}

TEST_F(SaveCheckTest, ADamagedMasterCopyIsReplacedFromThePackage) {
    testing_support::TempDir package;
    auto* files = eng::FileUtils::getInstance();
    execSql(package.file("data.db"), "CREATE TABLE item(no integer); INSERT INTO item VALUES(1)");
    files->setResourceRoot(package.path());
    // 3000 bytes of value 1 lack the header an SQLite file begins with, hence "not a database" in
    // the log.
    writeBytes(dataPath(), std::string(3000, '\x01'));

    Util::init_db();

    EXPECT_TRUE(logs.contains("master data copy data.db is damaged (not a database)"));
    EXPECT_TRUE(logs.contains("damaged master data copy replaced from the package"));
    // Equal bytes show that the package's file itself was copied, not that an empty database was
    // started as happens for a save.
    EXPECT_EQ(readBytes(dataPath()), readBytes(package.file("data.db")));
    EXPECT_EQ(SaveCheck::databaseFault(dataPath(), false), "");
    EXPECT_EQ(SaveCheck::takeNotice(), "");   // nothing of the player's was lost
}

} // namespace
