// A new player's first start, the program itself in its scripted mode behind the local game server
// (started by the same wrapper scripts/run uses): consent, nickname, registration, loading, title and the
// opening story; then a second start on the same save that goes from the title to the home screen.
// Checked: the scene dumps at every stage, the screenshots, the saved player and the server's record.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Image.h"
#include "TempDir.h"

#ifdef DEBTGAME_SERVER_PROGRAM

namespace {

struct ProgramRun {
    int exitCode = -1;
    std::string err;
    std::vector<std::string> dumps;   // one a dump step, in order
};

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A dump starts with the running scene's line, the only one that is not indented.
std::vector<std::string> splitDumps(const std::string& out) {
    std::vector<std::string> dumps;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty()) continue;
        if (line[0] != ' ' || dumps.empty()) dumps.emplace_back();
        dumps.back() += line + "\n";
    }
    return dumps;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The port of "local game server on http://127.0.0.1:PORT" in the wrapper's report; 0 when absent.
int serverPort(const std::string& err) {
    const std::string mark = "local game server on http://127.0.0.1:";
    const size_t at = err.find(mark);
    return at == std::string::npos ? 0 : std::atoi(err.c_str() + at + mark.size());
}

bool somethingListensOn(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

// Rows of a query as text, columns separated by "|".
std::vector<std::string> query(const std::string& file, const std::string& sql) {
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        ADD_FAILURE() << "cannot open " << file;
        return rows;
    }
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
    } else {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            std::string row;
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                const unsigned char* value = sqlite3_column_text(statement, i);
                row += (i ? "|" : "") + std::string(value ? reinterpret_cast<const char*>(value) : "");
            }
            rows.push_back(row);
        }
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

class FirstStartTest : public ::testing::Test {
protected:
    // Runs the program through the local-server wrapper with a fresh save folder and no settings file;
    // no display, and none of the machine's server settings.
    ProgramRun run(const std::string& name, const std::string& script) {
        {
            std::ofstream f(dir.file(name + ".txt"), std::ios::binary);
            f << script;
        }
        const std::string command =
            "cd '" + dir.path() + "' && env -u DISPLAY -u WAYLAND_DISPLAY -u DEBTGAME_GAME_SERVER" +
            " -u DEBTGAME_PROMO_SERVER -u DEBTGAME_PROMO_KEY APP_WRITABLE_PATH='" + save() + "' DEBTGAME_CONFIG='" +
            dir.file("none.ini") + "' DEBTGAME_SERVER_BIN='" + DEBTGAME_SERVER_PROGRAM + "' '" + DEBTGAME_SOURCE_DIR +
            "/desktop/server/with-local-server.sh' '" + DEBTGAME_PROGRAM + "' --headless --script " + name +
            ".txt >" + name + ".out 2>" + name + ".err </dev/null";
        ProgramRun r;
        const int status = std::system(command.c_str());
        if (status != -1 && WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
        r.err = readFile(dir.file(name + ".err"));
        r.dumps = splitDumps(readFile(dir.file(name + ".out")));
        return r;
    }
    std::string save() const { return dir.file("save"); }

    void expectFrameShot(const std::string& file) {
        eng::Image shot;
        ASSERT_TRUE(shot.initWithImageFile(dir.file(file))) << file;
        EXPECT_EQ(640, shot.getWidth()) << file;
        EXPECT_EQ(1136, shot.getHeight()) << file;
        EXPECT_EQ("\x89PNG", readFile(dir.file(file)).substr(0, 4)) << file;
    }

    // A stand-in button at (x, y) (pixels from the top left) shows its caption: white strokes on the
    // button's own colour in the middle of the button.
    void expectCaptionAt(const std::string& file, int x, int y) {
        eng::Image shot;
        ASSERT_TRUE(shot.initWithImageFile(dir.file(file))) << file;
        int white = 0, coloured = 0;
        for (int yy = y - 20; yy < y + 20; ++yy) {
            for (int xx = x - 60; xx < x + 60; ++xx) {
                const uint32_t p = shot.getPixel(xx, yy);
                const int r = p >> 24, g = (p >> 16) & 0xFF, b = (p >> 8) & 0xFF;
                white += r > 235 && g > 235 && b > 120;   // white, or white under the highlight tint
                coloured += std::max({r, g, b}) - std::min({r, g, b}) > 50;
            }
        }
        EXPECT_GT(white, 60) << file << " (" << x << "," << y << "): no caption";
        EXPECT_GT(coloured, 1000) << file << " (" << x << "," << y << "): no button";
    }

    // The wrapper reported its server, and nothing listens there any more.
    void expectServerStopped(const ProgramRun& r) {
        const int port = serverPort(r.err);
        ASSERT_GT(port, 0) << r.err;
        EXPECT_FALSE(somethingListensOn(port)) << "the local game server outlived the game on port " << port;
    }

    testing_support::TempDir dir;
};

// The consent button and the nickname panel's OK have no tags: they are tapped at their centres, read from
// the dumps (the panels' positions plus their menus' offsets). The edit box is reached by its tags:
// -1 is the first untagged child of the scene, the screen's layer.
const char* const kFirstStart =
    "wait 2.6\n"
    "dump\n"
    "screenshot consent.png\n"
    "tap 160 204\n"
    "wait 0.6\n"
    "dump\n"
    "tap-node -1/4/9\n"
    "type 阿明\n"
    "dump\n"
    "screenshot nickname.png\n"
    "tap 160 244\n"
    "wait 0.2\n"
    "dump\n"
    "wait 3.9\n"
    "dump\n"
    "screenshot title.png\n"
    "tap 160 284\n"
    "wait 1\n"
    "dump\n"
    "screenshot story.png\n";

// Past the time the consent would have come: a known player goes straight to loading.
const char* const kSecondStart =
    "wait 2.6\n"
    "dump\n"
    "wait 1.5\n"
    "dump\n"
    "tap 160 284\n"
    "wait 1\n"
    "dump\n"
    "screenshot home.png\n";

TEST_F(FirstStartTest, NewPlayerRegistersAndSeesTheOpeningThenTheNextStartOpensTheHomeScreen) {
    ProgramRun first = run("first", kFirstStart);
    ASSERT_EQ(0, first.exitCode) << first.err;
    ASSERT_EQ(6u, first.dumps.size()) << first.err;
    expectServerStopped(first);

    // The consent popup over the loading screen.
    const std::string& consent = first.dumps[0];
    EXPECT_EQ(0u, consent.find("Scene ")) << consent;
    EXPECT_TRUE(contains(consent, "  LoadingScene ")) << consent;
    EXPECT_TRUE(contains(consent, "ModalLayer tag=3")) << consent;
    EXPECT_TRUE(contains(consent, "frame=\"button14.png\"")) << consent;
    // A text of several lines stays on its node's line.
    EXPECT_TRUE(contains(consent, "text=\"遊戲中\\n為了提升客服和排行榜登記\\n")) << consent;
    // The nickname panel took the place of the consent, empty, then with the typed name.
    EXPECT_FALSE(contains(first.dumps[1], "ModalLayer tag=3")) << first.dumps[1];
    EXPECT_TRUE(contains(first.dumps[1], "text=\"請輸入暱稱\"")) << first.dumps[1];
    EXPECT_TRUE(contains(first.dumps[1], "EditBox tag=9 z=2 pos=(115,80) size=(210,30) visible=1 opacity=255 text=\"\""))
        << first.dumps[1];
    EXPECT_TRUE(contains(first.dumps[2], "EditBox tag=9 z=2 pos=(115,80) size=(210,30) visible=1 opacity=255 text=\"阿明\""))
        << first.dumps[2];
    // Registered: the panel is gone, the sheets load under the gauge.
    const std::string& loading = first.dumps[3];
    EXPECT_TRUE(contains(loading, "  LoadingScene ")) << loading;
    EXPECT_FALSE(contains(loading, "EditBox")) << loading;
    EXPECT_TRUE(contains(loading, "frame=\"gauge_frame.png\"")) << loading;
    EXPECT_TRUE(contains(loading, "text=\"讀取資料中...\"")) << loading;
    // The title, its checks answered, asks for a tap; the tap opens the story (first start ever).
    const std::string& title = first.dumps[4];
    EXPECT_TRUE(contains(title, "  TitleScene ")) << title;
    EXPECT_TRUE(contains(title, "text=\"點擊熒幕開始遊戲\"")) << title;
    EXPECT_EQ(0u, first.dumps[5].find("Scene ")) << first.dumps[5];
    EXPECT_TRUE(contains(first.dumps[5], "  StoryScene ")) << first.dumps[5];
    for (const char* shot : {"consent.png", "nickname.png", "title.png", "story.png"}) expectFrameShot(shot);
    expectCaptionAt("consent.png", 320, 727);    // the consent's "同意"
    expectCaptionAt("nickname.png", 320, 647);   // the nickname panel's "確定"

    // The server's requests, each answered.
    for (const char* request : {"/api/create_user.php [send id] -> 200", "/api/gettime.php [check time] -> 200",
                                "/api/kyaba_getYesterdayNo1.php", "/api/kyaba_getYesterdayInfo.php",
                                "/api/getowabi.php", "/getlist.php [getlist] -> 200"})
        EXPECT_TRUE(contains(first.err, request)) << request << "\n" << first.err;

    // The new player as saved, under the user number the server gave.
    const std::vector<std::string> player =
        query(save() + "/app.db", "SELECT uno, uuid, name, level, money, syakin, gold_wing FROM user_status");
    ASSERT_EQ(1u, player.size());
    const std::vector<std::string> registered = query(save() + "/server.db", "SELECT uno, uuid, name FROM users");
    ASSERT_EQ(1u, registered.size());
    const std::string uno = registered[0].substr(0, registered[0].find('|'));
    EXPECT_GT(std::atoi(uno.c_str()), 0);
    EXPECT_EQ(registered[0] + "|5|15000|50000|1", player[0]);
    EXPECT_EQ(registered[0].substr(registered[0].rfind('|') + 1), "阿明");
    EXPECT_EQ(std::vector<std::string>{"1"},
              query(save() + "/app.db", "SELECT keyvalue FROM user_default_int WHERE keyname = 'show_opening'"));

    // The next start on the same save: no consent, no nickname, no new registration; the title's tap
    // leads to the home screen.
    ProgramRun second = run("second", kSecondStart);
    ASSERT_EQ(0, second.exitCode) << second.err;
    ASSERT_EQ(3u, second.dumps.size()) << second.err;
    expectServerStopped(second);
    EXPECT_TRUE(contains(second.dumps[0], "  LoadingScene ")) << second.dumps[0];
    EXPECT_FALSE(contains(second.dumps[0], "ModalLayer")) << second.dumps[0];
    EXPECT_FALSE(contains(second.dumps[0], "EditBox")) << second.dumps[0];
    EXPECT_TRUE(contains(second.dumps[0], "frame=\"gauge_frame.png\"")) << second.dumps[0];
    EXPECT_TRUE(contains(second.dumps[1], "text=\"點擊熒幕開始遊戲\"")) << second.dumps[1];
    EXPECT_TRUE(contains(second.dumps[2], "  RoomScene ")) << second.dumps[2];
    EXPECT_FALSE(contains(second.dumps[2], "StoryScene")) << second.dumps[2];
    expectFrameShot("home.png");
    // The footer's four buttons, each captioned, each in a colour of its own.
    std::set<uint32_t> footer;
    eng::Image home;
    ASSERT_TRUE(home.initWithImageFile(dir.file("home.png")));
    for (int x : {80, 240, 400, 560}) {
        expectCaptionAt("home.png", x, 960);
        footer.insert(home.getPixel(x - 55, 1000));
    }
    EXPECT_EQ(4u, footer.size());
    EXPECT_FALSE(contains(second.err, "create_user.php")) << second.err;
    EXPECT_EQ(registered, query(save() + "/server.db", "SELECT uno, uuid, name FROM users"));
    EXPECT_EQ(player, query(save() + "/app.db",
                            "SELECT uno, uuid, name, level, money, syakin, gold_wing FROM user_status"));
}

// A later start of a player whose week is used up: the collectors, the home screen of the repayment day,
// the collector's line, the amount dialog with a typed amount, and the result screen.
const char* const kRepaymentDay =
    "wait 4.1\n"
    "tap 160 284\n"
    "wait 1\n"
    "wait 7.2\n"
    "tap 160 300\n"
    "wait 0.3\n"
    "tap 160 300\n"
    "wait 0.6\n"
    "dump\n"
    "screenshot dialog.png\n"
    "tap-node -1/1/9/10/16\n"
    "type 26000\n"
    "tap-node -1/1/9/10/25/1\n"
    "wait 1.2\n"
    "dump\n"
    // the collectors' two further lines, the wife's opener and her request, then the move offer
    "tap 160 200\n"
    "wait 0.8\n"
    "tap 160 200\n"
    "wait 0.8\n"
    "tap 160 200\n"
    "wait 0.8\n"
    "tap 160 200\n"
    "wait 0.8\n"
    "tap 160 200\n"
    "wait 0.2\n"
    "dump\n"
    "screenshot move.png\n";

TEST_F(FirstStartTest, ALaterStartWithTheWeekUsedUpPaysTheInstalmentInTheRepaymentDialog) {
    ProgramRun first = run("first", kFirstStart);
    ASSERT_EQ(0, first.exitCode) << first.err;
    sqlite3* db = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open((save() + "/app.db").c_str(), &db));
    EXPECT_EQ(SQLITE_OK, sqlite3_exec(db, "UPDATE user_status SET action_count=7, money=30000", nullptr, nullptr, nullptr));
    sqlite3_close(db);

    ProgramRun day = run("day", kRepaymentDay);
    ASSERT_EQ(0, day.exitCode) << day.err;
    ASSERT_EQ(3u, day.dumps.size()) << day.err;
    const std::string& dialog = day.dumps[0];
    EXPECT_TRUE(contains(dialog, "  RoomScene ")) << dialog;
    EXPECT_TRUE(contains(dialog, "frame=\"syakkintori_")) << dialog;
    EXPECT_TRUE(contains(dialog, "ModalLayer tag=9 z=17")) << dialog;
    EXPECT_TRUE(contains(dialog, "text=\"今天是還款日。\\n準備還多少錢？\\n(最少25,000元)\"")) << dialog;
    EXPECT_TRUE(contains(dialog, "EditBox tag=16")) << dialog;
    EXPECT_TRUE(contains(day.dumps[1], "  HensaiResultScene ")) << day.dumps[1];
    EXPECT_TRUE(contains(day.dumps[1], "text=\"多謝惠顧\"")) << day.dumps[1];
    // Paid from cash at level 5 with debt left: the wife asks to move and the offer opens.
    EXPECT_TRUE(contains(day.dumps[2], "UpgradeLayer tag=5")) << day.dumps[2];
    EXPECT_TRUE(contains(day.dumps[2], "frame=\"button_levelselect6.png\"")) << day.dumps[2];
    expectFrameShot("dialog.png");
    expectCaptionAt("dialog.png", 320, 628);   // the repayment's "確定"
    expectFrameShot("move.png");
    EXPECT_EQ(std::vector<std::string>{"4000|24000|0|26000|1"},
              query(save() + "/app.db", "SELECT money, syakin, action_count, total_return_money, renzoku_hensai FROM user_status"));
    // The result screen's signed history record, taken by the local server.
    EXPECT_TRUE(contains(day.err, "/api/history_upload.php [send score] -> 200")) << day.err;
    const std::vector<std::string> history =
        query(save() + "/server.db", "SELECT money, level, repaid, debt, clears, wings, paid FROM history");
    EXPECT_EQ(std::vector<std::string>{"4000|5|26000|24000|0|1|1"}, history);
}

} // namespace

#endif // DEBTGAME_SERVER_PROGRAM
