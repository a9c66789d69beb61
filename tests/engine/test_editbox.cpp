// Edit boxes: their look, typing through the keyboard API, limits and filters, focus and the delegate.
#include "EditBox.h"
#include "Harness.h"
#include "Label.h"
#include "Scale9Sprite.h"
#include "Scene.h"
#include "SoftwareRenderer.h"
#include "SpriteFrameCache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using eng::EditBox;
using eng::Size;
using eng::Vec2;
using testing_support::Harness;

namespace {

// Logs the delegate's callbacks as strings in the order they arrive, the change with the full text
// it carried, so a test can compare a whole sequence at once. It does not note which box called.
struct Recorder : eng::EditBoxDelegate {
    std::vector<std::string> calls;
    void editBoxEditingDidBegin(EditBox*) override { calls.push_back("began"); }
    void editBoxEditingDidEnd(EditBox*) override { calls.push_back("ended"); }
    void editBoxTextChanged(EditBox*, const std::string& text) override { calls.push_back("changed:" + text); }
    void editBoxReturn(EditBox*) override { calls.push_back("return"); }
};

class EditBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The frames have to be loaded first: makeBox looks its background up by frame name.
        ASSERT_TRUE(eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("pre_parts.plist"));
        scene = eng::Scene::create();
        box = makeBox();
        ASSERT_NE(nullptr, box);
        box->setPosition(Vec2(160, 240));   // 55..265 x 225..255
        scene->addChild(box, 2, 9);
        h.run(scene);
    }

    // Hands back null if create refuses, with no delegate set. The caller gives the box its place
    // and parent. Boxes made here share one recorder.
    EditBox* makeBox() {
        auto* bg = eng::Scale9Sprite::createWithSpriteFrameName("nyuryoku.png");
        EditBox* b = EditBox::create(Size(210, 30), bg);
        if (b) b->setDelegate(&recorder);
        return b;
    }

    Harness h;
    Recorder recorder;
    eng::Scene* scene = nullptr;
    EditBox* box = nullptr;
};

TEST_F(EditBoxTest, BackgroundTakesTheBoxSize) {
    ASSERT_EQ(nullptr, EditBox::create(Size(10, 10), nullptr));
    eng::Node* bg = nullptr;
    for (eng::Node* child : box->getChildren())
        if (dynamic_cast<eng::Scale9Sprite*>(child)) bg = child;
    ASSERT_NE(nullptr, bg);
    EXPECT_EQ(Size(210, 30), bg->getContentSize());
    EXPECT_EQ(Size(210, 30), box->getContentSize());
    EXPECT_EQ(Vec2(0.5f, 0.5f), box->getAnchorPoint());
}

TEST_F(EditBoxTest, PlaceholderShowsWhileEmptyWithItsOwnFontSize) {
    box->setPlaceHolder("請不要超過10個字");
    // One label shows either the placeholder or the text, so which font size it has depends on
    // what the box holds: 18 while empty, 20 once there is text.
    box->setPlaceholderFontSize(18);
    box->setFontSize(20);
    box->setFontColor(eng::Color3B::BLACK);
    eng::Label* label = box->getDisplayLabel();
    EXPECT_EQ("請不要超過10個字", label->getString());
    EXPECT_FLOAT_EQ(18, label->getSystemFontSize());

    box->setText("abc");
    EXPECT_EQ("abc", box->getText());
    EXPECT_EQ("abc", label->getString());
    EXPECT_FLOAT_EQ(20, label->getSystemFontSize());
    EXPECT_EQ(eng::Color4B(0, 0, 0, 255), label->getTextColor());
    EXPECT_TRUE(recorder.calls.empty());   // setText is not the user typing

    box->setText("");
    EXPECT_EQ("請不要超過10個字", label->getString());
}

TEST_F(EditBoxTest, KeyboardReachesOnlyTheFocusedBox) {
    EXPECT_FALSE(h.type("x"));
    EXPECT_EQ("", box->getText());
    ASSERT_TRUE(box->openKeyboard());
    EXPECT_TRUE(box->isEditing());
    EXPECT_TRUE(h.type("ab"));
    EXPECT_TRUE(h.type("c"));
    EXPECT_EQ("abc", box->getText());
    // One change per call to type, not per character, and with the whole text so far rather than
    // what was added.
    EXPECT_EQ((std::vector<std::string>{"began", "changed:ab", "changed:abc"}), recorder.calls);
}

TEST_F(EditBoxTest, ReturnCallsReturnThenEndsEditing) {
    box->openKeyboard();
    h.type("name");
    recorder.calls.clear();
    EXPECT_TRUE(h.pressReturn());
    // The return is reported before editing ends; a delegate that acts on both must expect them in
    // this order.
    EXPECT_EQ((std::vector<std::string>{"return", "ended"}), recorder.calls);
    EXPECT_FALSE(box->isEditing());
    EXPECT_EQ("name", box->getText());
    EXPECT_FALSE(h.type("more"));
}

TEST_F(EditBoxTest, MaxLengthCountsUtf8Characters) {
    box->setMaxLength(20);
    box->openKeyboard();
    // These characters take three bytes each in UTF-8, so a limit of 20 counted in bytes would
    // already stop after six.
    std::string ten = "一二三四五六七八九十";
    h.type(ten);
    h.type(ten + ten);   // only ten fit
    EXPECT_EQ(ten + ten, box->getText());
    EXPECT_EQ(20, EditBox::characterCount(box->getText()));
    recorder.calls.clear();
    h.type("x");   // full: nothing changes, nothing reported
    EXPECT_TRUE(recorder.calls.empty());

    box->setText(ten + ten + "abc");   // set text is cut as well
    EXPECT_EQ(ten + ten, box->getText());
}

TEST_F(EditBoxTest, InputModesFilterTypedText) {
    struct Case { EditBox::InputMode mode; std::string typed; std::string kept; };
    // Only ASCII digits pass: the full-width digit in "12a-3４" is dropped. Characters are judged
    // one at a time and the number as a whole is not, so "1.5e3" turns into 153.
    const Case cases[] = {
        // A numeric box keeps digits, blanks, tabs and signs; what they mean is for the screen to judge.
        {EditBox::InputMode::NUMERIC, "12a-3４", "12-3"},
        {EditBox::InputMode::NUMERIC, "-5", "-5"},
        {EditBox::InputMode::NUMERIC, "25000 9", "25000 9"},
        {EditBox::InputMode::NUMERIC, "+1\t2", "+1\t2"},
        {EditBox::InputMode::NUMERIC, "1.5e3,\n\r\u3000x", "153"},
        {EditBox::InputMode::SINGLE_LINE, "a\nb\rc", "abc"},
        {EditBox::InputMode::ANY, "a\nb", "a\nb"},
    };
    box->openKeyboard();
    for (const Case& c : cases) {
        // Empties the box, since typed text is added to what is there and the case before would
        // show through.
        box->setText("");
        box->setInputMode(c.mode);
        h.type(c.typed);
        EXPECT_EQ(c.kept, box->getText()) << c.typed;
    }
}

TEST_F(EditBoxTest, MalformedUtf8IsDropped) {
    box->openKeyboard();
    // 0xff never occurs in UTF-8, e4 b8 is a three-byte character cut short, and c0 af is an
    // overlong slash. The literal is in pieces because b, c and d are hex digits and would be read
    // as part of the escapes.
    h.type(std::string("a\xff" "b\xe4\xb8" "c\xc0\xaf" "d"));
    EXPECT_EQ("abcd", box->getText());
}

TEST_F(EditBoxTest, BackspaceRemovesOneWholeCharacter) {
    box->openKeyboard();
    h.type("a暱");
    EXPECT_TRUE(h.backspace());
    EXPECT_EQ("a", box->getText());
    EXPECT_EQ("changed:a", recorder.calls.back());
    h.backspace();
    EXPECT_EQ("", box->getText());
    size_t before = recorder.calls.size();
    h.backspace();   // nothing left to remove
    EXPECT_EQ(before, recorder.calls.size());
}

TEST_F(EditBoxTest, TapOnTheBoxOpensIt) {
    h.tap(Vec2(300, 240));   // beside it
    EXPECT_FALSE(box->isEditing());
    h.tap(box);
    EXPECT_TRUE(box->isEditing());
    EXPECT_EQ((std::vector<std::string>{"began"}), recorder.calls);
}

TEST_F(EditBoxTest, DisabledOrHiddenBoxDoesNotOpen) {
    box->setEnabled(false);
    h.tap(box);
    EXPECT_FALSE(box->isEditing());
    EXPECT_FALSE(box->openKeyboard());
    box->setEnabled(true);
    // Hides the scene and not the box: a box counts as hidden when a parent is.
    scene->setVisible(false);
    EXPECT_TRUE(h.tapWhere(box));
    EXPECT_FALSE(box->isEditing());
}

TEST_F(EditBoxTest, OpeningAnotherBoxEndsTheFirst) {
    EditBox* other = makeBox();
    other->setPosition(Vec2(160, 100));
    scene->addChild(other);
    h.step();
    box->openKeyboard();
    h.tap(other);
    EXPECT_FALSE(box->isEditing());
    EXPECT_TRUE(other->isEditing());
    // The first box ends before the second begins, so the delegate never sees two edits open at
    // once.
    EXPECT_EQ((std::vector<std::string>{"began", "ended", "began"}), recorder.calls);
    h.type("z");
    EXPECT_EQ("z", other->getText());
    EXPECT_EQ("", box->getText());
}

TEST_F(EditBoxTest, CloseKeyboardEndsEditing) {
    box->openKeyboard();
    box->closeKeyboard();
    // Closing from code is no return: only the end is reported.
    EXPECT_EQ((std::vector<std::string>{"began", "ended"}), recorder.calls);
    EXPECT_EQ(nullptr, EditBox::focused());
}

TEST_F(EditBoxTest, RemovedFocusedBoxLosesFocusQuietly) {
    box->openKeyboard();
    recorder.calls.clear();
    box->removeFromParentAndCleanup(true);
    h.step();
    EXPECT_EQ(nullptr, EditBox::focused());
    EXPECT_FALSE(h.type("x"));
    // A box taken away while being edited does not call its delegate, not even to say that editing
    // ended, so cleanup must not wait for that call.
    EXPECT_TRUE(recorder.calls.empty());
}

TEST_F(EditBoxTest, PropertiesReadBack) {
    box->setReturnType(EditBox::KeyboardReturnType::DONE);
    box->setInputMode(EditBox::InputMode::SINGLE_LINE);
    box->setMaxLength(20);
    EXPECT_EQ(EditBox::KeyboardReturnType::DONE, box->getReturnType());
    EXPECT_EQ(EditBox::InputMode::SINGLE_LINE, box->getInputMode());
    EXPECT_EQ(20, box->getMaxLength());
    EXPECT_EQ(3, EditBox::characterCount("a暱b"));
}

} // namespace

namespace {

TEST_F(EditBoxTest, ALongTextIsClippedToTheBox) {
    ASSERT_TRUE(box->openKeyboard());
    ASSERT_TRUE(EditBox::typeText("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"));
    // Without an overflow the clip check would pass for the wrong reason.
    ASSERT_GT(box->getDisplayLabel()->getContentSize().width, 300);   // runs far past the 210-point box
    h.step();
    eng::SoftwareRenderer renderer;   // 2 pixels a point; the box covers pixels 110..530 x 450..510
    renderer.beginFrame(Size(640, 960), Size(320, 480));
    scene->visit(renderer, eng::AffineTransform::IDENTITY);
    renderer.endFrame();
    EXPECT_EQ(0, renderer.getClipDepth());
    int lit = 0;
    // Samples one pixel per point in the box's rows, from 4 pixels right of its edge at 530 to the
    // end of the frame.
    for (int y = 452; y < 508; y += 2)
        for (int x = 534; x < 640; x += 2) lit += renderer.getPixel(x, y) != 0x000000FFu;
    EXPECT_EQ(0, lit) << "text drawn right of the box";
    int inside = 0;
    // One row through the middle of the box, 200 samples; more than half must be lit, or an empty
    // picture would satisfy the check above.
    for (int x = 120; x < 520; x += 2) inside += renderer.getPixel(x, 480) != 0x000000FFu;
    EXPECT_GT(inside, 100) << "the box and its text are drawn";
}

} // namespace
