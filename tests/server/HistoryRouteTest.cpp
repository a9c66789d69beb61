// The repayment-history upload: a record signed with the signing constant over the numbers in body order
// is stored; a bad or missing signature or field stores nothing; maintenance answers "-999"; an operator
// lists a player's records.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <sstream>
#include <string>

#include "ServerCli.h"
#include "ServerTestSupport.h"

using server_test::ServerFixture;

namespace {

const char* const kKey = "qwertyuiopasdfgh";

std::string sha256Hex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr);
    std::string out;
    char byte[3];
    for (unsigned int i = 0; i < size; ++i) {
        std::snprintf(byte, sizeof(byte), "%02x", digest[i]);
        out += byte;
    }
    return out;
}

class HistoryRouteTest : public ServerFixture {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        gameserver::ServerOptions options;
        options.signingKey = kKey;
        ASSERT_TRUE(startServer(options));
    }
    // The game's body for these numbers, signed with the key.
    static std::string body(const std::string& numbers, const std::string& signedText, const std::string& key = kKey) {
        return numbers + "&sid=" + sha256Hex(key + signedText);
    }
    size_t stored(int uno) { return server->store().histories(uno).size(); }
};

const char* const kNumbers = "uno=7&m=4000&l=5&h=26000&s=24000&cl=2&g=1&ih=1";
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
    // An unregistered player and negative numbers are records too.
    EXPECT_EQ(post("/api/history_upload.php", body("uno=0&m=-5&l=0&h=0&s=100000&cl=0&g=0&ih=0", "0-500100000000")).body,
              "1");
    EXPECT_EQ(stored(0), 1u);
}

TEST_F(HistoryRouteTest, BadSignaturesAndFieldsStoreNothing) {
    struct Case {
        std::string body;
        bool badRequest;
    };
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
    stopServer();
    ASSERT_TRUE(startServer(gameserver::ServerOptions{}));
    EXPECT_EQ(post("/api/history_upload.php", body(kNumbers, kSigned, "")).body, "0");
    EXPECT_EQ(stored(7), 0u);
}

TEST_F(HistoryRouteTest, MaintenanceAnswersAndStoresNothing) {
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
    EXPECT_EQ(out.str(), "player 7: cash 4000, level 5, repaid 26000, debt 24000, clears 2, gold wings 1, paid 1\n");
    EXPECT_FALSE(gameserver::parseCommandLine({"--db", dbPath(), "--list-history", "x"}, "", &command, &error));
}

} // namespace
