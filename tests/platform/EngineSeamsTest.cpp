/*
 * Checks two pieces of process-wide state: the handler that receives eng::messageBox calls, with
 * the log as fallback when there is none, and the four-part texture key. Each test leaves its
 * state empty at the end, so the next one does not inherit it.
 */
#include <gtest/gtest.h>

#include "Log.h"
#include "MessageBox.h"
#include "TextureKey.h"

namespace {

TEST(MessageBox, WithoutAHandlerIsLogged) {
    eng::setMessageBoxHandler(nullptr);
    eng::LogCapture logs;
    eng::messageBox("show_site", "https://example.test/support_cnt.html");
    EXPECT_TRUE(logs.contains("show_site"));
    EXPECT_TRUE(logs.contains("https://example.test/support_cnt.html"));
}

TEST(MessageBox, GoesToTheInstalledHandlerOnlyUntilItIsRemoved) {
    std::vector<std::pair<std::string, std::string>> seen;
    eng::setMessageBoxHandler([&](const std::string& t, const std::string& m) { seen.emplace_back(t, m); });
    EXPECT_TRUE(eng::hasMessageBoxHandler());
    {
        eng::LogCapture logs;
        eng::messageBox("request_review", "");
        EXPECT_TRUE(logs.lines().empty());
    }
    // The handler holds a reference to the local seen, so it must be gone before this test
    // returns.
    eng::setMessageBoxHandler(nullptr);
    EXPECT_FALSE(eng::hasMessageBoxHandler());
    eng::LogCapture logs;
    eng::messageBox("hide_adview", "");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], std::make_pair(std::string("request_review"), std::string()));
    EXPECT_TRUE(logs.contains("hide_adview"));
}

TEST(MessageBox, AHandlerMayReplaceItselfWhileRunning) {
    int calls = 0;
    // The lambda clears the very slot it was called from, so messageBox has to keep the function
    // alive until it returns. Box "a" is handled, and "b" then finds no handler and goes to the
    // log.
    eng::setMessageBoxHandler([&](const std::string&, const std::string&) {
        ++calls;
        eng::setMessageBoxHandler(nullptr);
    });
    eng::LogCapture logs;
    eng::messageBox("a", "");
    eng::messageBox("b", "");
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(logs.contains("[b]"));
}

TEST(TextureKey, IsKeptAsFourPartsAndNeverLogged) {
    eng::TextureKey::reset();
    EXPECT_FALSE(eng::TextureKey::isSet());
    EXPECT_EQ(eng::TextureKey::get(), (eng::TextureKey::Parts{0, 0, 0, 0}));
    eng::LogCapture logs;
    eng::TextureKey::set(0x89abcdefu, 0x01234567u, 0xdeadbeefu, 0x0u);
    EXPECT_TRUE(eng::TextureKey::isSet());
    EXPECT_EQ(eng::TextureKey::get(), (eng::TextureKey::Parts{0x89abcdefu, 0x01234567u, 0xdeadbeefu, 0x0u}));
    for (const std::string& l : logs.lines()) {
        EXPECT_EQ(l.find("89abcdef"), std::string::npos) << l;
        // The same first part written in decimal, in case it were logged as a plain number and not
        // as hex.
        EXPECT_EQ(l.find("2309737967"), std::string::npos) << l;
    }
    eng::TextureKey::reset();
    EXPECT_FALSE(eng::TextureKey::isSet());
}

} // namespace
