// Screen scenarios: how a scenario file becomes the script of one frame, and a scenario run end to end
// (the program behind the local server), whose failing step names the scenario's line.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Scenario.h"
#include "TempDir.h"

namespace {

// Tests the way from a scenario text to screenshots at two levels. The first tests call
// parseScenario directly and compare the script, the save and server statements, and the tables
// that lead back to scenario lines. The last one, built when DEBTGAME_SCREEN_RUN is defined,
// starts that program on a scenario that fails midway and reads its report, result file and
// picture from a temporary folder.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

const char* const kScenario =
    "# the screens after the loading\n"
    "save UPDATE user_status SET money = 30000\n"
    "server DELETE FROM owabi\n"
    "flag tutorial18 0\n"
    "setting last_scratch_day today\n"
    "wait 4.1\n"
    "# the title\n"
    "check\n"
    "568: tap 160 284\n"
    "480: tap 160 240\n"
    "\n"
    "check overlap 第1名 | 倍\n";

TEST(ScreenScenario, AFileBecomesTheScriptOfEachFrameWithAScreenshotAfterEveryCheck) {
    struct Case {
        int height;
        const char* tap;
    };
    // The same text is parsed for both heights; a step with a height prefix is kept for the
    // matching one and dropped for the other.
    for (const Case& c : {Case{568, "tap 160 284"}, Case{480, "tap 160 240"}}) {
        SCOPED_TRACE(c.height);
        screens::Scenario s;
        std::vector<std::string> errors;
        ASSERT_TRUE(screens::parseScenario(kScenario, c.height, s, errors)) << errors.front();
        EXPECT_FALSE(s.newPlayer);
        EXPECT_EQ(std::vector<std::string>{"UPDATE user_status SET money = 30000"}, s.saveSql);
        EXPECT_EQ(std::vector<std::string>{"DELETE FROM owabi"}, s.serverSql);
        ASSERT_EQ(1u, s.flags.size());
        EXPECT_EQ("tutorial18", s.flags[0].first);
        EXPECT_EQ(0, s.flags[0].second);
        ASSERT_EQ(1u, s.settings.size());
        EXPECT_EQ("today", s.settings[0].second);
        EXPECT_EQ("wait 4.1\ncheck\nscreenshot screen-01.png\n" + std::string(c.tap) +
                      "\ncheck overlap 第1名 | 倍\nscreenshot screen-02.png\n",
                  s.script);
        EXPECT_EQ((std::vector<int>{6, 8, 8, c.height == 568 ? 9 : 10, 12, 12}), s.sourceOfScriptLine);
        ASSERT_EQ(2u, s.shots.size());
        EXPECT_EQ("the title", s.shots[0].caption);
        // This counts lines of the generated script, where the first check follows the wait, not
        // lines of the scenario.
        EXPECT_EQ(2, s.shots[0].scriptLine);
        EXPECT_EQ("line 12", s.shots[1].caption);   // no comment of its own
        EXPECT_EQ("screen-02.png", s.shots[1].file);
    }
}

TEST(ScreenScenario, FaultyLinesAreReportedWithTheScenariosLineNumbers) {
    const char* const cases[][2] = {
        {"player maybe", "line 2: player is \"new\" or \"registered\""},
        {"save", "line 2: save needs an SQL statement"},
        {"flag tutorial1 yes", "line 2: flag needs a key and an integer"},
        {"setting sound", "line 2: setting needs a key and a value"},
        {"568:", "line 2: a frame's step is missing"},
        {"fly 3", "line 2: unknown step \"fly\""},
        {"568: tap 10", "line 2: tap needs two numbers"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        screens::Scenario s;
        std::vector<std::string> errors;
        EXPECT_FALSE(screens::parseScenario(std::string("wait 1\n") + c[0] + "\n", 568, s, errors));
        ASSERT_EQ(1u, errors.size());
        EXPECT_EQ(0u, errors[0].rfind(c[1], 0)) << errors[0];
    }
}

#if defined(DEBTGAME_SCREEN_RUN)
TEST(ScreenScenario, ARunThatCannotDoAStepFailsNamingTheScenariosLineAndKeepsItsScreens) {
    testing_support::TempDir dir;
    const std::string scenario = dir.file("area/broken.txt");
    // An ofstream does not create missing folders, so the area folder has to exist before the
    // scenario is written.
    std::system(("mkdir -p '" + dir.file("area") + "'").c_str());
    {
        std::ofstream out(scenario);
        out << "player new\nwait 1\n# the loading screen\ncheck\ntap 330 10\nwait 1\n";
    }
    const std::string command = std::string("'") + DEBTGAME_SCREEN_RUN + "' --scenario '" + scenario +
                                "' --frame 640x960 --out '" + dir.file("out") + "' >'" + dir.file("report") + "' 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(1, WEXITSTATUS(status));
    const std::string report = readFile(dir.file("report"));
    EXPECT_NE(std::string::npos, report.find(scenario + ":5: the point (330,10) lies outside the screen"))
        << report;
    // A frame 960 pixels high is 480 points, which names the folder; the scenario's own folder and
    // name follow below it.
    const std::string result = readFile(dir.file("out/480/area/broken/result.txt"));
    EXPECT_NE(std::string::npos, result.find("shot\tscreen-01.png\tthe loading screen\t4\n")) << result;
    EXPECT_NE(std::string::npos, result.find("error\t")) << result;
    // These four bytes open the PNG signature, so the picture made before the failure was kept and
    // is no empty file.
    EXPECT_EQ("\x89PNG", readFile(dir.file("out/480/area/broken/screen-01.png")).substr(0, 4));
}
#endif

} // namespace
