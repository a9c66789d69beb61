// The screen check: texts inside the screen and apart, every button of the top-most layer on the screen
// and reachable, no picture that shows its file name. Each rule is broken once on a small screen.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "ClippingNode.h"
#include "Director.h"
#include "EventDispatcher.h"
#include "EventListenerTouch.h"
#include "FileUtils.h"
#include "Harness.h"
#include "test_touch_fixture.h"
#include "Label.h"
#include "Layer.h"
#include "Menu.h"
#include "MenuItem.h"
#include "ScreenCheck.h"
#include "Scene.h"
#include "Sprite.h"
#include "SpriteFrameCache.h"
#include "Transition.h"

using eng::Menu;
using eng::MenuItemSprite;
using eng::Rect;
using eng::Sprite;
using eng::Vec2;
using testing_support::Harness;

namespace {

// Builds a small screen, breaks it in one way at a time and compares the lines that checkScreen()
// returns with expected fragments. The fixture's build() makes a fresh scene and runs it. In the
// table test a case then edits the nodes and the options, one step runs, and the check reads the
// result. Tags, z orders and positions set in build() reappear in the cases and in the expected
// messages, so they have to change together. The remaining tests cover the harness assertion, a
// running scene change and the list file of picture names.
Sprite* box(float w, float h) { return touchtest::plainBox(w, h); }

std::string joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    return all;
}

// A 320 x 480 screen: a grey background, two texts side by side and a menu with one button.
class ScreenCheckTest : public ::testing::Test {
public:
    void SetUp() override { build(); }
    // Kept apart from SetUp() because the table test calls it again for each case. All the node
    // pointers are overwritten, so a change made by one case does not reach the next.
    void build() {
        scene = eng::Scene::create();
        scene->addChild(eng::LayerColor::create(eng::Color4B(60, 60, 60, 255)), -1);
        first = text("甲乙丙", Vec2(80, 300));
        second = text("丁戊己", Vec2(240, 300));
        // An 80 x 40 box at (160,100) covers (120,80)-(200,120). The cases below place their
        // panels and blockers by these numbers.
        button = MenuItemSprite::create(box(80, 40), nullptr, [](eng::Ref*) {});
        button->setPosition(Vec2(160, 100));
        button->setTag(7);
        menu = Menu::create({button});
        menu->setPosition(Vec2(0, 0));
        // The menu's tag 5 and the button's tag 7 form the "5/7" in the messages. At z 2 the menu
        // lies above the texts (1) and below what the cases add at 3 and 4.
        scene->addChild(menu, 2, 5);
        h.run(scene);
    }
    eng::Label* text(const std::string& s, const Vec2& at) {
        eng::Label* label = eng::Label::createWithSystemFont(s, "HiraKakuProN-W6", 20);
        label->setPosition(at);
        scene->addChild(label, 1);
        return label;
    }
    eng::LayerColor* blocker(const Rect& r, int z) { return touchtest::touchTaker(scene, r, z, 30); }
    // Adds a plain sprite over r, with no touch listener set here, so it can hide things but does
    // not take their touch. Tag 40 is the number in "Sprite 40".
    Sprite* panel(const Rect& r, int z) {
        Sprite* s = box(r.size.width, r.size.height);
        s->setColor(eng::Color3B(200, 200, 200));
        s->setPosition(Vec2(r.getMidX(), r.getMidY()));
        scene->addChild(s, z, 40);
        return s;
    }

    Harness h;
    eng::Scene* scene = nullptr;
    eng::Label* first = nullptr;
    eng::Label* second = nullptr;
    Menu* menu = nullptr;
    MenuItemSprite* button = nullptr;
};

TEST_F(ScreenCheckTest, EachRuleFindsItsFaultAndOnlyThat) {
    // Only the last case needs these frames: it creates "nyuryoku.png" by its frame name.
    ASSERT_TRUE(eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("pre_parts.plist"));
    struct Case {
        const char* what;
        // Gets the fixture as an argument because the lambdas in the table capture nothing. The
        // options are passed too, so a case can alter what the check allows.
        std::function<void(ScreenCheckTest&, eng::ScreenCheckOptions&)> change;
        std::vector<const char*> problem;   // parts of the one problem expected; empty: none
    };
    const Case cases[] = {
        {"the screen as built", [](ScreenCheckTest&, eng::ScreenCheckOptions&) {}, {}},
        {"a text moved off the screen", [](ScreenCheckTest& t, eng::ScreenCheckOptions&) {
             t.first->setPosition(Vec2(-10, 300));
         }, {"label \"甲乙丙\" at (-10,300) lies outside the visible area", "the screen (0,0)-(320,480)"}},
        {"a text moved over another", [](ScreenCheckTest& t, eng::ScreenCheckOptions&) {
             // Only 20 to the right of the first text and 5 above it, so the two share most of
             // their area.
             t.second->setPosition(Vec2(100, 305));
         }, {"texts \"甲乙丙\" and \"丁戊己\" overlap at"}},
        {"the same, stacked on purpose", [](ScreenCheckTest& t, eng::ScreenCheckOptions& o) {
             t.second->setPosition(Vec2(100, 305));
             // One character of the second text is enough: the entry matches as a part of a text,
             // and only one of the two overlapping texts has to match.
             o.overlapAllowed = {"戊"};
         }, {}},
        {"a text under the panel that the other one lies on", [](ScreenCheckTest& t, eng::ScreenCheckOptions&) {
             // The panel covers (20,250)-(220,350) at z 3, over the first text. The second is
             // raised to z 4 and stays visible, so just one of the two can be read there.
             t.panel(Rect(20, 250, 200, 100), 3);
             t.second->setPosition(Vec2(100, 305));
             t.second->setLocalZOrder(4);
         }, {}},
        {"a text wholly under a panel, off the screen's edge", [](ScreenCheckTest& t, eng::ScreenCheckOptions&) {
             // Alone this would break the rule about the screen's edge, but the panel over
             // (-40,250)-(160,350) hides the whole text, and a hidden text is not reported.
             t.first->setPosition(Vec2(-5, 300));
             t.panel(Rect(-40, 250, 200, 100), 3);
         }, {}},
        {"a button off the screen", [](ScreenCheckTest& t, eng::ScreenCheckOptions&) {
             t.button->setPosition(Vec2(160, 520));
         }, {"button MenuItemSprite 5/7 lies outside the visible area: its box (120,500)-(200,540)"}},
        {"a button partly off the screen", [](ScreenCheckTest& t, eng::ScreenCheckOptions&) {
             // The box now runs from x 260 to 340, which is 20 past the right edge at 320: "partly
             // outside", not "outside".
             t.button->setPosition(Vec2(300, 100));
         }, {"button MenuItemSprite 5/7 lies partly outside the visible area"}},
        {"a button covered by a layer that takes its touch", [](ScreenCheckTest& t, eng::ScreenCheckOptions&) {
             // The blocker covers just the middle half of the button's width, but that includes
             // the centre (160,100), the point named in the message.
             t.blocker(Rect(140, 80, 40, 40), 3);
         }, {"button MenuItemSprite 5/7 covered by LayerColor 30 (it takes the touch at (160,100))"}},
        {"a button hidden under a picture", [](ScreenCheckTest& t, eng::ScreenCheckOptions&) {
             t.panel(Rect(100, 90, 120, 20), 3);
         }, {"button MenuItemSprite 5/7 hidden under Sprite 40 at (160,100)"}},
        {"a button behind a full-screen blocker: not the top-most layer", [](ScreenCheckTest& t, eng::ScreenCheckOptions&) {
             t.blocker(Rect(0, 0, 320, 480), 3);
         }, {}},
        {"a button under a popup's small layer, the popup's blocker between them", [](ScreenCheckTest& t, eng::ScreenCheckOptions&) {
             // The full-screen blocker at z 3 already puts the button behind another layer, so the
             // small one at z 4 must not be reported as covering it.
             t.blocker(Rect(0, 0, 320, 480), 3);
             t.blocker(Rect(140, 80, 40, 40), 4);
         }, {}},
        {"a button under a small window that takes every touch, wherever it lands", [](ScreenCheckTest& t, eng::ScreenCheckOptions&) {
             auto* window = t.blocker(Rect(140, 80, 40, 40), 3);
             // The window's box is small, but its listener now claims a touch at any point, so it
             // counts like a full-screen blocker. The static_cast checks nothing: each listener on
             // the window has to be a one-by-one touch listener.
             for (eng::EventListener* l : eng::Director::getInstance()->getEventDispatcher()->getListenersForTarget(window))
                 static_cast<eng::EventListenerTouchOneByOne*>(l)->claimsAt = [](const Vec2&) { return true; };
         }, {}},
        {"a button whose menu is paused", [](ScreenCheckTest& t, eng::ScreenCheckOptions&) {
             // The same panel that gave "hidden under Sprite 40" above. Pausing the menu's
             // listeners is what makes the result empty here.
             t.panel(Rect(100, 90, 120, 20), 3);
             eng::Director::getInstance()->getEventDispatcher()->pauseEventListenersForTarget(t.menu);
         }, {}},
        {"a button scrolled out of its clip area", [](ScreenCheckTest& t, eng::ScreenCheckOptions&) {
             auto* clip = eng::ClippingRectangleNode::create(Rect(0, 200, 320, 100));
             // Holds the menu while it has no parent. The release after addChild() gives this
             // reference back once the clip node has taken the menu.
             t.menu->retain();
             t.menu->removeFromParentAndCleanup(false);
             clip->addChild(t.menu);
             t.menu->release();
             t.scene->addChild(clip, 2);
         }, {}},
        {"a picture that shows its file name", [](ScreenCheckTest& t, eng::ScreenCheckOptions& o) {
             Sprite* sign = Sprite::createWithSpriteFrameName("nyuryoku.png");
             sign->setPosition(Vec2(160, 420));
             t.scene->addChild(sign, 1, 8);
             o.picturesShowingNames = std::set<std::string>{"nyuryoku.png"};
         }, {"picture \"nyuryoku.png\" shows its file name (Sprite 8"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        build();
        eng::ScreenCheckOptions options;
        // Starts with no names, so the picture rule can only apply in the case that fills the set.
        // It has to come before change(), which may replace it.
        options.picturesShowingNames = std::set<std::string>();
        c.change(*this, options);
        h.step();
        const std::vector<std::string> problems = eng::checkScreen(options);
        if (c.problem.empty()) {
            EXPECT_TRUE(problems.empty()) << joined(problems);
            continue;
        }
        // Exactly one line also shows that the other rules stayed quiet. The assertion ends the
        // whole test when it fails, which keeps problems[0] valid below.
        ASSERT_EQ(1u, problems.size()) << joined(problems);
        for (const char* part : c.problem) EXPECT_NE(std::string::npos, problems[0].find(part)) << problems[0];
    }
}

// Two rules are broken at once, the label at x 400 and the button at y 600 on a 320 x 480 screen,
// to show that the message counts and lists both.
TEST_F(ScreenCheckTest, TheHarnessAssertionListsEveryProblem) {
    first->setPosition(Vec2(400, 300));
    button->setPosition(Vec2(160, 600));
    h.step();
    eng::ScreenCheckOptions options;
    options.picturesShowingNames = std::set<std::string>();
    const ::testing::AssertionResult result = Harness::screenIsUsable(options);
    EXPECT_FALSE(result);
    const std::string message = result.message();
    EXPECT_NE(std::string::npos, message.find("2 problem(s) on the screen:")) << message;
    EXPECT_NE(std::string::npos, message.find("label \"甲乙丙\"")) << message;
    EXPECT_NE(std::string::npos, message.find("button MenuItemSprite 5/7")) << message;
}

TEST_F(ScreenCheckTest, AScreenChangingOrMissingIsSaidSo) {
    // The fade lasts one second, so a single step leaves it running. The check then returns one
    // line about the scene change in place of findings about nodes.
    eng::Director::getInstance()->replaceScene(eng::TransitionFade::create(1.0f, eng::Scene::create()));
    h.step();
    ASSERT_EQ(1u, eng::checkScreen().size());
    EXPECT_NE(std::string::npos, eng::checkScreen()[0].find("a scene change runs"));
}

TEST(PicturesShowingNames, TheListIsReadFromThePackagedFolder) {
    Harness h;
    const std::string root = h.writablePath();
    {
        // The inner block closes the stream, so the file is fully written before it is read. The
        // text holds a comment, an empty line, spaces around a name and a carriage return, and
        // none of these may end up in the set.
        std::ofstream out(root + "/" + eng::kPicturesShowingNamesFile);
        out << "# stand-ins that draw their file name\n\nfoo.png\n  bar.png \r\n";
    }
    eng::FileUtils::getInstance()->setResourceRoot(root);
    EXPECT_EQ((std::set<std::string>{"bar.png", "foo.png"}), eng::packagedPicturesShowingNames());
    // A folder that does not exist gives an empty set, not an error.
    eng::FileUtils::getInstance()->setResourceRoot(root + "/none");
    EXPECT_TRUE(eng::packagedPicturesShowingNames().empty());
}

} // namespace
