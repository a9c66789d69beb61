/*
 * Checks the stored settings through one shared UserDefault object: values set in memory, written
 * by flush() and read again by reload(). Most tests follow that order, because a value read
 * without the reload would only prove what memory holds. The fixture points the writable path at a
 * temporary folder, so each test starts without a settings file. The remaining tests cover
 * defaults, conversion between kinds, a damaged file and a failed write.
 */
#include "FileUtils.h"
#include "Log.h"
#include "TempDir.h"
#include "UserDefault.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using eng::FileUtils;
using eng::UserDefault;

namespace {

class UserDefaultTest : public ::testing::Test {
protected:
    void SetUp() override { pointAt(dir); }
    // The shared object outlives the test, so it is reloaded after the path is reset and does not
    // carry this test's values on.
    void TearDown() override {
        FileUtils::getInstance()->reset();
        ud->reload();
    }
    // The path must be set before the reload, which reads the file at the current path and drops
    // whatever was not flushed.
    void pointAt(const testing_support::TempDir& d) {
        FileUtils::getInstance()->setWritablePath(d.path());
        ud->reload();
    }

    testing_support::TempDir dir;
    UserDefault* ud = UserDefault::getInstance();
};

TEST_F(UserDefaultTest, MissingKeysGiveDefaults) {
    EXPECT_FALSE(ud->getBoolForKey("isAppDL"));
    EXPECT_TRUE(ud->getBoolForKey("isAppDL", true));
    EXPECT_EQ(ud->getIntegerForKey("n"), 0);
    EXPECT_EQ(ud->getIntegerForKey("n", -5), -5);
    EXPECT_EQ(ud->getStringForKey("s"), "");
    EXPECT_EQ(ud->getStringForKey("s", "dflt"), "dflt");
    EXPECT_EQ(ud->getFilePath(), dir.file("UserDefault.xml"));
    EXPECT_FALSE(std::filesystem::exists(ud->getFilePath())) << "reading creates no file";
}

TEST_F(UserDefaultTest, ValuesSurviveFlushAndReload) {
    // Collects what XML text handling tends to damage: markup characters, both quotes, outer
    // spaces, a carriage return, a tab and letters outside ASCII. It is used as a value and as a
    // key.
    const std::string odd = "  <a&b> \"q\" 'x'\r\n中文\ttab  ";
    ud->setBoolForKey("isOpening", true);
    ud->setBoolForKey("isHensai", false);
    // The smallest int is written as a subtraction because 2147483648 on its own does not fit an
    // int.
    ud->setIntegerForKey("count", -2147483647 - 1);
    ud->setIntegerForKey("big", 2147483647);
    ud->setStringForKey("name", odd);
    ud->setStringForKey(odd, "key of any text");
    ud->setStringForKey("empty", "");
    ASSERT_TRUE(ud->flush());

    ud->reload();
    EXPECT_TRUE(ud->getBoolForKey("isOpening"));
    // The default is true here, so a false answer must come from the stored value.
    EXPECT_FALSE(ud->getBoolForKey("isHensai", true));
    EXPECT_EQ(ud->getIntegerForKey("count"), -2147483647 - 1);
    EXPECT_EQ(ud->getIntegerForKey("big"), 2147483647);
    EXPECT_EQ(ud->getStringForKey("name"), odd);
    EXPECT_EQ(ud->getStringForKey(odd), "key of any text");
    EXPECT_EQ(ud->getStringForKey("empty", "dflt"), "") << "a stored empty text is not a missing key";
}

TEST_F(UserDefaultTest, UnflushedChangesAreNotOnDisk) {
    ud->setIntegerForKey("n", 1);
    ASSERT_TRUE(ud->flush());
    ud->setIntegerForKey("n", 2);
    EXPECT_EQ(ud->getIntegerForKey("n"), 2);
    ud->reload();
    EXPECT_EQ(ud->getIntegerForKey("n"), 1);
}

TEST_F(UserDefaultTest, OverwriteAndDelete) {
    ud->setStringForKey("k", "first");
    ud->setStringForKey("k", "second");
    ud->setBoolForKey("gone", true);
    ud->deleteValueForKey("gone");
    ASSERT_TRUE(ud->flush());
    ud->reload();
    EXPECT_EQ(ud->getStringForKey("k"), "second");
    // Asking with true as the default tells a deleted key from one stored as false.
    EXPECT_TRUE(ud->getBoolForKey("gone", true)) << "deleted keys read their default";
}

TEST_F(UserDefaultTest, ReloadFollowsTheWritablePath) {
    ud->setIntegerForKey("n", 7);
    ASSERT_TRUE(ud->flush());
    testing_support::TempDir other;
    // The second folder has no file yet, so n must fall back to 0 rather than keep the 7 in
    // memory.
    pointAt(other);
    EXPECT_EQ(ud->getIntegerForKey("n"), 0);
    ud->setIntegerForKey("n", 8);
    ASSERT_TRUE(ud->flush());
    pointAt(dir);
    // Still 7: writing 8 went to the other folder's file.
    EXPECT_EQ(ud->getIntegerForKey("n"), 7);
}

TEST_F(UserDefaultTest, TypesReadAcrossKinds) {
    ud->setStringForKey("num", "12");
    ud->setStringForKey("word", "abc");
    ud->setIntegerForKey("one", 1);
    ud->setBoolForKey("t", true);
    EXPECT_EQ(ud->getIntegerForKey("num"), 12);
    EXPECT_EQ(ud->getIntegerForKey("word", 9), 9) << "a text that is no number reads the default";
    EXPECT_TRUE(ud->getBoolForKey("one"));
    EXPECT_EQ(ud->getIntegerForKey("t"), 1);
    EXPECT_EQ(ud->getStringForKey("t"), "true");
}

TEST_F(UserDefaultTest, UnparsableFileIsLoggedAndReadAsEmpty) {
    { std::ofstream(dir.file("UserDefault.xml")) << "<plist><dict><key>a</key><string>half"; }
    // Capturing starts before the reload, as that is when the message is written.
    eng::LogCapture logs;
    ud->reload();
    EXPECT_EQ(ud->getStringForKey("a", "dflt"), "dflt");
    EXPECT_TRUE(logs.contains("UserDefault.xml"));
    // A damaged file must not block later saving; the next flush replaces it with a readable one.
    ud->setStringForKey("a", "fresh");
    ASSERT_TRUE(ud->flush());
    ud->reload();
    EXPECT_EQ(ud->getStringForKey("a"), "fresh");
}

TEST_F(UserDefaultTest, FlushFailureIsReported) {
    ud->setIntegerForKey("n", 1);
    // Since the folder has something in it, a file can neither be opened for writing at that path
    // nor be renamed over it.
    std::filesystem::create_directories(dir.file("UserDefault.xml/blocker"));   // a folder in the file's place
    eng::LogCapture logs;
    EXPECT_FALSE(ud->flush());
    EXPECT_TRUE(logs.contains("UserDefault"));
    EXPECT_EQ(ud->getIntegerForKey("n"), 1) << "the value stays in memory";
}

TEST_F(UserDefaultTest, FlushLeavesOnlyTheSettingsFile) {
    ud->setIntegerForKey("n", 1);
    ASSERT_TRUE(ud->flush());
    // The second flush meets an existing file, a different case from creating it.
    ASSERT_TRUE(ud->flush());
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
    // The whole listing is compared, so a leftover temporary file would fail the test.
    EXPECT_EQ(names, std::vector<std::string>{"UserDefault.xml"});
}

} // namespace
