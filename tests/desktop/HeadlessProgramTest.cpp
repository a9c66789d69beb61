// The program itself in its scripted mode, without a display: exit codes, the dump on standard
// output, the screenshot, and the reports of a faulty script.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "Image.h"
#include "TempDir.h"

namespace {

// Runs the built program through the shell, headless and in a temporary folder, and judges it from
// outside. run() writes the script to steps.txt, waits for the program to finish, then gathers its
// exit code and both redirected streams in a ProgramRun. The screenshot tests afterwards look in
// the same folder for image files the steps left or should not have left.
struct ProgramRun {
    // Stays -1 when the shell could not start or did not exit normally, so it cannot pass for the
    // codes 0, 1 and 2 the tests expect.
    int exitCode = -1;
    std::string out, err;
};

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class HeadlessProgramTest : public ::testing::Test {
protected:
    ProgramRun run(const std::string& script, const std::string& extraArgs = "") {
        {
            // The enclosing block closes the stream before the program starts; otherwise part of
            // the script could still sit in the buffer.
            std::ofstream f(dir.file("steps.txt"), std::ios::binary);
            f << script;
        }
        // No display, a save folder of its own, and no game server of the machine's settings.
        const std::string command = "cd '" + dir.path() + "' && env -u DISPLAY -u WAYLAND_DISPLAY APP_WRITABLE_PATH='" +
                                    dir.file("save") + "' DEBTGAME_CONFIG='" + dir.file("none.ini") + "' '" +
                                    DEBTGAME_PROGRAM + "' --headless --script steps.txt " + extraArgs +
                                    " >out.txt 2>err.txt";
        ProgramRun r;
        const int status = std::system(command.c_str());
        // system() gives a wait status, not the exit code: on Linux an exit with 2 arrives as 512
        // and must be unpacked.
        if (status != -1 && WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
        r.out = readFile(dir.file("out.txt"));
        r.err = readFile(dir.file("err.txt"));
        return r;
    }
    testing_support::TempDir dir;
};

TEST_F(HeadlessProgramTest, RunsTheStepsAndSavesTheScreenshot) {
    ProgramRun r = run("wait 0.5\ndump\nscreenshot shot.png\nback\n", "--small");
    ASSERT_EQ(0, r.exitCode) << r.err;
    EXPECT_EQ(0u, r.out.rfind("Scene", 0)) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("LoadingScene")) << r.out;   // the game's first screen
    eng::Image shot;
    ASSERT_TRUE(shot.initWithImageFile(dir.file("shot.png")));
    EXPECT_EQ(640, shot.getWidth());
    EXPECT_EQ(960, shot.getHeight());
    EXPECT_EQ(0xFFu, shot.getPixel(5, 5) & 0xFF);
}

TEST_F(HeadlessProgramTest, FaultyScriptIsReportedBeforeAnythingRuns) {
    ProgramRun r = run("wait 1\nscreenshot early.png\nhop\ntap 1\n");
    EXPECT_EQ(2, r.exitCode);
    EXPECT_NE(std::string::npos, r.err.find("steps.txt: line 3: unknown step \"hop\"")) << r.err;
    EXPECT_NE(std::string::npos, r.err.find("steps.txt: line 4: tap needs")) << r.err;
    std::ifstream early(dir.file("early.png"));
    EXPECT_FALSE(early.good());   // nothing ran
}

TEST_F(HeadlessProgramTest, FailingStepEndsWithItsLine) {
    ProgramRun r = run("wait 0.1\ntap-node 77/1\nscreenshot late.png\n");
    EXPECT_EQ(1, r.exitCode);
    EXPECT_NE(std::string::npos, r.err.find("line 2: no node at the tag path 77/1")) << r.err;
}

} // namespace
