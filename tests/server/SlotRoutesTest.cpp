// The slot machine's jackpot requests over loopback: the pool, signed stake reports and jackpot
// confirmations, the last winner, refusals and maintenance.
#include <gtest/gtest.h>

#include "GameServer.h"
#include "ServerCli.h"
#include "ServerTestSupport.h"

#include <sstream>
#include <vector>

using server_test::ServerFixture;

namespace {

// The signed text joins this constant and the numbers without separators: player 7, machine 50 and
// stake 250 give "0123456789abcdef750250".
const char* const kSigning = "0123456789abcdef";
// SHA-256 of the constant followed by the signed numbers, computed with a standard tool.
const char* const kSidReport = "f8ae3e3ff0e7f14f14237c5f3454d801219e26ee695522d525a947768e7e2924";   // 7 50 250
const char* const kSidCheck = "fb77f3b775a7cf8c179221e51986be228e985c8bda99aa56017baae07b8fa99c";    // 7 50

// Gives each case a server that knows the signing constant and players 1 to 7. The assertions in
// SetUp are fatal, so a case body does not run on a half-prepared server. Answers are compared as
// text, which lets a pool amount and codes such as "-1" share one helper.
class SlotRoutesTest : public ServerFixture {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        gameserver::ServerOptions options;
        options.signingKey = kSigning;
        ASSERT_TRUE(startServer(options));
        ASSERT_TRUE(registerPlayers(7));   // the signed requests below come from player 7
    }
    std::string pool(int sno) { return post("/api/getJackpot.php", "uno=1&sno=" + std::to_string(sno)).body; }
};

// Each seed is 100 times the machine number, as 50 gives 5000. An unknown machine is answered in
// the body, while a request without a machine number fails with status 400.
TEST_F(SlotRoutesTest, PoolsAreSeededPerMachineAndUnknownMachinesGiveMinusOne) {
    struct Case {
        int sno;
        const char* body;
    };
    const Case cases[] = {{50, "5000"}, {500, "50000"}, {2000, "200000"}, {5000, "500000"}, {20000, "2000000"},
                          {0, "-1"}, {77, "-1"}};
    for (const Case& c : cases) EXPECT_EQ(pool(c.sno), c.body) << c.sno;
    EXPECT_EQ(post("/api/getJackpot.php", "uno=1").status, 400);
}

TEST_F(SlotRoutesTest, SignedStakeReportsFeedThePool) {
    struct Case {
        const char* body;
        const char* reply;
        const char* poolAfter;
    };
    const std::string sid = kSidReport;
    // The order matters because all rows act on one pool. The first three must leave the seed of
    // 5000 alone: no signature, a signature with its last digit changed, and a right signature
    // sent with stake 255 instead of 250. Only then does the valid report raise it to 5000 + 250 =
    // 5250.
    const Case cases[] = {
        {"uno=7&sno=50&m=250&sid=", "-1", "5000"},                                      // no signature
        {"uno=7&sno=50&m=250&sid=f8ae3e3ff0e7f14f14237c5f3454d801219e26ee695522d525a947768e7e2925", "-1", "5000"},
        {"uno=7&sno=50&m=255&sid=f8ae3e3ff0e7f14f14237c5f3454d801219e26ee695522d525a947768e7e2924", "-1", "5000"},
        {"uno=7&sno=50&m=250&sid=f8ae3e3ff0e7f14f14237c5f3454d801219e26ee695522d525a947768e7e2924", "1", "5250"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(post("/api/slot_money_upload.php", c.body).body, c.reply) << c.body;
        // Reading the pool after every reply catches a report that is refused in words but still
        // counted.
        EXPECT_EQ(pool(50), c.poolAfter) << c.body;
    }
    EXPECT_EQ(sid.size(), 64u);
}

TEST_F(SlotRoutesTest, AJackpotRecordsTheWinnerAndResetsThePool) {
    EXPECT_EQ(post("/api/getJackpotUser.php", "uno=1&sno=50").body, "-1");
    // Written straight into the running server's store; the next request must show it without a
    // restart. The amount differs from the seed, so a reset can be told from no change.
    ASSERT_TRUE(gameserver::setSlotPool(server->store(), 50, 123456));
    EXPECT_EQ(pool(50), "123456");
    EXPECT_EQ(post("/api/jackpot_check.php", "uno=7&sno=50&sid=bad").body, "-1");
    EXPECT_EQ(pool(50), "123456");
    // An accepted confirmation puts the pool back to its seed and stores the player's name, "p7",
    // rather than the number 7.
    EXPECT_EQ(post("/api/jackpot_check.php", std::string("uno=7&sno=50&sid=") + kSidCheck).body, "1");
    EXPECT_EQ(pool(50), "5000");
    EXPECT_EQ(post("/api/getJackpotUser.php", "uno=1&sno=50").body, "p7");
    ASSERT_TRUE(gameserver::setSlotWinner(server->store(), 50, "阿明"));
    EXPECT_EQ(post("/api/getJackpotUser.php", "uno=1&sno=50").body, "阿明");
    // Machine 51 has no pool, so the setter refuses it. An amount of 0 for a known machine is
    // accepted but reads back as 1.
    EXPECT_FALSE(gameserver::setSlotPool(server->store(), 51, 10));
    ASSERT_TRUE(gameserver::setSlotPool(server->store(), 50, 0));
    EXPECT_EQ(pool(50), "1") << "a pool is never below 1";
}

TEST_F(SlotRoutesTest, SignedRequestsOfAPlayerTheServerDoesNotKnowChangeNothing) {
    ASSERT_TRUE(gameserver::setSlotPool(server->store(), 50, 123456));
    ASSERT_TRUE(gameserver::setSlotWinner(server->store(), 50, "阿明"));
    // 0 and 8 lie just outside the registered players 1 to 7. Both signatures are computed
    // correctly for these numbers, so the refusal can only come from the unknown player. Pool and
    // winner are set beforehand to values that a wrongly accepted request would alter.
    for (const char* uno : {"0", "8"}) {
        SCOPED_TRACE(uno);
        const std::string check = std::string("uno=") + uno + "&sno=50";
        EXPECT_EQ(post("/api/jackpot_check.php", check + "&sid=" + server_test::sha256Hex(kSigning + std::string(uno) + "50"))
                      .body,
                  "-1");
        EXPECT_EQ(post("/api/slot_money_upload.php",
                       check + "&m=250&sid=" + server_test::sha256Hex(kSigning + std::string(uno) + "50250"))
                      .body,
                  "-1");
        EXPECT_EQ(pool(50), "123456");
        EXPECT_EQ(post("/api/getJackpotUser.php", "uno=1&sno=50").body, "阿明");
    }
}

TEST_F(SlotRoutesTest, MaintenanceAnswersThePoolButNotTheWinner) {
    ASSERT_TRUE(gameserver::setSlotWinner(server->store(), 500, "Ming"));
    server->setMaintenance(true);
    EXPECT_EQ(pool(500), "-999");
    EXPECT_EQ(post("/api/getJackpotUser.php", "uno=1&sno=500").body, "Ming");
}

TEST_F(SlotRoutesTest, WithoutASigningConstantSignedRequestsAreRefused) {
    // Starts again on the same file with no signing constant. Player 7 is still registered there,
    // so the refusal of an otherwise valid report comes from the missing constant.
    ASSERT_TRUE(startServer());
    EXPECT_EQ(post("/api/slot_money_upload.php", std::string("uno=7&sno=50&m=250&sid=") + kSidReport).body, "-1");
    EXPECT_EQ(pool(50), "5000");
}

} // namespace


namespace {

TEST_F(SlotRoutesTest, OperatorCommandsSetAPoolAndAWinner) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
    };
    // The last three rows must already fail while parsing: an unknown machine, an amount of 0 and
    // an empty name. The command line is thus stricter than setSlotPool, which accepts 0.
    const Case cases[] = {
        {{"--set-slot-pool", "2000", "777777"}, true}, {{"--set-slot-winner", "2000", "阿明"}, true},
        {{"--set-slot-pool", "51", "10"}, false},       {{"--set-slot-pool", "2000", "0"}, false},
        {{"--set-slot-winner", "2000", ""}, false},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        // The commands work on the database file that the fixture's server has open.
        args.insert(args.begin(), {"--db", dbPath()});
        gameserver::CommandLine command;
        std::string error;
        const bool parsed = gameserver::parseCommandLine(args, "", &command, &error);
        EXPECT_EQ(parsed, c.ok) << c.args[0] << " " << error;
        // A refused command line has nothing to run; an accepted one must also finish with 0.
        if (!parsed) continue;
        std::ostringstream out, err;
        EXPECT_EQ(gameserver::runOperatorCommand(command, out, err), 0) << err.str();
    }
    // Asked over HTTP, so the running server has to pick up what the commands wrote to the file.
    EXPECT_EQ(pool(2000), "777777");
    EXPECT_EQ(post("/api/getJackpotUser.php", "uno=1&sno=2000").body, "阿明");
}

} // namespace
