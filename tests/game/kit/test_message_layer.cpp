// MessageLayer: layout of window, arrow, portrait and text; the 0.75 s lock per line; which taps count
// on each screen height; the close after the last line; windows with nothing to show.
#include "test_message_fixture.h"

#include "Log.h"

using eng::Vec2;
using message_test::MessageScreenTest;

namespace {

// Runs each test at both frame heights, 960 and 1136, because the height decides which taps count.
// Typically showStep loads a tutorial step and drops the window in with its first line already
// showing, and the test then advances time and taps. Each line locks input and hides the arrow; a
// counting tap after the lock brings the next line, or slides the window out after the last. Tests
// that follow a window past its removal retain it first, because leaving the scene could otherwise
// free it.
INSTANTIATE_TEST_SUITE_P(BothHeights, MessageScreenTest,
                         ::testing::Values(message_test::kStandardFrame, message_test::kTallFrame));

TEST_P(MessageScreenTest, LayoutOfWindowArrowPortraitAndText) {
    MessageLayer* layer = showStep("tutorial1");
    // Lets the drop-in finish, as the layer's position is checked below.
    harness.advance(0.6);
    eng::Node* w = window(layer);
    ASSERT_NE(w, nullptr);
    const eng::Size size = w->getContentSize();
    EXPECT_EQ(size, eng::Size(280, 170));
    EXPECT_EQ(layer->getContentSize(), size);
    EXPECT_EQ(layer->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_FALSE(layer->isIgnoreAnchorPointForPosition());
    EXPECT_EQ(layer->getOpacity(), 0);
    EXPECT_EQ(w->getPosition(), Vec2(140, 85));
    EXPECT_EQ(layer->getPosition(), Vec2(win.width / 2, win.height / 2));   // dropped in

    eng::Node* a = arrow(layer);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getLocalZOrder(), 3);
    EXPECT_EQ(a->getPosition(), Vec2(140, a->getContentSize().height));

    eng::Sprite* portrait = nullptr;
    int portraits = 0;
    for (eng::Node* child : w->getChildren()) {
        auto* s = dynamic_cast<eng::Sprite*>(child);
        // The portrait is found by its picture name, and counting the matches also catches a
        // second portrait left in the window.
        if (s && s->getResourceName() == "level3_oyaji.png") {
            portrait = s;
            ++portraits;
        }
    }
    ASSERT_NE(portrait, nullptr);
    EXPECT_EQ(portraits, 1);
    EXPECT_EQ(portrait->getLocalZOrder(), 2);
    EXPECT_FLOAT_EQ(portrait->getScale(), 0.8f);
    // x is 230. y is 100 * 0.8 / 2 + 2 = 42, half the scaled height plus 2, so the picture's lower
    // edge stands 2 points above the window's.
    EXPECT_EQ(portrait->getPosition(), Vec2(280 - 50, 100 * 0.8f / 2 + 2));

    eng::Label* label = text(layer);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getLocalZOrder(), 4);
    EXPECT_EQ(label->getSystemFontName(), "HiraKakuProN-W6");
    EXPECT_FLOAT_EQ(label->getSystemFontSize(), 16);
    EXPECT_EQ(label->getTextColor(), eng::Color4B(0, 0, 0, 255));
    EXPECT_EQ(label->getDimensions().width, 260);
    EXPECT_EQ(label->getHorizontalAlignment(), eng::TextHAlignment::LEFT);
    EXPECT_EQ(label->getVerticalAlignment(), eng::TextVAlignment::TOP);
    EXPECT_EQ(label->getStringNumLines(), 2);   // the line holds a line feed
    const float h = label->getContentSize().height;
    // The label is anchored at its middle, so half its height comes off to hold the top edge at
    // 170 - 10 = 160 for any number of rows.
    EXPECT_EQ(label->getPosition(), Vec2(140, 170 - h / 2 - 10));
}

TEST_P(MessageScreenTest, TextTopStaysTenPointsBelowTheWindowTopHoweverManyRows) {
    MessageLayer* layer = MessageLayer::create();
    layer->pushMessage("短い");
    layer->pushMessage("一\n二\n三");
    // The space gives a place to break. The exact number of rows depends on the font's widths, so
    // the check below asks for at least 2.
    layer->pushMessage(std::string(60, 'w') + " " + std::string(60, 'w'));   // wraps
    layer->setCloseWhenEmpty(true);
    scene->addChild(layer);
    layer->setPosition(Vec2(win.width / 2, win.height / 2));
    std::vector<int> rows;
    for (int i = 0; i < 3; ++i) {
        // Calling showNextMessage directly does not wait for the lock, so three lines can follow
        // one another with no time passing.
        layer->showNextMessage();
        eng::Label* label = text(layer);
        ASSERT_NE(label, nullptr);
        rows.push_back(label->getStringNumLines());
        EXPECT_FLOAT_EQ(label->getPositionY() + label->getContentSize().height / 2, 160);
        EXPECT_LE(label->getContentSize().width, 260);
        int labels = 0;
        // The comparison adds 0 or 1, which counts the children carrying the text tag.
        for (eng::Node* child : window(layer)->getChildren()) labels += child->getTag() == MessageLayer::kTagText;
        EXPECT_EQ(labels, 1);   // each line replaces the one before
    }
    EXPECT_EQ(rows[0], 1);
    EXPECT_EQ(rows[1], 3);
    EXPECT_GE(rows[2], 2);
}

TEST_P(MessageScreenTest, TapsDuringTheLockDoNothingAndAreNotKept) {
    MessageLayer* layer = showStep("tutorial2");
    EXPECT_EQ(shownLine(layer), "今天就去賭馬好了。");
    EXPECT_TRUE(layer->isInputLocked());
    EXPECT_FALSE(arrow(layer)->isVisible());
    harness.advance(0.6);   // dropped in, still locked
    // This tap falls at 0.6 s, inside the 0.75 s lock. If it were stored, the line would change at
    // the unlock, which the check at 0.8 s rules out.
    harness.tap(onWindow(layer));
    harness.advance(0.1);   // 0.7 s
    EXPECT_TRUE(layer->isInputLocked());
    EXPECT_FALSE(arrow(layer)->isVisible());
    harness.advance(0.1);   // 0.8 s: unlocked, the earlier tap is gone
    EXPECT_FALSE(layer->isInputLocked());
    EXPECT_TRUE(arrow(layer)->isVisible());
    EXPECT_EQ(shownLine(layer), "今天就去賭馬好了。");

    harness.tap(onWindow(layer));
    EXPECT_EQ(shownLine(layer), "去賽馬場看看。");
    EXPECT_TRUE(layer->isInputLocked());
    EXPECT_FALSE(arrow(layer)->isVisible());
    // The second line starts a lock of its own, so 0.7 s after it appeared a tap still does
    // nothing.
    harness.advance(0.7);
    harness.tap(onWindow(layer));
    EXPECT_TRUE(onScreen(layer));
    EXPECT_EQ(shownLine(layer), "去賽馬場看看。");
    // Taps ignored by the window are swallowed all the same; none of them reaches the layer below.
    EXPECT_EQ(belowTouches, 0);
}

TEST_P(MessageScreenTest, WhichTapsCountOnEachHeight) {
    MessageLayer* layer = showStep("tutorial4");
    harness.advance(0.8);
    // At y = 20 the tap misses the window on both heights: 170 high and centred, it spans 155 to
    // 325 on the 480 screen and 199 to 369 on the 568 one.
    harness.tap(belowWindow());
    EXPECT_EQ(belowTouches, 0);   // swallowed either way
    if (tall()) {
        EXPECT_EQ(shownLine(layer), "今天要下注哪一匹");
        EXPECT_FALSE(layer->isInputLocked());
        harness.tap(onWindow(layer));
        EXPECT_EQ(shownLine(layer), "喔！\n天不應的賠率最低。");
    } else {
        EXPECT_EQ(shownLine(layer), "喔！\n天不應的賠率最低。");
        EXPECT_TRUE(layer->isInputLocked());
        harness.advance(0.8);
        // A point near the top left corner, also off the window: on the shorter screen a tap
        // counts wherever it lands.
        harness.tap(Vec2(5, win.height - 5));
        EXPECT_EQ(shownLine(layer), "就是說奪冠機率最高。");
    }
}

TEST_P(MessageScreenTest, OneLineStepClosesAtTheFirstCountingTap) {
    MessageLayer* layer = showStep("tutorial3");
    layer->retain();
    bool called = false;
    layer->setRemoveCB(below, [&](eng::Ref* target) {
        called = true;
        EXPECT_EQ(target, below);
        // The layer must already be off the scene when the callback runs.
        EXPECT_FALSE(onScreen(layer));
    });
    harness.advance(0.8);
    harness.tap(onWindow(layer));
    // With no line left, the tap starts the slide out. The last line stays visible meanwhile, and
    // the lock goes back on so that further taps cannot start another close.
    EXPECT_EQ(shownLine(layer), "現在只能去這個賽馬場啊。");
    EXPECT_TRUE(layer->isInputLocked());
    harness.advance(0.25);
    harness.tap(onWindow(layer));   // during the slide: nothing
    harness.tap(belowWindow());
    EXPECT_EQ(belowTouches, 0);
    EXPECT_TRUE(onScreen(layer));
    EXPECT_FALSE(called);
    // Makes 0.55 s since the closing tap, enough for the slide to end, the layer to leave and the
    // callback to run.
    harness.advance(0.3);
    EXPECT_FALSE(onScreen(layer));
    EXPECT_TRUE(called);
    // The layer ends a full window height, 170, above the top edge, the same place the drop-in
    // starts from.
    EXPECT_FLOAT_EQ(layer->getPositionY(), win.height + 170);
    layer->release();
    harness.tap(belowWindow());
    EXPECT_EQ(belowTouches, 1);
}

TEST_P(MessageScreenTest, PortraitFollowsTheLevelAtEachLine) {
    MessageLayer* layer = showStep("tutorial2");
    harness.advance(0.8);
    // Changes the level while the first line is showing; the portrait is looked up again when the
    // next line comes.
    Util::setLevel(7);
    harness.tap(onWindow(layer));
    std::vector<std::string> names;
    for (eng::Node* child : window(layer)->getChildren()) {
        auto* s = dynamic_cast<eng::Sprite*>(child);
        if (s && s->getResourceName().find("_oyaji.png") != std::string::npos) names.push_back(s->getResourceName());
    }
    // Comparing the whole list also proves that the earlier portrait was taken away, not covered
    // by the new one.
    EXPECT_EQ(names, std::vector<std::string>{"level7_oyaji.png"});
}

TEST_P(MessageScreenTest, MissingPortraitIsLoggedAndTheLineStillShows) {
    // Set before showStep, because the first line picks its portrait there.
    Util::setLevel(0);   // no portrait for level 0
    eng::LogCapture logs;
    MessageLayer* layer = showStep("tutorial1");
    EXPECT_EQ(shownLine(layer), "真頭疼啊。\n負債根本沒有減少〜。");
    bool logged = false;
    // Other lines may be logged as well, so it is enough that one of them names the picture.
    for (const std::string& line : logs.lines()) logged |= line.find("level0_oyaji.png") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST_P(MessageScreenTest, DropInStartsAboveTheTopAndEndsInTheMiddleAtTheHostsZ) {
    MessageLayer* layer = showStep("tutorial1");
    EXPECT_EQ(layer->getParent(), scene);
    EXPECT_EQ(layer->getLocalZOrder(), message_test::kWindowZ);
    // Read before any frame has run, so this is the exact starting point: the centre one window
    // height above the top edge.
    EXPECT_EQ(layer->getPosition(), Vec2(win.width / 2, win.height + layer->getContentSize().height));
    harness.advance(0.25);
    EXPECT_LT(layer->getPositionY(), win.height + layer->getContentSize().height);
    harness.advance(0.3);
    EXPECT_EQ(layer->getPosition(), Vec2(win.width / 2, win.height / 2));
}

// Without its window picture the window has nothing to aim at: a tap anywhere counts on both heights.
TEST_P(MessageScreenTest, WithoutTheWindowPictureATapAnywhereShowsTheNextLine) {
    // Has to come before showStep, which builds the window. The node is still made, but with zero
    // size, so no tap could hit it.
    eng::SpriteFrameCache::getInstance()->removeSpriteFrameByName("ending_pop.png");
    MessageLayer* layer = showStep("tutorial2");
    layer->retain();
    ASSERT_NE(window(layer), nullptr);
    EXPECT_EQ(window(layer)->getContentSize(), eng::Size(0, 0));
    EXPECT_EQ(shownLine(layer), "今天就去賭馬好了。");
    harness.advance(0.8);
    harness.tap(belowWindow());
    EXPECT_EQ(shownLine(layer), "去賽馬場看看。");
    harness.advance(0.8);
    harness.tap(belowWindow());
    harness.advance(0.6);
    EXPECT_FALSE(onScreen(layer));
    layer->release();
}

// Keys that show nothing: the window leaves at its first frame instead of keeping every touch.
TEST_P(MessageScreenTest, WindowWithNothingToShowLeavesAtOnce) {
    for (const char* key : {"tutorial13", "tutorial23", "tutorial36", "tutorial37", "tutorial01", ""}) {
        // Sets a gate that an empty step must leave alone; the checks below confirm that button 5
        // is still the one let through.
        Util::setOnlyButton(5);
        MessageLayer* layer = showStep(key);
        layer->retain();
        EXPECT_TRUE(layer->getMessageQueue().empty()) << key;
        EXPECT_FALSE(layer->isCloseWhenEmpty()) << key;
        harness.step();
        EXPECT_FALSE(onScreen(layer)) << key;
        EXPECT_TRUE(Util::isOnlyButton(5)) << key;   // the gate stays
        EXPECT_FALSE(Util::isOnlyButton(3)) << key;
        layer->release();
    }
    // After six such windows a tap reaches the layer below, so none of them left a touch listener
    // behind.
    harness.tap(belowWindow());
    EXPECT_EQ(belowTouches, 1);
}

TEST_P(MessageScreenTest, QueueRunOutWithoutCloseLeaves) {
    MessageLayer* layer = MessageLayer::create();
    layer->pushMessage("一行");
    scene->addChild(layer);
    layer->retain();
    layer->showNextMessage();
    harness.advance(0.8);
    harness.tap(onWindow(layer));
    // One frame is enough here: without setCloseWhenEmpty the window goes without the slide of
    // about half a second.
    harness.step();
    EXPECT_FALSE(onScreen(layer));
    layer->release();
}

} // namespace
