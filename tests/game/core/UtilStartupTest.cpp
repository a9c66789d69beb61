// Start-up and resume: the master-data copy, the save tables, the requests of a registered player
// (and none without one), the interstitial preload and the button gate.
#include <filesystem>

#include "GameServerTestSupport.h"
#include "TempDir.h"
#include "core/UtilKeys.h"

using game_test::ServerTest;
using platform::Command;

namespace {

// These tests run start-up, registration and resume against a temporary save folder and a local
// server, then inspect the files, the database rows and the requests sent. Start-up copies the
// packaged master data into the writable folder and creates the save tables, while the player's
// own rows stay in a separate save file. Requests depend on a player row: without one, resume
// sends nothing. They are asynchronous, so a test pumps before it counts them. The fresh-install
// case has its own fixture, which records platform commands and starts its own server.
class StartupTest : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        // Canned replies for the three requests a resume can send. "-1" leaves the time-error flag
        // as it is.
        server.get("/api/gettime.php", "-1");
        server.post("/api/kyaba_getYesterdayNo1.php", "-999");
        server.post("/api/kyaba_getYesterdayInfo.php", "-999");
    }
    // Packages its own master copy, so a test can change it.
    void usePackage(const std::string& content) {
        // Points the resource root at the test's own folder. Empty content means that no packaged
        // copy exists, so a file left by an earlier call is removed.
        auto* files = eng::FileUtils::getInstance();
        files->setResourceRoot(package.path());
        if (content.empty()) {
            if (files->isFileExist(package.file("data.db"))) files->removeFile(package.file("data.db"));
        } else {
            ASSERT_TRUE(files->writeStringToFile(content, package.file("data.db")));
        }
    }
    std::string writableCopy() { return eng::FileUtils::getInstance()->getStringFromFile(dataPath()); }
    void writeFile(const std::string& name) {
        ASSERT_TRUE(eng::FileUtils::getInstance()->writeStringToFile("partial", dir.file(name)));
    }
    // Sorted by name so the list can be compared directly with kTables, which must be kept in the
    // same order.
    std::vector<std::string> tables() {
        std::vector<std::string> names;
        for (const auto& r : rows("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name"))
            names.push_back(r[0]);
        return names;
    }

    testing_support::TempDir package;
};

// The whole schema of the save file in name order. A table added at start-up has to be added here
// too, and to the count of 11 log lines in the fresh-install test.
const std::vector<std::string> kTables = {"clear_level", "run_horse", "scratch", "scratch_buy", "user_default_int",
                                          "user_item", "user_kuji", "user_kyaba_manzoku_rate", "user_status",
                                          "yesterday_kyaba", "yesterday_kyaba_ranking"};

class FreshStartupTest : public game_test::WritablePathTest {
protected:
    void TearDown() override {
        // The client is shared by the process. It is destroyed here so that no request or
        // connection carries over into the next test.
        eng::HttpClient::destroyInstance();
        game_test::WritablePathTest::TearDown();
    }
    platform::ScopedRecordingPlatform rec;
};

TEST_F(FreshStartupTest, AFreshInstallGetsTablesAndTheMasterCopyAndSendsNothing) {
    testing_support::LoopbackServer server;
    platform::AppConfig config;
    config.set("DEBTGAME_GAME_SERVER", server.baseUrl());
    platform::AppConfig::setCurrent(config);
    // Any value other than 0 will do: it shows that start-up really resets the button gate.
    Util::setOnlyButton(5);

    Util::initApp();

    auto* files = eng::FileUtils::getInstance();
    // Compared byte by byte, since the copy has to equal the packaged file.
    EXPECT_EQ(files->getDataFromFile(dataPath()), files->getDataFromFile(files->fullPathForFilename("data.db")));
    auto names = game_test::selectRows(savePath(), "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name");
    ASSERT_EQ(names.size(), kTables.size());
    for (size_t i = 0; i < kTables.size(); ++i) EXPECT_EQ(names[i][0], kTables[i]);
    EXPECT_EQ(game_test::selectRows(savePath(), "SELECT * FROM user_status").size(), 0u);
    // The default of -1 tells a stored 0 from a missing key.
    EXPECT_EQ(eng::UserDefault::getInstance()->getIntegerForKey(keys::kOnlyButtonId, -1), 0);
    EXPECT_EQ(rec.commands().sent(), (std::vector<Command>{{"load_interstitial", ""}}));
    // Nothing is pumped here, so the queue is checked as well: a request could be waiting without
    // having reached the server.
    EXPECT_EQ(eng::HttpClient::getInstance()->pendingCount(), 0u);
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_TRUE(logs.contains("writable path " + dir.path()));
    EXPECT_TRUE(logs.contains("write data.db"));
    EXPECT_EQ(logs.count("table succeed"), 11u);
    // The configuration is global, and the server it names disappears with this test.
    platform::AppConfig::setCurrent(platform::AppConfig());
}

TEST_F(StartupTest, ASecondStartKeepsTheSaveAndTakesTheNewMasterData) {
    usePackage("master v1");
    Util::initApp();
    EXPECT_EQ(writableCopy(), "master v1");
    insertPlayer(7);
    Util::setMoney(1234);
    Util::setUserDefaultInt("tutorial1", 1);
    pump();

    usePackage("master v2");
    Util::initApp();
    EXPECT_EQ(writableCopy(), "master v2");
    // "master v2" is 9 bytes long. The master data is replaced on each start, while the rows of
    // the save database are kept.
    EXPECT_TRUE(logs.contains("data size 9"));
    EXPECT_EQ(Util::getUserNo(), 7);
    EXPECT_EQ(Util::getMoney(), 1234);
    EXPECT_EQ(Util::getUserDefaultInt("tutorial1"), 1);
    EXPECT_EQ(tables(), kTables);
}

TEST_F(StartupTest, AMissingPackagedCopyLeavesThePreviousOneWhole) {
    usePackage("master v1");
    Util::init_db();
    usePackage("");
    // Drops the log of the first, successful copy, which would otherwise break the check below
    // that nothing was written.
    logs.clear();
    Util::init_db();
    EXPECT_EQ(writableCopy(), "master v1");
    EXPECT_TRUE(logs.contains("packaged data.db could not be read: the previous copy stays"));
    EXPECT_FALSE(logs.contains("write data.db"));
    EXPECT_EQ(tables(), kTables);   // start-up goes on
}

TEST_F(StartupTest, TheCopyLeavesNoTemporaryFilesBehind) {
    usePackage("master v1");
    Util::init_db();
    // The second run replaces an existing file, the case in which a leftover beside it would be
    // most likely to show.
    Util::init_db();
    std::vector<std::string> dataFiles;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        std::string name = entry.path().filename().string();
        // A prefix match, so that temporary names such as "data.db.tmp-..." are collected too and
        // make the comparison fail.
        if (name.rfind("data.db", 0) == 0) dataFiles.push_back(name);
    }
    EXPECT_EQ(dataFiles, (std::vector<std::string>{"data.db"}));
}

TEST_F(StartupTest, WritesAKillCutShortLeaveNoFilesBehindForGood) {
    usePackage("master v1");
    // What a kill during the copy, a settings flush and a list write leaves; and files that only look alike.
    const std::vector<std::string> left = {"data.db.tmp-AbC123", "UserDefault.xml.tmp-x9Y8z7", "applist.svd.tmp-000000"};
    // Each of these misses the pattern of a name followed by ".tmp-" and six characters: a suffix
    // of five, a suffix of three, no name in front, and an extra extension behind.
    const std::vector<std::string> kept = {"notes.tmp-12345", "data.db.tmp-abc", ".tmp-abcdef", "mine.tmp-abcdef.txt"};
    for (const std::string& name : left) writeFile(name);
    for (const std::string& name : kept) writeFile(name);
    // The directory's name does match the pattern, so it survives only because it is not a file.
    std::filesystem::create_directory(dir.file("backup.tmp-qwerty"));
    Util::init_db();
    for (const std::string& name : left) {
        EXPECT_FALSE(std::filesystem::exists(dir.file(name))) << name;
        EXPECT_TRUE(logs.contains("removed " + name + ", left by a write that never finished"));
    }
    for (const std::string& name : kept) EXPECT_TRUE(std::filesystem::exists(dir.file(name))) << name;
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("backup.tmp-qwerty")));
    EXPECT_EQ(writableCopy(), "master v1");
}

TEST_F(StartupTest, RegistrationStartsTheResumeRequests) {
    Util::initUserStatus(4321, "device-uuid", "阿明");
    EXPECT_EQ(Util::getUserNo(), 4321);
    EXPECT_EQ(Util::getUserName(), "阿明");
    EXPECT_EQ(rows("SELECT uuid FROM user_status"), (std::vector<std::vector<std::string>>{{"device-uuid"}}));
    EXPECT_TRUE(logs.contains("register uuid => device-uuid"));
    // Registration itself triggers the resume requests; the test never calls app_resume().
    pump();
    EXPECT_EQ(requestsTo("/api/gettime.php"), 1u);
    EXPECT_EQ(requestsTo("/api/kyaba_getYesterdayNo1.php"), 1u);
    EXPECT_EQ(requestsTo("/api/kyaba_getYesterdayInfo.php"), 1u);
    EXPECT_EQ(server.lastRequest().body, "uno=4321");
}

TEST_F(StartupTest, ANewPlayerIsRegisteredWithItsStartingValuesInOneRow) {
    Util::registerPlayer(4321, "device-uuid", "阿明", 5, 15000, 50000, 1);
    EXPECT_EQ(rows("SELECT uno, uuid, name, level, money, syakin, gold_wing FROM user_status"),
              (std::vector<std::vector<std::string>>{{"4321", "device-uuid", "阿明", "5", "15000", "50000", "1"}}));
    pump();
    EXPECT_EQ(requestsTo("/api/gettime.php"), 1u);
    // Nothing below 0 is stored.
    game_test::execSql(savePath(), "DELETE FROM user_status");
    // The old row is deleted first, so the single row read below can only come from this call.
    // Negative money, debt and wings are stored as 0.
    Util::registerPlayer(1, "u", "n", 5, -1, -2, -3);
    EXPECT_EQ(rows("SELECT money, syakin, gold_wing FROM user_status"),
              (std::vector<std::vector<std::string>>{{"0", "0", "0"}}));
    pump();
}

// The base fixture inserts no player, and that alone keeps the requests back, even though the
// server is ready to answer.
TEST_F(StartupTest, ResumeWithoutARegisteredPlayerSendsNothing) {
    Util::app_resume();
    pump();
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(StartupTest, ResumeOfARegisteredPlayerChecksTimeAndCabaretData) {
    insertPlayer(7);
    Util::app_resume();
    pump();
    EXPECT_EQ(requestsTo("/api/gettime.php"), 1u);
    EXPECT_EQ(requestsTo("/api/kyaba_getYesterdayNo1.php"), 1u);
    EXPECT_EQ(requestsTo("/api/kyaba_getYesterdayInfo.php"), 1u);

    // With current cabaret data only the time is checked.
    Util::setKyabaYesterdayNo1(1, 2, 3, Util::getDateInteger(-1), 1);
    // Resets the counters, so the total of 1 belongs to the second resume alone.
    server.clearRequests();
    Util::app_resume();
    pump();
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(requestsTo("/api/gettime.php"), 1u);
}

} // namespace
