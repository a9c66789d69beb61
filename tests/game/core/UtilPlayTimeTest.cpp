// The play-time report to the older game server.
#include "GameServerTestSupport.h"
#include "core/UtilKeys.h"

using game_test::ServerTest;

namespace {

// Points the older server's address at the local test server and gives the upload path a prepared
// answer.
class PlayTimeTest : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        // Works on a copy of the current settings and installs it again, so the other values stay
        // as the base set them.
        platform::AppConfig config = platform::AppConfig::current();
        config.set("DEBTGAME_OLD_GAME_SERVER", server.baseUrl() + "/old");
        platform::AppConfig::setCurrent(config);
        server.post("/old/api/do_upload.php", "1");
    }
    void setTimes(int start, int end) {
        eng::UserDefault::getInstance()->setIntegerForKey(keys::kPlayStartTime, start);
        eng::UserDefault::getInstance()->setIntegerForKey(keys::kPlayEndTime, end);
    }
};

TEST_F(PlayTimeTest, PostsTheUserNumberAndWholeMinutes) {
    insertPlayer(42);
    // 59 minutes and 59 seconds are 3599 seconds. Dividing by 60 and dropping the rest gives 59,
    // while rounding would give 60.
    setTimes(1000000, 1000000 + 59 * 60 + 59);
    Util::sendPlayTime();
    pump();
    ASSERT_EQ(requestsTo("/old/api/do_upload.php"), 1u);
    EXPECT_EQ(server.lastRequest().method, "POST");
    EXPECT_EQ(server.lastRequest().body, "uno=42&m=59");
    EXPECT_TRUE(logs.contains("send play time"));
}

TEST_F(PlayTimeTest, NothingIsSentUnlessBothTimesAreSet) {
    // Zero counts as not set, on either side.
    const int cases[][2] = {{0, 0}, {0, 500}, {500, 0}};
    for (const auto& c : cases) {
        setTimes(c[0], c[1]);
        Util::sendPlayTime();
    }
    pump();
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_FALSE(logs.contains("send play time"));
}

} // namespace
