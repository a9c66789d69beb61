// LabelRPG: typing out character by character (ASCII and Chinese), the position of its top-left
// corner, the early finish, an empty text, a non-TrueType label and a missing font.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "Harness.h"
#include "kit/LabelRPG.h"
#include "Log.h"
#include "Node.h"
#include "Scene.h"

using eng::Vec2;
using testing_support::Harness;

namespace {

// Types short texts into a label and checks what it shows as time passes. The fixture hangs each
// label under a plain node in a running scene, so the harness can drive its timer frame by frame.
// A test starts a text with setStringWithRunText, lets frames pass, then reads the string,
// isMessageRemain and whether "textTimer" is still scheduled. Those last two do not change
// together: the message counts as done when its last character is out, but the timer stops one
// step later.
class LabelRPGTest : public ::testing::Test {
protected:
    void SetUp() override {
        scene = eng::Scene::create();
        parent = eng::Node::create();
        scene->addChild(parent);
        harness.run(scene);
    }
    LabelRPG* addLabel(int maxLineWidth = 0) {
        // createWithTTF drops this starting text: StartsEmptyWithTopAlignment expects an empty
        // string right after creation.
        LabelRPG* label = LabelRPG::createWithTTF({"wqy-microhei.ttc", 16}, "not shown",
                                                  eng::TextHAlignment::LEFT, maxLineWidth);
        EXPECT_NE(label, nullptr);
        // EXPECT_NE lets the function go on after a failure, so null needs its own check before
        // addChild.
        if (label) parent->addChild(label);
        return label;
    }
    // The distinct texts shown, frame by frame, over the given time.
    std::vector<std::string> watch(LabelRPG* label, double seconds) {
        std::vector<std::string> seen;
        // Adding 0.5 before the cut to int rounds to the nearest frame, so a product just under a
        // whole number loses none: 0.35 s gives 21 frames, 0.45 s gives 27.
        for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5); ++i) {
            harness.step();
            // Compares with the last entry alone, so a text that came back after another one would
            // be listed twice.
            if (seen.empty() || seen.back() != label->getString()) seen.push_back(label->getString());
        }
        return seen;
    }

    Harness harness;
    eng::Scene* scene = nullptr;
    eng::Node* parent = nullptr;
};

TEST_F(LabelRPGTest, StartsEmptyWithTopAlignment) {
    LabelRPG* label = addLabel(200);
    EXPECT_EQ(label->getString(), "");
    EXPECT_TRUE(label->isTTF());
    EXPECT_EQ(label->getVerticalAlignment(), eng::TextVAlignment::TOP);
    EXPECT_EQ(label->getDimensions().width, 200);
    EXPECT_FALSE(label->isMessageRemain());
}

TEST_F(LabelRPGTest, TypesOneCharacterPerIntervalThenStops) {
    LabelRPG* label = addLabel();
    label->setStringWithRunText("abc", 0.1f);
    EXPECT_TRUE(label->isMessageRemain());
    EXPECT_EQ(label->getString(), "");   // not cleared before the first step
    // The 21 frames hold three timer steps of 0.1 s; the leading empty string comes from the
    // frames before the first step.
    EXPECT_EQ(watch(label, 0.35), (std::vector<std::string>{"", "a", "ab", "abc"}));
    EXPECT_FALSE(label->isMessageRemain());
    EXPECT_TRUE(label->isScheduled("textTimer"));   // the fourth step stops it
    harness.advance(0.1);
    EXPECT_FALSE(label->isScheduled("textTimer"));
}

TEST_F(LabelRPGTest, ChineseIsTypedWholeCharactersAtATime) {
    LabelRPG* label = addLabel();
    label->setStringWithRunText("賭馬場", 0.1f);
    // These characters take three bytes each in UTF-8, so typing by bytes would add broken strings
    // between the expected ones.
    EXPECT_EQ(watch(label, 0.45), (std::vector<std::string>{"", "賭", "賭馬", "賭馬場"}));
}

TEST_F(LabelRPGTest, TopLeftCornerStaysHalfAFontSizeInsideTheParentOrigin) {
    LabelRPG* label = addLabel(100);
    label->setStringWithRunText("abcdefghij klmnopqrst uvwxyz", 0.05f);
    // The text has 28 characters; at 0.05 s each they take 1.4 s, or 84 frames, so 100 frames see
    // it through to the end.
    for (int i = 0; i < 100; ++i) {
        harness.step();
        // The label is not placed until a character has been typed, so frames with an empty text
        // are skipped.
        if (label->getString().empty()) continue;
        const eng::Size size = label->getContentSize();
        // The label is anchored at its middle, so its left edge is x minus half the width. That
        // must stay at 8, half of font size 16, while the content size changes, which means the
        // position has to follow each step.
        EXPECT_FLOAT_EQ(label->getPositionX() - size.width / 2, 8);
        EXPECT_FLOAT_EQ(label->getPositionY() + size.height / 2, -8);
    }
    // Confirms that the text wrapped at 100 points; on a single row the check of the top edge
    // would prove little.
    EXPECT_GT(label->getStringNumLines(), 1);
}

TEST_F(LabelRPGTest, ShowAllMessageFinishesAtOnce) {
    LabelRPG* label = addLabel();
    label->setStringWithRunText("hello", 0.1f);
    // Stops partway: after 0.15 s one step has run and most of "hello" is still to come.
    harness.advance(0.15);
    label->showAllMessage();
    EXPECT_EQ(label->getString(), "hello");
    EXPECT_FALSE(label->isMessageRemain());
    EXPECT_FALSE(label->isScheduled("textTimer"));
    harness.advance(0.5);
    EXPECT_EQ(label->getString(), "hello");
}

TEST_F(LabelRPGTest, NewTextStartsOver) {
    LabelRPG* label = addLabel();
    label->setStringWithRunText("xyz", 0.1f);
    harness.advance(0.15);
    label->setStringWithRunText("12", 0.1f);
    // Looks at the final text alone, because a character of "xyz" stays visible until the new text
    // takes its first step.
    EXPECT_EQ(watch(label, 0.3).back(), "12");
}

TEST_F(LabelRPGTest, EmptyTextStopsAtTheFirstStepAndChangesNothing) {
    LabelRPG* label = addLabel();
    // A position that typing would not produce, so any placing of the label would show up in the
    // last check.
    label->setPosition(Vec2(3, 4));
    label->setStringWithRunText("", 0.1f);
    EXPECT_FALSE(label->isMessageRemain());
    harness.advance(0.15);
    EXPECT_FALSE(label->isScheduled("textTimer"));
    EXPECT_EQ(label->getString(), "");
    EXPECT_EQ(label->getPosition(), Vec2(3, 4));
}

// A label of the class drawn with a system font.
class SystemFontLabelRPG : public LabelRPG {
public:
    static SystemFontLabelRPG* create() {
        auto* label = new (std::nothrow) SystemFontLabelRPG();
        // Calls the system font init directly, since createWithTTF would give a TrueType label. A
        // failed allocation or init ends in the delete below, which accepts null.
        if (label && label->initWithSystemFont("", "HiraKakuProN-W6", 16, eng::Size(0, 0), eng::TextHAlignment::LEFT,
                                               eng::TextVAlignment::TOP)) {
            label->autorelease();
            return label;
        }
        delete label;
        return nullptr;
    }
};

TEST_F(LabelRPGTest, SystemFontLabelDoesNothing) {
    SystemFontLabelRPG* label = SystemFontLabelRPG::create();
    ASSERT_NE(label, nullptr);
    parent->addChild(label);
    label->setStringWithRunText("abc", 0.1f);
    // Without a TrueType font the call starts no timer and leaves no message pending, so the text
    // stays empty however long the test waits.
    EXPECT_FALSE(label->isScheduled("textTimer"));
    EXPECT_FALSE(label->isMessageRemain());
    harness.advance(0.5);
    EXPECT_EQ(label->getString(), "");
}

TEST_F(LabelRPGTest, MissingFontFileGivesNull) {
    // The capture has to exist before the failing call, or the logged lines would be missed.
    eng::LogCapture logs;
    EXPECT_EQ(LabelRPG::createWithTTF({"no-such-font.ttf", 16}, "x", eng::TextHAlignment::LEFT, 0), nullptr);
    EXPECT_FALSE(logs.lines().empty());
}

} // namespace
