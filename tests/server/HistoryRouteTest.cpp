// The repayment-history upload: a record signed with the signing constant over the numbers in body order
// is stored; a bad or missing signature or field stores nothing; maintenance answers "-999"; an operator
// lists a player's records.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "ServerCli.h"
#include "ServerTestSupport.h"

using server_test::ServerFixture;
using server_test::sha256Hex;

namespace {

// Given to the server in SetUp and used by body for signing, so the two match unless a test passes
// another constant.
const char* const kKey = "qwertyuiopasdfgh";

class HistoryRouteTest : public ServerFixture {
protected:
    // The base fixture comes first, then a server that knows the constant, then seven players.
    // Numbers 3 and 7 are thus known to the server, while 0 and 8 are not.
    void SetUp() override {
        ServerFixture::SetUp();
        gameserver::ServerOptions options;
        options.signingKey = kKey;
        ASSERT_TRUE(startServer(options));
        ASSERT_TRUE(registerPlayers(7));
    }
    // The game's body for these numbers, signed with the key.
    static std::string body(const std::string& numbers, const std::string& signedText, const std::string& key = kKey) {
        // The signed text is passed apart from the numbers sent, so a test can sign something else
        // than it uploads. The constant goes in front of that text before hashing.
        return numbers + "&sid=" + sha256Hex(key + signedText);
    }
    size_t stored(int uno) { return server->store().histories(uno).size(); }
};

const char* const kNumbers = "uno=7&m=4000&l=5&h=26000&s=24000&cl=2&g=1&ih=1";
// The values of kNumbers joined without separators: 7, 4000, 5, 26000, 24000, 2, 1, 1.
const char* const kSigned = "7400052600024000211";

TEST_F(HistoryRouteTest, ASignedRecordIsStored) {
    EXPECT_EQ(post("/api/history_upload.php", body(kNumbers, kSigned)).body, "1");
    auto records = server->store().histories(7);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].money, 4000);
    EXPECT_EQ(records[0].level, 5);
    EXPECT_EQ(records[0].repaid, 26000);
    EXPECT_EQ(records[0].debt, 24000);
    EXPECT_EQ(records[0].clears, 2);
    EXPECT_EQ(records[0].wings, 1);
    EXPECT_EQ(records[0].paid, 1);
    // Negative numbers are records too; a player the server does not know is refused, signed or not.
    EXPECT_EQ(post("/api/history_upload.php", body("uno=3&m=-5&l=0&h=0&s=100000&cl=0&g=0&ih=0", "3-500100000000")).body,
              "1");
    EXPECT_EQ(stored(3), 1u);
    // Both bodies are signed correctly, so the "0" comes from the player number: 0 is no player
    // and 8 is one past the last.
    for (const char* uno : {"0", "8"}) {
        const std::string numbers = std::string("uno=") + uno + "&m=-5&l=0&h=0&s=100000&cl=0&g=0&ih=0";
        EXPECT_EQ(post("/api/history_upload.php", body(numbers, std::string(uno) + "-500100000000")).body, "0") << uno;
        EXPECT_EQ(stored(std::atoi(uno)), 0u) << uno;
    }
}

TEST_F(HistoryRouteTest, BadSignaturesAndFieldsStoreNothing) {
    struct Case {
        std::string body;
        // True when the form itself is bad and status 400 is required; otherwise the test just
        // demands that the answer is not "1".
        bool badRequest;
    };
    // The body without ih is signed over exactly the values it holds, so the missing field is what
    // gets it refused. 99999999999 does not fit an int.
    const Case cases[] = {
        {body(kNumbers, kSigned, "another constant"), false},
        {body(kNumbers, "7400052600024000212"), false},                      // the numbers signed differ
        {std::string(kNumbers) + "&sid=", false},
        {kNumbers, true},                                                   // no sid
        {body("uno=7&m=4000&l=5&h=26000&s=24000&cl=2&g=1", "740005260002400021"), true},   // no ih
        {body("uno=7&m=4e3&l=5&h=26000&s=24000&cl=2&g=1&ih=1", kSigned), true},
        {body("uno=7&m=4000 &l=5&h=26000&s=24000&cl=2&g=1&ih=1", kSigned), true},
        {body("uno=7&m=99999999999&l=5&h=26000&s=24000&cl=2&g=1&ih=1", kSigned), true},
    };
    for (const Case& c : cases) {
        auto r = post("/api/history_upload.php", c.body);
        EXPECT_NE(r.body, "1") << c.body;
        if (c.badRequest) {
            EXPECT_EQ(r.status, 400) << c.body;
        }
    }
    EXPECT_EQ(stored(7), 0u);
}

TEST_F(HistoryRouteTest, WithoutAConfiguredConstantNothingIsAccepted) {
    // Replaces the server from SetUp. The new one works on the same file, so player 7 is still
    // known and cannot be the reason for the refusal.
    stopServer();
    ASSERT_TRUE(startServer(gameserver::ServerOptions{}));
    EXPECT_EQ(post("/api/history_upload.php", body(kNumbers, kSigned, "")).body, "0");
    EXPECT_EQ(stored(7), 0u);
}

TEST_F(HistoryRouteTest, MaintenanceAnswersAndStoresNothing) {
    // Switched on in the store of the running server. The upload is otherwise valid, so only
    // maintenance can turn it away.
    ASSERT_TRUE(server->store().setMaintenance(true));
    EXPECT_EQ(post("/api/history_upload.php", body(kNumbers, kSigned)).body, "-999");
    EXPECT_EQ(stored(7), 0u);
}

TEST_F(HistoryRouteTest, AnOperatorListsAPlayersRecords) {
    ASSERT_EQ(post("/api/history_upload.php", body(kNumbers, kSigned)).body, "1");
    gameserver::CommandLine command;
    std::string error;
    ASSERT_TRUE(gameserver::parseCommandLine({"--db", dbPath(), "--list-history", "7"}, "", &command, &error)) << error;
    std::ostringstream out, err;
    EXPECT_EQ(gameserver::runOperatorCommand(command, out, err), 0) << err.str();
    // Shows which body field ends up where: m is the cash, h the repaid sum, s the debt, g the
    // gold wings and ih the last number.
    EXPECT_EQ(out.str(), "player 7: cash 4000, level 5, repaid 26000, debt 24000, clears 2, gold wings 1, paid 1\n");
    // A player number that is no number is refused while parsing, before a command could run.
    EXPECT_FALSE(gameserver::parseCommandLine({"--db", dbPath(), "--list-history", "x"}, "", &command, &error));
}

} // namespace
