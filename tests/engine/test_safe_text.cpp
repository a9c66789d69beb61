// Texts from outside made fit to show, store and log: malformed UTF-8, control characters and
// terminal escapes go, well-formed text of any script stays, and the cut keeps whole characters.
#include <gtest/gtest.h>

#include "SafeText.h"

namespace {

// Each row runs through both functions: showableText must give the expected text, and
// isShowableText must refuse the input exactly when something had to be dropped from it.
TEST(SafeTextTest, WhatIsDroppedAndWhatStays) {
    struct Case {
        const char* name;
        // A std::string rather than a C string, because the control character row holds a NUL and
        // gives its length, 11, so that the "f" after the NUL counts.
        std::string in;
        std::string shown;
        bool showable;
    } cases[] = {
        {"plain and wide text", "阿明 abc ＡＢ", "阿明 abc ＡＢ", true},
        {"emoji (four bytes)", "\xF0\x9F\x8E\xB0", "\xF0\x9F\x8E\xB0", true},
        {"C0 controls and DEL", std::string("a\x01" "b\tc\rd\x7f" "e\0f", 11), "abcdef", false},
        {"C1 control (NEL)", "a\xC2\x85" "b", "ab", false},
        {"a colour escape", "a\x1b[1;31mred\x1b[0m", "ared", false},
        {"a title escape ended by BEL", "a\x1b]0;owned\x07" "b", "ab", false},
        {"a lone escape at the end", "ab\x1b", "ab", false},
        {"a lone continuation byte", "a\x80" "b", "ab", false},
        {"an overlong slash", "a\xC0\xAF" "b", "ab", false},
        {"an overlong three-byte form", "a\xE0\x80\xAF" "b", "ab", false},
        {"a surrogate", "a\xED\xA0\x80" "b", "ab", false},
        {"past U+10FFFF", "a\xF4\x90\x80\x80" "b", "ab", false},
        {"a character cut short", "a\xE9\x98", "a", false},
        {"a line break", "a\nb", "ab", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(eng::showableText(c.in, 100), c.shown);
        EXPECT_EQ(eng::isShowableText(c.in), c.showable);
        // Filtered text must pass the check itself, so that filtering and checking never disagree
        // on a character.
        EXPECT_TRUE(eng::isShowableText(eng::showableText(c.in, 100)));
    }
    EXPECT_TRUE(eng::isShowableText("a\nb", true));
    // The third argument lets line breaks through and nothing else: the tab is still dropped.
    EXPECT_EQ(eng::showableText("a\nb\tc", 100, true), "a\nbc");
}

TEST(SafeTextTest, CutsAfterWholeCharacters) {
    // The limit counts characters, not bytes: these three take nine bytes.
    EXPECT_EQ(eng::showableText("阿明阿明", 3), "阿明阿");
    EXPECT_EQ(eng::showableText("a\x01" "bc", 2), "ab") << "a dropped character does not count";
    EXPECT_EQ(eng::showableText("", 5), "");
}

TEST(SafeTextTest, ALogLineIsCutAndSaysHowLongTheTextWas) {
    EXPECT_EQ(eng::loggableText("short"), "short");
    const std::string huge(3 * 1024 * 1024, 'x');
    const std::string line = eng::loggableText(huge);
    // The default limit is 256 bytes, and the number in brackets is the length of the whole text.
    EXPECT_EQ(line, std::string(256, 'x') + "... (3145728 bytes)");
    std::string wide;
    for (int i = 0; i < 100; ++i) wide += "明";   // 300 bytes
    const std::string cut = eng::loggableText(wide, 10);
    // Here the limit is in bytes: three characters of three bytes make 9, and a fourth would end
    // at 12, past the 10 allowed.
    EXPECT_EQ(cut, "明明明... (300 bytes)") << "no character cut in two";
    EXPECT_EQ(eng::loggableText("a\nb\x1b[2Jc"), "abc");
}

} // namespace
