// Scripted runs: the step format, its errors with line numbers, the command line, and a short run
// over a small scene (taps by point and by tag path, typing, the back key, dump and screenshot).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "Clock.h"
#include "Director.h"
#include "EditBox.h"
#include "EventListenerKeyboard.h"
#include "EventListenerTouch.h"
#include "Harness.h"
#include "Label.h"
#include "Image.h"
#include "Layer.h"
#include "Log.h"
#include "Menu.h"
#include "MenuItem.h"
#include "Options.h"
#include "Scale9Sprite.h"
#include "Scene.h"
#include "Script.h"
#include "ScriptRunner.h"
#include "SoftwareRenderer.h"
#include "SpriteFrameCache.h"
#include "EventListenerTouch.h"
#include "SceneDump.h"
#include "Touch.h"

using desktop::ScriptStep;
using eng::Vec2;

namespace {

// Covers scripted runs from text to effect. parseScript turns lines into ScriptStep values or
// collects errors with line numbers, and parseOptions is checked beside it. The ScriptRunTest
// fixture then builds a small scene, and its run() helper parses a script, hands the steps to a
// new ScriptRunner and keeps the frame count, while counters, the edit box and the output stream
// show what the steps did. Clock tests drive a runner directly, since they look at the time
// between calls. The last test checks tag paths by themselves.
TEST(ScriptParse, EveryStepKind) {
    const std::string text =
        "# a comment\n"
        "\n"
        "wait 1.5\n"
        "  tap 160 284.5\n"
        "tap-node 10/-3/2\n"
        "type  hello world \r\n"
        "back\n"
        "dump\n"
        "screenshot out/first.png\n";
    std::vector<ScriptStep> steps;
    std::vector<std::string> errors;
    ASSERT_TRUE(desktop::parseScript(text, steps, errors));
    EXPECT_TRUE(errors.empty());
    ASSERT_EQ(7u, steps.size());
    EXPECT_EQ(ScriptStep::Kind::Wait, steps[0].kind);
    EXPECT_DOUBLE_EQ(1.5, steps[0].seconds);
    EXPECT_EQ(3, steps[0].line);
    EXPECT_EQ(ScriptStep::Kind::Tap, steps[1].kind);
    EXPECT_EQ(Vec2(160, 284.5f), steps[1].point);
    EXPECT_EQ(ScriptStep::Kind::TapNode, steps[2].kind);
    // Tags in a path may be negative.
    EXPECT_EQ((std::vector<int>{10, -3, 2}), steps[2].tagPath);
    EXPECT_EQ(ScriptStep::Kind::Type, steps[3].kind);
    EXPECT_EQ("hello world", steps[3].text);   // inner spaces kept, the line's end trimmed
    EXPECT_EQ(ScriptStep::Kind::Back, steps[4].kind);
    EXPECT_EQ(ScriptStep::Kind::Dump, steps[5].kind);
    EXPECT_EQ(ScriptStep::Kind::Screenshot, steps[6].kind);
    EXPECT_EQ("out/first.png", steps[6].text);
    EXPECT_EQ(9, steps[6].line);
}

TEST(ScriptParse, FaultyLinesAreReportedWithTheirNumbers) {
    struct Case {
        const char* line;
        const char* expected;   // part of the message
    };
    const Case cases[] = {
        {"jump 3", "unknown step \"jump\""},
        {"wait", "wait needs"},
        {"wait -1", "wait needs"},
        {"wait 2s", "wait needs"},
        {"wait nan", "wait needs"},
        {"tap 10", "tap needs"},
        {"tap 10 y", "tap needs"},
        {"tap 1 2 3", "tap needs"},
        {"tap-node", "tap-node needs"},
        {"tap-node 1//2", "tap-node needs"},
        {"tap-node 1/x", "tap-node needs"},
        {"tap-node 99999999999", "tap-node needs"},
        {"type", "type needs"},
        {"back now", "back takes nothing"},
        {"dump all", "dump takes nothing"},
        {"screenshot", "screenshot needs"},
        {"screenshot a b.png", "screenshot needs"},
        {"swipe 1 2", "swipe needs"},
        {"swipe 1 2 sideways", "swipe needs"},
        {"swipe x 2 left", "swipe needs"},
        {"backspace 2", "backspace takes nothing"},
        {"pass", "pass needs"},
        {"drag 1 10 20", "drag needs"},
        {"drag 1 10 20 30", "drag needs"},
        {"drag -1 10 20 30 40", "drag needs"},
        {"drag x 10 20 30 40", "drag needs"},
        {"drag 1 10 20 30 y", "drag needs"},
        {"pass 3", "pass needs"},
        {"pass 1w", "pass needs"},
        {"pass -1d", "pass needs"},
        {"pass d", "pass needs"},
        {"pass 1d 2h", "pass needs"},
        {"pass 9999d", "pass needs"},
        {"check all", "check takes nothing, or \"overlap\""},
        {"check overlap", "check takes nothing, or \"overlap\""},
        {"check overlap A |  | B", "check takes nothing, or \"overlap\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<ScriptStep> steps;
        std::vector<std::string> errors;
        // The faulty line is placed third, after a step and a comment and before another step.
        // This shows that the number counts comments and that parsing goes on after a fault.
        EXPECT_FALSE(desktop::parseScript(std::string("wait 1\n# note\n") + c.line + "\ndump\n", steps, errors));
        ASSERT_EQ(1u, errors.size());
        EXPECT_EQ(0u, errors[0].rfind("line 3: ", 0)) << errors[0];
        EXPECT_NE(std::string::npos, errors[0].find(c.expected)) << errors[0];
        EXPECT_EQ(2u, steps.size());   // the good lines around it
    }
}

TEST(ScriptParse, AllFaultsOfAScriptAndAMissingFile) {
    std::vector<ScriptStep> steps;
    std::vector<std::string> errors;
    EXPECT_FALSE(desktop::parseScript("wait x\nback\nfly\n", steps, errors));
    // Both faults are reported although a good line stands between them, so a script can be
    // corrected in one go.
    ASSERT_EQ(2u, errors.size());
    EXPECT_EQ(0u, errors[0].rfind("line 1: ", 0));
    EXPECT_EQ(0u, errors[1].rfind("line 3: ", 0));
    // Emptied so that the next count covers what loadScript reports and nothing from the parse
    // above.
    errors.clear();
    EXPECT_FALSE(desktop::loadScript("/nonexistent/steps.txt", steps, errors));
    ASSERT_EQ(1u, errors.size());
    EXPECT_NE(std::string::npos, errors[0].find("/nonexistent/steps.txt"));
}

TEST(Options, FrameSizesAndModes) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
        int w, h;
        bool headless;
    };
    // The headless mode and a script need each other: either one alone is refused. Frame sizes
    // must be complete, positive and within a limit that 99999 exceeds.
    const Case cases[] = {
        {{}, true, 640, 1136, false},
        {{"--small"}, true, 640, 960, false},
        {{"--frame", "320x480"}, true, 320, 480, false},
        {{"--headless", "--script", "s.txt"}, true, 640, 1136, true},
        {{"--frame", "640"}, false, 0, 0, false},
        {{"--frame", "0x10"}, false, 0, 0, false},
        {{"--frame", "10x99999"}, false, 0, 0, false},
        {{"--frame", "-5x10"}, false, 0, 0, false},
        {{"--frame"}, false, 0, 0, false},
        {{"--headless"}, false, 0, 0, false},
        {{"--script", "s.txt"}, false, 0, 0, false},
        {{"--fast"}, false, 0, 0, false},
    };
    for (const Case& c : cases) {
        desktop::Options o;
        std::string error;
        const bool ok = desktop::parseOptions(c.args, o, error);
        EXPECT_EQ(c.ok, ok) << (c.args.empty() ? "(none)" : c.args[0]);
        // The parsed values are compared on success alone; a refusal must instead come with a
        // message.
        if (ok) {
            EXPECT_EQ(c.w, o.frameWidth);
            EXPECT_EQ(c.h, o.frameHeight);
            EXPECT_EQ(c.headless, o.headless);
        } else {
            EXPECT_FALSE(error.empty());
        }
    }
}

// A small scene: a grey background, a menu with a button tagged 5/7 that counts taps, an edit box
// tagged 9, and a key listener for the back key.
class ScriptRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The sheet has to be loaded before the edit box is made, because its background is looked
        // up by the frame name nyuryoku.png.
        ASSERT_TRUE(eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("pre_parts.plist"));
        scene = eng::Scene::create();
        scene->addChild(eng::LayerColor::create(eng::Color4B(50, 50, 50, 255)), -1);
        auto* face = eng::LayerColor::create(eng::Color4B(255, 0, 0, 255), 100, 40);
        auto* button = eng::MenuItemSprite::create(face, nullptr, [this](eng::Ref*) { ++taps; });
        ASSERT_NE(nullptr, button);
        button->setTag(7);
        button->setAnchorPoint(Vec2(0.5f, 0.5f));
        button->setPosition(Vec2(100, 300));   // 50..150 x 280..320
        auto* menu = eng::Menu::create({button});
        // With the menu at the origin, the button's position inside it is also its position on the
        // screen, so scripts can tap (100,300) directly.
        menu->setPosition(Vec2(0, 0));
        scene->addChild(menu, 1, 5);
        box = eng::EditBox::create(eng::Size(200, 30), eng::Scale9Sprite::createWithSpriteFrameName("nyuryoku.png"));
        ASSERT_NE(nullptr, box);
        box->setPosition(Vec2(160, 100));
        scene->addChild(box, 1, 9);
        auto* keys = eng::EventListenerKeyboard::create();
        keys->onKeyReleased = [this](eng::EventKeyboard::KeyCode code, eng::Event*) {
            if (code == eng::EventKeyboard::KeyCode::KEY_BACK) ++backs;
        };
        eng::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, scene);
        eng::Director::getInstance()->runWithScene(scene);
    }

    // Parses and runs a script, returning false with a message if either fails; of several parse
    // errors the first is passed on. A new runner is made for each call, so its frame count starts
    // afresh, while out keeps collecting text over the calls of a test.
    bool run(const std::string& text, std::string& error) {
        std::vector<ScriptStep> steps;
        std::vector<std::string> errors;
        if (!desktop::parseScript(text, steps, errors)) {
            error = errors.empty() ? "?" : errors[0];
            return false;
        }
        desktop::ScriptRunner runner(renderer, out);
        bool ok = runner.run(steps, error);
        // Copied before the runner goes out of scope, and also after a failed run.
        frames = runner.frames();
        return ok;
    }

    testing_support::Harness h{640, 1136};
    eng::SoftwareRenderer renderer;
    std::ostringstream out;
    eng::Scene* scene = nullptr;
    eng::EditBox* box = nullptr;
    int taps = 0, backs = 0;
    uint64_t frames = 0;
};

TEST_F(ScriptRunTest, StepsDriveTheSceneAndWriteTheirOutput) {
    const std::string shot = h.writablePath() + "shot.png";
    std::string error;
    const int64_t before = eng::clock::unixMicros();
    // The tap at (160,100) falls on the middle of the edit box and gives it the focus; without it
    // the type step would be refused.
    ASSERT_TRUE(run("wait 1\n"
                    "tap 100 300\n"
                    "tap-node 5/7\n"
                    "tap 160 100\n"
                    "type Tanaka\n"
                    "back\n"
                    "dump\n"
                    "screenshot " + shot + "\n",
                    error))
        << error;
    EXPECT_EQ(2, taps);
    EXPECT_EQ(1, backs);
    EXPECT_EQ("Tanaka", box->getText());
    // One frame to start, 60 for the second, one after each tap, the typing and the back key.
    EXPECT_EQ(1u + 60u + 5u, frames);
    const std::string dump = out.str();
    EXPECT_EQ(0u, dump.rfind("Scene", 0)) << dump;
    // The dump indents by two spaces for each level, so the leading spaces also prove where a node
    // stands in the tree.
    EXPECT_NE(std::string::npos, dump.find("  Menu tag=5")) << dump;
    EXPECT_NE(std::string::npos, dump.find("    MenuItemSprite tag=7")) << dump;
    EXPECT_NE(std::string::npos, dump.find("text=\"Tanaka\"")) << dump;

    eng::Image image;
    ASSERT_TRUE(image.initWithImageFile(shot));
    EXPECT_EQ(640, image.getWidth());
    EXPECT_EQ(1136, image.getHeight());
    // Points are doubled to pixels and y is turned over: the point (100,300) becomes the pixel
    // (200,536).
    EXPECT_EQ(0xFF0000FFu, image.getPixel(200, 1136 - 600));   // the button at (100, 300) points
    // The background's 50 is 0x32 in each colour channel, followed by full alpha.
    EXPECT_EQ(0x323232FFu, image.getPixel(10, 10));            // the background
    // The wall clock followed the frames and is the system's again afterwards.
    EXPECT_GE(eng::clock::unixMicros(), before);
}

TEST_F(ScriptRunTest, SwipeDragsQuicklyAndBackspaceDeletesInTheFocusedBox) {
    std::vector<ScriptStep> steps;
    std::vector<std::string> errors;
    ASSERT_TRUE(desktop::parseScript("swipe 10 20 up\nbackspace\n", steps, errors));
    ASSERT_EQ(2u, steps.size());
    EXPECT_EQ(ScriptStep::Kind::Swipe, steps[0].kind);
    EXPECT_EQ(Vec2(10, 20), steps[0].point);
    // The direction becomes an offset of 100 points, positive in y for up.
    EXPECT_EQ(Vec2(0, 100), steps[0].by);
    EXPECT_EQ(ScriptStep::Kind::Backspace, steps[1].kind);

    std::vector<Vec2> moves;
    auto* touches = eng::EventListenerTouchOneByOne::create();
    // Returning true claims the touch, without which the moves and the release would not be
    // delivered here.
    touches->onTouchBegan = [&moves](eng::Touch* t, eng::Event*) {
        moves.push_back(t->getLocation());
        return true;
    };
    touches->onTouchMoved = [&moves](eng::Touch* t, eng::Event*) { moves.push_back(t->getLocation()); };
    touches->onTouchEnded = [&moves](eng::Touch* t, eng::Event*) { moves.push_back(t->getLocation()); };
    eng::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(touches, scene);
    std::string error;
    ASSERT_TRUE(run("swipe 250 400 left\ntap 160 100\ntype Tanaka\nbackspace\nbackspace\n", error)) << error;
    // A lower bound, because the later tap at the edit box may also reach this listener.
    ASSERT_GE(moves.size(), 7u);
    EXPECT_EQ(Vec2(250, 400), moves[0]);
    EXPECT_EQ(Vec2(150, 400), moves[6]);
    // The first move covers 20 of the 100 points to the left, and the seventh entry above is
    // already at the end of the swipe.
    EXPECT_EQ(Vec2(230, 400), moves[1]);
    EXPECT_EQ("Tana", box->getText());
    // Start, six frames of the swipe, one after the tap, the typing and each deletion.
    EXPECT_EQ(1u + 6u + 4u, frames);
    // Closing the keyboard takes the focus away, so the same step that worked above must now be
    // refused.
    box->closeKeyboard();
    EXPECT_FALSE(run("backspace\n", error));
    EXPECT_EQ(0u, error.rfind("line 1: no edit box has the focus", 0)) << error;
}

TEST_F(ScriptRunTest, FailingStepsStopTheRunWithTheirLine) {
    struct Case {
        const char* script;
        const char* expected;
        int taps;
    };
    // The first case aims at a good node, a missing one and the good one again; a single counted
    // tap shows that the run stopped at the second step. The last case shows that a dump before
    // the failure does not hide the line number.
    const Case cases[] = {
        {"tap-node 5/7\ntap-node 5/8\ntap-node 5/7\n", "line 2: no node at the tag path 5/8", 1},
        {"type abc\n", "line 1: no edit box has the focus", 0},
        {"dump\nscreenshot /nonexistent/folder/x.png\n", "line 2: cannot write the screenshot", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // The cases share one scene and its button, so the count starts again for each.
        taps = 0;
        std::string error;
        // Captures the log for this case alone and must exist before the run, as the failure is
        // expected in the log as well as in error.
        eng::LogCapture logs;
        EXPECT_FALSE(run(c.script, error));
        EXPECT_EQ(0u, error.rfind(c.expected, 0)) << error;
        EXPECT_TRUE(logs.contains(c.expected));
        EXPECT_EQ(c.taps, taps);
    }
}

TEST_F(ScriptRunTest, TheWallClockAdvancesWithTheFrames) {
    desktop::ScriptRunner runner(renderer, out);
    const int64_t start = eng::clock::unixMicros();
    std::string error;
    // Running no steps still draws one frame, which is why 119 more make 120, or two seconds at 60
    // frames per second.
    ASSERT_TRUE(runner.run({}, error));   // the first frame
    for (int i = 0; i < 119; ++i) runner.stepFrame();
    // The exact match rules out adding up rounded frame times: 120 times 16667 microseconds would
    // give 2000040.
    EXPECT_EQ(2000000, eng::clock::unixMicros() - start);
}

TEST(ScriptParse, CheckTakesTheTextsThatMayOverlap) {
    std::vector<ScriptStep> steps;
    std::vector<std::string> errors;
    ASSERT_TRUE(desktop::parseScript("check\ncheck overlap 第1名\ncheck overlap 倍率 x2 | 號\n", steps, errors));
    ASSERT_EQ(3u, steps.size());
    for (const ScriptStep& step : steps) EXPECT_EQ(ScriptStep::Kind::Check, step.kind);
    // A plain check carries no allowances, so an empty list means that no overlap is excused.
    EXPECT_TRUE(steps[0].overlapAllowed.empty());
    EXPECT_EQ(std::vector<std::string>{"第1名"}, steps[1].overlapAllowed);
    // The bar separates the texts and the spaces around it are dropped, while the space inside a
    // text stays.
    EXPECT_EQ((std::vector<std::string>{"倍率 x2", "號"}), steps[2].overlapAllowed);
}

TEST_F(ScriptRunTest, TouchesStayOnTheScreenAndTapNodeReachesOnlyWhatAFingerCan) {
    struct Case {
        const char* script;
        const char* expected;
    };
    // A point may fail in different places: the tap itself, the end of a swipe that starts inside
    // (300 + 100 = 400), or the middle point of a drag whose other points are fine.
    const Case cases[] = {
        {"tap 321 10\n", "line 1: the point (321,10) lies outside the screen (0,0)-(320,568)"},
        {"wait 0\nswipe 300 300 right\n", "line 2: the point (400,300) lies outside the screen"},
        {"drag 0.1 10 10 10 600 20 20\n", "line 1: the point (10,600) lies outside the screen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        std::string error;
        EXPECT_FALSE(run(c.script, error));
        EXPECT_EQ(0u, error.rfind(c.expected, 0)) << error;
        // A refused step must not leave a finger down, which would disturb the touches of the next
        // case.
        EXPECT_EQ(0u, eng::Director::getInstance()->getEventDispatcher()->getActiveTouchCount());
    }
    EXPECT_EQ(0, taps);

    // A layer over the button takes every touch on it: a finger on the button lands on the layer.
    auto* cover = eng::LayerColor::create(eng::Color4B(0, 0, 0, 0), 320, 100);
    // The layer covers y from 250 to 350 over the full width, and so the button's centre at
    // (100,300).
    cover->setPosition(Vec2(0, 250));
    int covered = 0;
    auto* takes = eng::EventListenerTouchOneByOne::create();
    takes->setSwallowTouches(true);
    // Counts the touch and claims it at once: after the increment the value is positive, so the
    // result is true.
    takes->onTouchBegan = [&covered](eng::Touch*, eng::Event*) { return ++covered > 0; };
    eng::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(takes, cover);
    // Placed at order 3, above the menu's 1, so the layer is asked for the touch before the
    // button.
    scene->addChild(cover, 3, 12);
    std::string error;
    // The plain tap passes, since it promises no receiver; tap-node names one and fails when
    // something else takes the touch.
    EXPECT_FALSE(run("tap 100 300\ntap-node 5/7\n", error));
    EXPECT_EQ(0u, error.rfind("line 2: tap-node 5/7: MenuItemSprite 5/7 at (100,300): the touch was taken by "
                              "LayerColor 12", 0))
        << error;
    EXPECT_EQ(2, covered);   // the tap at the point, and the refused one, cancelled
    EXPECT_EQ(0, taps);
}

TEST_F(ScriptRunTest, ACheckThatFindsProblemsLetsTheRunGoOnAndFailsItAtTheEnd) {
    std::string error;
    // Shows that the scene has no problems of its own, so those found below come from the added
    // label.
    ASSERT_TRUE(run("check\n", error)) << error;   // the screen as built is usable

    auto* note = eng::Label::createWithSystemFont("右邊", "HiraKakuProN-W6", 20);
    // The label is centred at x 330, beyond the right edge of the 320-point screen.
    note->setPosition(Vec2(330, 500));
    scene->addChild(note, 2);
    // The failed check is remembered while the tap, the second check and the dump still run, and
    // the result turns false at the end.
    EXPECT_FALSE(run("check\ntap-node 5/7\ncheck overlap 右\ndump\n", error));
    EXPECT_EQ(1, taps);                                   // the steps after the check ran
    EXPECT_NE(std::string::npos, out.str().find("Label"));
    EXPECT_EQ(0u, error.rfind("line 1: screen check: label \"右邊\" at (330,500) lies outside the visible area", 0))
        << error;
    // Each check reports its own problems, one line each; an overlap allowance waives no other rule.
    EXPECT_NE(std::string::npos, error.find("\nline 3: screen check: label \"右邊\"")) << error;
}

TEST(ScriptParse, PassTakesSecondsMinutesHoursOrDays) {
    std::vector<ScriptStep> steps;
    std::vector<std::string> errors;
    ASSERT_TRUE(desktop::parseScript("pass 90s\npass 30m\npass 1.5h\npass 1d\npass 0s\n", steps, errors));
    ASSERT_EQ(5u, steps.size());
    // The units are turned into seconds, so 1.5h is 1.5 * 3600 = 5400. Zero is a valid length.
    const double seconds[] = {90, 1800, 5400, 86400, 0};
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(ScriptStep::Kind::Pass, steps[i].kind);
        EXPECT_DOUBLE_EQ(seconds[i], steps[i].seconds);
    }
}

TEST_F(ScriptRunTest, DragPressesMovesThroughThePointsOverItsTimeAndReleases) {
    std::vector<std::pair<char, eng::Vec2>> seen;
    auto* listener = eng::EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&seen](eng::Touch* t, eng::Event*) {
        seen.emplace_back('b', t->getLocation());
        return true;
    };
    listener->onTouchMoved = [&seen](eng::Touch* t, eng::Event*) { seen.emplace_back('m', t->getLocation()); };
    listener->onTouchEnded = [&seen](eng::Touch* t, eng::Event*) { seen.emplace_back('e', t->getLocation()); };
    eng::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, -10);
    std::string error;
    // At 60 frames per second, 0.1 seconds gives 6 moves, shared by the two legs.
    ASSERT_TRUE(run("drag 0.1 0 0 60 0 60 60\n", error)) << error;
    // 6 frames of moves over two legs, 3 each; a frame after the press, each move and the release.
    ASSERT_EQ(8u, seen.size());
    EXPECT_EQ('b', seen[0].first);
    EXPECT_EQ(eng::Vec2(0, 0), seen[0].second);
    // Each leg is 60 points long and takes 3 moves, so the finger advances 20 points at a time and
    // reaches the corner exactly.
    const eng::Vec2 path[] = {{20, 0}, {40, 0}, {60, 0}, {60, 20}, {60, 40}, {60, 60}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ('m', seen[1 + i].first);
        // Compared with a tolerance, because the points between are computed in floating point.
        EXPECT_NEAR(path[i].x, seen[1 + i].second.x, 1e-3);
        EXPECT_NEAR(path[i].y, seen[1 + i].second.y, 1e-3);
    }
    EXPECT_EQ('e', seen[7].first);
    EXPECT_EQ(eng::Vec2(60, 60), seen[7].second);
    EXPECT_EQ(1u + 8u, frames);
    // The callbacks refer to the local vector, so the listener must be removed before the test
    // returns.
    eng::Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
}

TEST_F(ScriptRunTest, PassMovesTheWallClockWithoutAFrame) {
    desktop::ScriptRunner runner(renderer, out);
    const int64_t start = eng::clock::unixMicros();
    std::vector<ScriptStep> steps;
    std::vector<std::string> errors;
    ASSERT_TRUE(desktop::parseScript("pass 1d\nwait 1\npass 2h\n", steps, errors));
    std::string error;
    ASSERT_TRUE(runner.run(steps, error)) << error;
    EXPECT_EQ(61u, runner.frames());   // the first frame and the wait
    // The passes add 86400 and 7200 seconds and the wait adds one. The remaining 16667
    // microseconds are the first frame, a sixtieth of a second rounded.
    EXPECT_EQ(int64_t(86400 + 7200) * 1000000 + 1000000 + 16667, eng::clock::unixMicros() - start);
    // The frames go on from the moved time.
    runner.stepFrame();
    // One frame more makes the fraction 2/60 of a second, 33333 microseconds and not twice 16667,
    // so the time is worked out from the frame count.
    EXPECT_EQ(int64_t(86400 + 7200) * 1000000 + 1000000 + 33333, eng::clock::unixMicros() - start);
}

TEST_F(ScriptRunTest, ASharedClockFileFollowsTheRunsClock) {
    const std::string path = h.writablePath() + "/clock";
    eng::FileClock shared(path);
    desktop::ScriptRunner runner(renderer, out);
    const int64_t start = eng::clock::unixMicros();
    runner.shareClock(path);
    // Sharing writes the file at once, before a frame has run; a millisecond is allowed because
    // the system clock may still be moving.
    EXPECT_NEAR(static_cast<double>(start), static_cast<double>(shared.nowMicros()), 1000.0);
    std::vector<ScriptStep> steps;
    std::vector<std::string> errors;
    ASSERT_TRUE(desktop::parseScript("wait 0.1\npass 1d\n", steps, errors));
    std::string error;
    ASSERT_TRUE(runner.run(steps, error)) << error;
    // A day and seven frames later, written at the pass.
    EXPECT_EQ(eng::clock::unixMicros(), shared.nowMicros());
    // Seven frames are the first one and the six of the 0.1-second wait.
    EXPECT_NEAR(86400.0 + 7.0 / 60, static_cast<double>(shared.nowMicros() - start) / 1e6, 0.002);
    // Frames move it a quarter of a second at a time.
    for (int i = 0; i < 10; ++i) runner.stepFrame();
    // Ten frames are about 166667 microseconds, less than the quarter second that triggers a
    // write, so the file lags by just that much.
    EXPECT_NEAR(static_cast<double>(eng::clock::unixMicros() - shared.nowMicros()), 10e6 / 60, 2.0);
    for (int i = 0; i < 5; ++i) runner.stepFrame();
    // Five more make 15 frames, exactly 250000 microseconds, and the file catches up.
    EXPECT_EQ(eng::clock::unixMicros(), shared.nowMicros());
}

TEST_F(ScriptRunTest, StepsAfterTheGameEndedAreAnError) {
    // The game is ended before the script starts, so its first step is already refused and is the
    // one named in the error.
    eng::Director::getInstance()->end();
    std::string error;
    EXPECT_FALSE(run("wait 1\nback\n", error));
    EXPECT_EQ(0u, error.rfind("line 1: the game ended", 0)) << error;
}

TEST(TagPath, FindsAndDumps) {
    testing_support::Harness h;
    auto* scene = eng::Scene::create();
    auto* a = eng::Node::create();
    auto* b = eng::Node::create();
    scene->addChild(a, 0, 10);
    // The last argument is the tag and the one before it the drawing order, so b is reached
    // through 10/-3 and not through 2.
    a->addChild(b, 2, -3);
    h.run(scene);
    std::vector<int> tags;
    ASSERT_TRUE(eng::parseTagPath("10/-3", tags));
    EXPECT_EQ(b, eng::findByTagPath(scene, tags));
    // The first tag matches but the second does not; a partial match must give null, not the node
    // reached so far.
    EXPECT_EQ(nullptr, eng::findByTagPath(scene, {10, 4}));
    EXPECT_EQ(nullptr, eng::findByTagPath(nullptr, {10}));
    // An empty path, a trailing slash and an explicit plus sign are all refused, although a minus
    // sign is accepted.
    EXPECT_FALSE(eng::parseTagPath("", tags));
    EXPECT_FALSE(eng::parseTagPath("10/", tags));
    EXPECT_FALSE(eng::parseTagPath("+1", tags));
    EXPECT_EQ(testing_support::Harness::dump(scene), eng::dumpTree(scene));   // the same format as the tests use
}

} // namespace
