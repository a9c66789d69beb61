// The server-time check: the request, the verdict table and the replies that leave the verdict alone;
// the small clock and flag accessors of the same group.
#include "GameServerTestSupport.h"
#include "core/UtilKeys.h"

using game_test::ServerTest;
using game_test::utcSeconds;

namespace {

// Each test sets a canned HTTP reply, a fake device clock and the starting time-error flag, runs
// the server-time check and looks at the flag and the log afterwards. The fixture's check() fixes
// that order: reply and clock must be in place before the query goes out, and the flag can be read
// only once pump() has let the reply arrive. The flag is stored state that a check may leave
// alone, so tests that care about it set it first, often to the opposite of the verdict they
// expect. The last tests cover persistence of the flag and small accessors driven by the same fake
// clock.
class ServerTimeTest : public ServerTest {
protected:
    // Serves `reply` for the time query, runs one check with the device clock at the given UTC
    // moment and returns the verdict.
    bool check(const std::string& reply, int64_t deviceUtc, int status = 200) {
        server.get("/api/gettime.php", reply, status);
        clock.setSeconds(deviceUtc);
        Util::checkServerTime();
        // The query is asynchronous: without pumping, the flag read below would still be the one
        // from before the check.
        pump();
        return Util::isTimeError();
    }
};

TEST_F(ServerTimeTest, SendsOneGetWithoutBodyOrCookies) {
    check("-1", utcSeconds(2015, 3, 1));
    ASSERT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(server.lastRequest().method, "GET");
    EXPECT_EQ(server.lastRequest().path, "/api/gettime.php");
    EXPECT_EQ(server.lastRequest().body, "");
    EXPECT_TRUE(logs.contains("GET " + platform::AppConfig::current().gameServer() + "/api/gettime.php [check time] -> 200"));
    EXPECT_FALSE(eng::HttpClient::getInstance()->isCookieEnabled());
}

struct VerdictCase {
    int deviceOffset;   // seconds the device clock is ahead of the server's (negative: behind)
    bool wasSet;        // the flag before the check
    bool expected;
};

TEST_F(ServerTimeTest, VerdictByWholeMinutesOff) {
    // The distance is cut to whole minutes and more than 10 is an error: 659 s / 60 gives 10 and
    // passes, 660 s gives 11 and fails, in both directions. In each row wasSet is the opposite of
    // expected, so a check that wrote nothing would fail the row.
    const VerdictCase cases[] = {
        {0, true, false},     {659, true, false},   {660, false, true},     {-659, true, false},
        {-660, false, true},  {-3600, false, true}, {86400, false, true},   {59, true, false},
    };
    const int64_t serverTime = utcSeconds(2015, 3, 1, 12, 0, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.deviceOffset);
        Util::setTimeError(c.wasSet);
        EXPECT_EQ(check("2015-03-01 12:00:00", serverTime + c.deviceOffset), c.expected);
    }
    EXPECT_TRUE(logs.contains("server gmttime=>2015-03-01 12:00:00"));
    EXPECT_TRUE(logs.contains("device gmttime=>2015-03-01 12:11:00"));
    EXPECT_TRUE(logs.contains("device gmttime=>2015-03-01 11:49:00"));
    // 660 s / 60 = 11 and 86400 s / 60 = 1440. The line for 10 must be absent, since 659 s is
    // still accepted.
    EXPECT_TRUE(logs.contains("Time ERROR!! past min 11"));
    EXPECT_TRUE(logs.contains("Time ERROR!! past min 1440"));
    EXPECT_FALSE(logs.contains("Time ERROR!! past min 10"));
}

// Only UTC moments are compared. The device is three minutes ahead in each zone, so a local-time
// conversion slipping in would shift the distance by hours and set the flag.
TEST_F(ServerTimeTest, ACorrectClockFarFromUtcIsAccepted) {
    for (const char* zone : {"Asia/Taipei", "America/Los_Angeles", "Pacific/Kiritimati"}) {
        SCOPED_TRACE(zone);
        eng::clock::setTimeZone(zone);
        Util::setTimeError(true);
        EXPECT_FALSE(check("2015-03-01 12:00:00", utcSeconds(2015, 3, 1, 12, 3, 0)));
    }
}

// Run with both starting values, because a single one could not tell "left alone" from "written
// with the same value".
TEST_F(ServerTimeTest, MinusOneLeavesTheVerdictAsItWas) {
    for (bool before : {true, false}) {
        Util::setTimeError(before);
        EXPECT_EQ(check("-1", utcSeconds(2015, 3, 1)), before);
    }
}

TEST_F(ServerTimeTest, AFailedQuerySetsTheFlag) {
    Util::setTimeError(false);
    EXPECT_TRUE(check("2015-03-01 12:00:00", utcSeconds(2015, 3, 1), 500));
    // The body's noon is twelve hours from the device's midnight, so the flag would be set by a
    // judged reply too. This log line is what shows the failure path was taken.
    EXPECT_TRUE(logs.contains("time check error : connection failed"));

    // No server at all.
    Util::setTimeError(false);
    platform::AppConfig config;
    // The queries now go to a loopback port instead of the test server, so this covers a refused
    // connection rather than an error status.
    config.set("DEBTGAME_GAME_SERVER", "http://127.0.0.1:1");
    platform::AppConfig::setCurrent(config);
    Util::checkServerTime();
    pump();
    EXPECT_TRUE(Util::isTimeError());
}

TEST_F(ServerTimeTest, AReplyThatIsNoTimeIsLoggedAndChangesNothing) {
    const char* replies[] = {"",    "hello",           "2015-03-01", "2015-03-01 12:00", "2015-03-01 12:00:xx",
                             "-999", "<html>error</html>", " -1",       "time 2015-03-01 12:00:00"};
    for (bool before : {true, false}) {
        for (const char* reply : replies) {
            SCOPED_TRACE(reply);
            Util::setTimeError(before);
            logs.clear();
            // The device stands at 14:00, two hours past the time inside the last reply. If that
            // time were picked out of the middle of the text, the flag would turn true in the
            // round that starts with false.
            EXPECT_EQ(check(reply, utcSeconds(2015, 3, 1, 14)), before);
            EXPECT_TRUE(logs.contains("time check error : unexpected reply"));
            EXPECT_FALSE(logs.contains("server gmttime"));
        }
    }
}

TEST_F(ServerTimeTest, ATrailingLineBreakIsAccepted) {
    Util::setTimeError(true);
    EXPECT_FALSE(check("2015-03-01 12:00:00\n", utcSeconds(2015, 3, 1, 12, 1)));
}

// Every reply that begins with the six numbers is judged: what follows them does not matter, and a
// field past its range carries over into the next one (25 o'clock is 1 o'clock the next day).
TEST_F(ServerTimeTest, EveryReplyBeginningWithTheSixNumbersIsJudged) {
    // Overflow examples: 25:00 on 1 March is 01:00 on 2 March, so a device at 23:59 on 1 March is
    // 61 minutes off and fails. Month 13 of 2015 is January 2016, and second 60 is the next
    // minute.
    const struct {
        const char* reply;
        int64_t device;
        bool expected;
    } cases[] = {
        {"2015-03-01 12:00:00 and more", utcSeconds(2015, 3, 1, 12, 5), false},
        {"2015-03-01 12:00:00 and more", utcSeconds(2015, 3, 1, 13, 0), true},
        {"2015-03-01 12:00:00.123456", utcSeconds(2015, 3, 1, 12, 0), false},
        {"2015-03-01 12:00:00\r\n<!-- served by cache -->", utcSeconds(2015, 3, 1, 12, 10), false},
        {"2015-03-01 25:00:00", utcSeconds(2015, 3, 2, 1, 0), false},
        {"2015-03-01 25:00:00", utcSeconds(2015, 3, 1, 23, 59), true},
        {"2015-13-01 12:00:00", utcSeconds(2016, 1, 1, 12, 0), false},
        {"2015-03-01 12:00:60", utcSeconds(2015, 3, 1, 12, 1), false},
    };
    for (bool before : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.reply);
            Util::setTimeError(before);
            logs.clear();
            EXPECT_EQ(check(c.reply, c.device), c.expected);
            EXPECT_FALSE(logs.contains("unexpected reply"));
        }
    }
    // The log shows the reply cut to a sane length.
    logs.clear();
    check("2015-03-01 12:00:00" + std::string(1000, 'x'), utcSeconds(2015, 3, 1, 12, 0));
    // The time takes 19 characters, so 45 more make 64, the longest piece of the reply that is
    // logged. A run of 46 would mean a later cut.
    EXPECT_TRUE(logs.contains("server gmttime=>2015-03-01 12:00:00" + std::string(45, 'x')));
    EXPECT_FALSE(logs.contains(std::string(46, 'x')));
}

TEST_F(ServerTimeTest, EachReplyOfOverlappingChecksWritesTheFlag) {
    server.get("/api/gettime.php", "2015-03-01 12:00:00");
    clock.setSeconds(utcSeconds(2015, 3, 1, 12, 30));
    Util::setTimeError(false);
    Util::checkServerTime();
    // Started before the first reply is handled: the second check neither replaces nor is dropped
    // for the first, hence two requests and two log lines.
    Util::checkServerTime();
    pump();
    EXPECT_TRUE(Util::isTimeError());
    EXPECT_EQ(server.requestCount(), 2u);
    EXPECT_EQ(logs.count("Time ERROR!! past min 30"), 2u);
}

TEST_F(ServerTimeTest, AReplyWithoutResponseCountsAsFailure) {
    Util::setTimeError(false);
    Util::onServerTimeResponse(nullptr, nullptr);
    EXPECT_TRUE(Util::isTimeError());
}

TEST_F(ServerTimeTest, TheFlagPersistsAndDefaultsToFalse) {
    EXPECT_FALSE(Util::isTimeError());
    Util::setTimeError(true);
    // Reading the stored settings again shows that the flag was saved and not just held in memory.
    eng::UserDefault::getInstance()->reload();
    EXPECT_TRUE(Util::isTimeError());
}

TEST_F(ServerTimeTest, TheUncalledClockAccessors) {
    clock.setSeconds(1000000);
    // The remaining time is the stored moment minus now, and the stored moment starts as 0: 0 -
    // 1000000.
    EXPECT_EQ(Util::getAdMovieRemainTime(), -1000000);
    Util::setAdMovieLastUpdateTime(0);
    EXPECT_EQ(Util::getAdMovieLastUpdateTime(), 1000000);
    // The argument is subtracted from the current time before storing: 1000000 - 30 = 999970,
    // which leaves -30 as the remaining time.
    Util::setAdMovieLastUpdateTime(30);
    EXPECT_EQ(Util::getAdMovieLastUpdateTime(), 1000000 - 30);
    EXPECT_EQ(Util::getAdMovieRemainTime(), -30);

    EXPECT_FALSE(Util::isOkusanWork());
    Util::setOkusanWork();
    // The state lasts less than 60 seconds: still true at 59, false at exactly 60.
    clock.advanceSeconds(59);
    EXPECT_TRUE(Util::isOkusanWork());
    clock.advanceSeconds(1);
    EXPECT_FALSE(Util::isOkusanWork());

    EXPECT_FALSE(Util::isReview());
    Util::setReview(true);
    EXPECT_TRUE(Util::isReview());
}

} // namespace
