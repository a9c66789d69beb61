// The cabaret's requests of the local game server over loopback: the signed gift upload and its refusals,
// the rankings of yesterday and of all days, and yesterday's No.1 and gifts derived from the uploads.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <ctime>
#include <string>

#include "ServerTestSupport.h"

using gameserver::ServerOptions;
using server_test::HttpResult;
using server_test::ServerFixture;

namespace {

// Posts forms to a running server and checks the replies, most of them as whole JSON texts, so
// field order and the quotes around numbers count. The fixture sets the clock to noon on 1 March
// 2015 and starts the server with this key. uploadBody signs a gift with the same key, upload
// posts it and ranking reads the result back. An upload carries no date: the clock at that moment
// decides its day. Tests about yesterday therefore step back to 28 February, upload, and return to
// 1 March before asking.
const char* const kKey = "0123456789abcdef";

// Gives 64 lowercase hex digits, two for each of the 32 digest bytes with the high half first: a
// byte 0x3A becomes "3a".
std::string sha256Hex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr);
    std::string out;
    static const char kHex[] = "0123456789abcdef";
    for (unsigned int i = 0; i < size; ++i) {
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 0x0F];
    }
    return out;
}

// tm counts years from 1900 and months from 0, so 2015, 3, 1 is filled in as 115, 2, 1. timegm
// reads the fields as UTC whatever the machine's time zone, giving 1425211200. Noon is twelve
// hours from either midnight, so the day is not in doubt.
int64_t noonUtc(int year, int month, int day) {
    struct tm t = {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = 12;
    return static_cast<int64_t>(timegm(&t));
}

class KyabaRoutesTest : public ServerFixture {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        // 2015 is no leap year, so yesterday is 28 February and the day before has to be found
        // across a month's end.
        setClock(noonUtc(2015, 3, 1));
        ServerOptions options;
        options.signingKey = kKey;
        // A fatal failure here makes the framework skip the test body, so no test goes on without
        // a server.
        ASSERT_TRUE(startServer(options));
    }
    // The reply's body is the player's number as text; std::stoi throws on anything else, which
    // fails the test. The uuid is built from the name, so each player of a test needs a different
    // one. The name goes into the form unescaped and must hold no & or %.
    int registerPlayer(const std::string& name) {
        return std::stoi(post("/api/create_user.php", "uuid=install-" + name + "&name=" + name + "&o=Android").body);
    }
    // The signature is the hash of the key followed by the four numbers in this order, with
    // nothing between them: player 1, level 1, hostess 3 and score 2500 sign the key plus
    // "1132500". Another key gives a well-formed body with a wrong signature.
    static std::string uploadBody(int uno, int level, int gno, int score, const std::string& key = kKey) {
        std::string values = std::to_string(uno) + std::to_string(level) + std::to_string(gno) + std::to_string(score);
        return "uno=" + std::to_string(uno) + "&level=" + std::to_string(level) + "&gno=" + std::to_string(gno) +
               "&score=" + std::to_string(score) + "&sid=" + sha256Hex(key + values);
    }
    HttpResult upload(int uno, int level, int gno, int score) {
        return post("/api/kyaba_money_upload.php", uploadBody(uno, level, gno, score));
    }
    // Type 1 asks for all days, type 2 for yesterday. Only the body is returned, so a refusal
    // shows up as a text that differs from the expected one.
    std::string ranking(int uno, int level, int gno, int type) {
        return post("/api/kyaba_getRanking.php", "uno=" + std::to_string(uno) + "&level=" + std::to_string(level) +
                                                     "&gno=" + std::to_string(gno) + "&type=" + std::to_string(type))
            .body;
    }
};

TEST_F(KyabaRoutesTest, ASignedGiftIsStoredAndRanked) {
    int a = registerPlayer("Ann");
    HttpResult r = upload(a, 1, 3, 2500);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "1");
    // The asker's own rank and money come first, then the rows of the ranking.
    EXPECT_EQ(ranking(a, 1, 3, 1), "{\"uno\":\"" + std::to_string(a) +
                                       "\",\"rank\":\"1\",\"money\":\"2500\","
                                       "\"ranking_data\":[{\"uno\":\"" +
                                       std::to_string(a) + "\",\"name\":\"Ann\",\"rank\":\"1\",\"money\":\"2500\"}]}");
}

TEST_F(KyabaRoutesTest, ANameStoredBeforeRegistrationRefusedControlsIsServedClean) {
    // Writes to the store directly, past the registration request, so the name keeps its colour
    // sequence, a byte that is not valid UTF-8 and a bell.
    const int eve = server->store().createUser("old-install", "\x1b[31mEve\xff\x07", "Android");
    ASSERT_GT(eve, 0);
    ASSERT_EQ(upload(eve, 1, 3, 100).body, "1");
    const std::string reply = ranking(eve, 1, 3, 1);
    // The quotes on both sides matter: dropping the escape byte alone would leave "[31mEve" and
    // fail.
    EXPECT_NE(reply.find("\"name\":\"Eve\""), std::string::npos) << reply;
}

TEST_F(KyabaRoutesTest, UploadsThatAreNotSignedOrNotSoundAreRefusedAndNotStored) {
    int a = registerPlayer("Ann");
    // Serves to find where the score stands. The tampered case builds the same text again and
    // swaps those 10 characters for 10 others, keeping the old signature.
    const std::string good = uploadBody(a, 1, 3, 2500);
    // 403 stands for a signature that does not match, 400 for a form that is incomplete or has
    // unacceptable values. The cases with a level, hostess or score out of range are correctly
    // signed, so the value itself must be what refuses them.
    struct Case {
        const char* what;
        std::string body;
        int status;
    } cases[] = {
        {"a wrong signature", uploadBody(a, 1, 3, 2500, "fedcba9876543210"), 403},
        {"a signature of other values", uploadBody(a, 1, 3, 2500).replace(good.find("score=2500"), 10, "score=9999"),
         403},
        {"no signature", "uno=" + std::to_string(a) + "&level=1&gno=3&score=2500", 400},
        {"an unregistered player", uploadBody(999, 1, 3, 2500), 400},
        {"level 0", uploadBody(a, 0, 3, 2500), 400},
        {"level 4", uploadBody(a, 4, 3, 2500), 400},
        {"hostess 0", uploadBody(a, 1, 0, 2500), 400},
        {"score 0", uploadBody(a, 1, 3, 0), 400},
        {"a negative score", uploadBody(a, 1, 3, -5), 400},
        {"a score that is no decimal", "uno=" + std::to_string(a) + "&level=1&gno=3&score=2e3&sid=x", 400},
        {"a number too large", "uno=" + std::to_string(a) + "&level=1&gno=3&score=99999999999&sid=x", 400},
    };
    for (const Case& c : cases) {
        HttpResult r = post("/api/kyaba_money_upload.php", c.body);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
        // "1" is the answer to an accepted gift, so a refusal must not carry it.
        EXPECT_NE(r.body, "1") << c.what;
    }
    // Rank 0 and money 0 are the answer for a player with no gift in this ranking.
    EXPECT_EQ(ranking(a, 1, 3, 1), "{\"uno\":\"" + std::to_string(a) +
                                       "\",\"rank\":\"0\",\"money\":\"0\","
                                       "\"ranking_data\":[]}");
}

TEST_F(KyabaRoutesTest, WithoutASigningKeyEveryUploadIsRefusedAndMaintenanceAnswersIt) {
    int a = registerPlayer("Ann");
    // Takes the place of the server started in SetUp, which had the key.
    ASSERT_TRUE(startServer()); // no signing key configured
    EXPECT_EQ(upload(a, 1, 3, 2500).status, 403);
    server->setMaintenance(true);
    // The same upload got 403 a moment ago, so maintenance is answered ahead of the signature
    // check.
    EXPECT_EQ(upload(a, 1, 3, 2500).body, "-999");
    EXPECT_EQ(ranking(a, 1, 3, 1), "-999");
}

TEST_F(KyabaRoutesTest, YesterdaysRankingSumsThatDayAndTheOverallOneEveryDay) {
    int a = registerPlayer("Ann");
    int b = registerPlayer("小明");
    int c = registerPlayer("Cee");
    // Only the clock moves; the players registered under the later date stay valid.
    setClock(noonUtc(2015, 2, 28));
    ASSERT_EQ(upload(a, 2, 14, 3000).body, "1");
    ASSERT_EQ(upload(a, 2, 14, 2000).body, "1");
    ASSERT_EQ(upload(b, 2, 14, 7000).body, "1");
    // With 100000 Cee would lead if hostesses were not ranked apart.
    ASSERT_EQ(upload(c, 2, 15, 100000).body, "1"); // another hostess
    setClock(noonUtc(2015, 3, 1));
    ASSERT_EQ(upload(a, 2, 14, 4000).body, "1"); // today: not yesterday's

    const std::string rows = "\"ranking_data\":[{\"uno\":\"" + std::to_string(b) +
                             "\",\"name\":\"小明\",\"rank\":\"1\",\"money\":\"7000\"},{\"uno\":\"" + std::to_string(a) +
                             "\",\"name\":\"Ann\",\"rank\":\"2\",\"money\":\"5000\"}]}";
    // Ann's two gifts of that day add up to 3000 + 2000 = 5000, behind 7000. Today's 4000 counts
    // only in the overall ranking, where her 9000 overtakes.
    EXPECT_EQ(ranking(a, 2, 14, 2), "{\"uno\":\"" + std::to_string(a) + "\",\"rank\":\"2\",\"money\":\"5000\"," + rows);
    // Someone without a gift here still gets the full list of rows.
    EXPECT_EQ(ranking(c, 2, 14, 2), "{\"uno\":\"" + std::to_string(c) + "\",\"rank\":\"0\",\"money\":\"0\"," + rows);
    // Overall: Ann's 9000 is first.
    const std::string overall = ranking(b, 2, 14, 1);
    EXPECT_NE(overall.find("\"rank\":\"2\",\"money\":\"7000\""), std::string::npos) << overall;
    EXPECT_NE(overall.find("\"name\":\"Ann\",\"rank\":\"1\",\"money\":\"9000\""), std::string::npos) << overall;

    HttpResult bad = post("/api/kyaba_getRanking.php", "uno=1&level=2&gno=14&type=3");
    EXPECT_EQ(bad.status, 400);
}

TEST_F(KyabaRoutesTest, YesterdaysNo1AndAPlayersGiftsComeFromTheUploads) {
    int a = registerPlayer("Ann");
    int b = registerPlayer("Bee");
    setClock(noonUtc(2015, 2, 28));
    ASSERT_EQ(upload(a, 1, 3, 3000).body, "1");
    ASSERT_EQ(upload(b, 1, 4, 2000).body, "1");
    // Level 1 goes to hostess 4 with 2000 + 2000 = 4000, although the largest single gift is the
    // 3000 for hostess 3: the sums decide.
    ASSERT_EQ(upload(b, 1, 4, 2000).body, "1");
    ASSERT_EQ(upload(a, 2, 14, 500).body, "1");
    setClock(noonUtc(2015, 3, 1));
    EXPECT_EQ(post("/api/kyaba_getYesterdayNo1.php", "").body,
              "{\"date\":\"20150228\",\"no1_data\":[{\"level\":\"1\",\"girl_no\":\"4\",\"money\":\"4000\"},"
              "{\"level\":\"2\",\"girl_no\":\"14\",\"money\":\"500\"}]}");
    // Ann's own list names hostess 3 even though she was not No.1, and gives no amounts.
    EXPECT_EQ(post("/api/kyaba_getYesterdayInfo.php", "uno=" + std::to_string(a)).body,
              "{\"date\":\"20150228\",\"yesterday_info\":[{\"level\":\"1\",\"girl_no\":\"3\"},"
              "{\"level\":\"2\",\"girl_no\":\"14\"}]}");
}

} // namespace
