/*
 * Checks how the settings of a deployment are put together from a config.ini and from environment
 * variables, and what is logged on the way. Most tests write the file into a temporary directory,
 * fill a fake environment and load a configuration from the two, so the machine's own variables do
 * not matter. Some problems are logged during the load and others when a missing value is first
 * asked for, so a log capture has to start before the load. Tests that change the real environment
 * or the current configuration clear it again, because both are shared by the whole process.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "AppConfig.h"
#include "FileUtils.h"
#include "Log.h"
#include "TempDir.h"

namespace {

using platform::AppConfig;

// A fake environment for one test.
struct Env {
    std::map<std::string, std::string> vars;
    // The function keeps a pointer to this object, so it must not outlive it, and later changes to
    // vars are seen. An absent name gives false and leaves the value untouched, while a name set
    // to blanks gives true. The loader has to handle that second case itself.
    AppConfig::Environment fn() const {
        return [this](const std::string& name, std::string* value) {
            auto it = vars.find(name);
            if (it == vars.end()) return false;
            *value = it->second;
            return true;
        };
    }
};

void writeFile(const std::string& path, const std::string& text) {
    // Binary mode keeps the line ends and the leading bytes as the test wrote them. The stream
    // closes on return, so a load that follows sees the whole text.
    std::ofstream out(path, std::ios::binary);
    out << text;
}

class AppConfigTest : public ::testing::Test {
protected:
    testing_support::TempDir dir;
    Env env;
    // Reads the file and the environment anew at each call, so both have to be prepared before it.
    AppConfig load() { return AppConfig::load(dir.path(), env.fn()); }
};

TEST_F(AppConfigTest, ReadsEveryNameFromTheFile) {
    writeFile(dir.file("config.ini"),
              "DEBTGAME_GAME_SERVER=https://game.test\n"
              "DEBTGAME_SUPPORT_SITE=https://support.test\n"
              "DEBTGAME_PROMO_SERVER=https://promo.test\n"
              "DEBTGAME_PROMO_KEY=12345678abc\n"
              "DEBTGAME_PUSH_APP_ID=APPID0123456789A\n"
              "DEBTGAME_PUSH_KEY=KEY0123456789abcdef0123456789ABC\n"
              "DEBTGAME_PUSH_SENDER_ID=123456789012\n"
              "DEBTGAME_SIGNING_KEY=abcdefghijklmnop\n"
              "DEBTGAME_TEXTURE_KEY=0123456789abcdefFEDCBA9876543210\n"
              "DEBTGAME_INSTALLED_APPS=com.a.one, com.b.two ,,com.c.three\n");
    AppConfig c = load();
    EXPECT_EQ(c.gameServer(), "https://game.test");
    EXPECT_EQ(c.supportSite(), "https://support.test");
    EXPECT_EQ(c.promoServer(), "https://promo.test");
    EXPECT_EQ(c.promoKey(), "12345678abc");
    EXPECT_EQ(c.pushAppId(), "APPID0123456789A");
    EXPECT_EQ(c.pushKey(), "KEY0123456789abcdef0123456789ABC");
    EXPECT_EQ(c.pushSenderId(), "123456789012");
    EXPECT_EQ(c.signingKey(), "abcdefghijklmnop");
    EXPECT_TRUE(c.hasTextureKey());
    // The 32 digits are cut into four groups of eight, each read with its highest digit first:
    // "01234567" becomes 0x01234567. Capital and small letters both count as digits.
    EXPECT_EQ(c.textureKeyParts(), (std::array<uint32_t, 4>{0x01234567u, 0x89abcdefu, 0xFEDCBA98u, 0x76543210u}));
    // Spaces around a name are cut off and the empty entry between the two commas is dropped, so
    // three names remain.
    EXPECT_EQ(c.installedApps(), (std::vector<std::string>{"com.a.one", "com.b.two", "com.c.three"}));
    EXPECT_TRUE(c.isInstalledApp("com.b.two"));
    // A part of a listed name is no match, and neither is the empty name.
    EXPECT_FALSE(c.isInstalledApp("com.b"));
    EXPECT_FALSE(c.isInstalledApp(""));
}

TEST_F(AppConfigTest, EnvironmentWinsOverTheFile) {
    writeFile(dir.file("config.ini"), "DEBTGAME_GAME_SERVER = https://file.test\nDEBTGAME_PUSH_SENDER_ID = 111\n");
    // The choice is made for each name on its own: the server comes from the environment while the
    // sender id still comes from the file.
    env.vars = {{"DEBTGAME_GAME_SERVER", "https://env.test"}, {"DEBTGAME_PUSH_SENDER_ID", "  "}};
    AppConfig c = load();
    EXPECT_EQ(c.gameServer(), "https://env.test");
    EXPECT_EQ(c.pushSenderId(), "111");   // an empty environment value does not hide the file's
}

TEST_F(AppConfigTest, ParsesCommentsBlanksAndSpacesAroundTheEqualsSign) {
    // The text begins with a UTF-8 byte order mark, which has to be skipped for the first line to
    // count as a comment. The other lines cover indented comments, tabs around the equals sign, a
    // Windows line end and a line with nothing but a tab.
    writeFile(dir.file("config.ini"),
              "\xEF\xBB\xBF# deployment settings\n"
              "\n"
              "   ; another comment\n"
              "  DEBTGAME_GAME_SERVER   =   https://a.test/x?y=1#frag  \r\n"
              "DEBTGAME_SUPPORT_SITE=https://s.test/\n"
              "DEBTGAME_PROMO_SERVER\t=\thttps://p.test//\n"
              "DEBTGAME_PUSH_APP_ID = first\n"
              "DEBTGAME_PUSH_APP_ID = second\n"
              "\t\n");
    AppConfig c = load();
    EXPECT_EQ(c.gameServer(), "https://a.test/x?y=1#frag");   // "=" and "#" inside a value stay
    EXPECT_EQ(c.supportSite(), "https://s.test");              // base addresses lose a trailing "/"
    // The value had two slashes at its end, and both are gone.
    EXPECT_EQ(c.promoServer(), "https://p.test");
    EXPECT_EQ(c.pushAppId(), "second");                        // a later line wins
}

TEST_F(AppConfigTest, MalformedLinesAreIgnoredWithALogLineEach) {
    // Three bad lines come before a good one: no equals sign, no name, and a name that is not a
    // setting. The good line must still be read, and the log counts lines from 1.
    writeFile(dir.file("config.ini"),
              "DEBTGAME_GAME_SERVER\n"
              "= https://nameless.test\n"
              "DEBTGAME_NOT_A_SETTING = 1\n"
              "DEBTGAME_SUPPORT_SITE = https://ok.test\n");
    eng::LogCapture logs;
    AppConfig c = load();
    EXPECT_EQ(c.supportSite(), "https://ok.test");
    EXPECT_FALSE(c.has("DEBTGAME_GAME_SERVER"));
    EXPECT_TRUE(logs.contains("line 1 ignored"));
    EXPECT_TRUE(logs.contains("line 2 ignored"));
    EXPECT_TRUE(logs.contains("line 3 ignored: unknown name DEBTGAME_NOT_A_SETTING"));
    EXPECT_FALSE(logs.contains("line 4"));
}

TEST_F(AppConfigTest, AMissingFileLeavesEverythingEmptyAndEachMissingNameIsLoggedOnce) {
    eng::LogCapture logs;
    AppConfig c = load();
    EXPECT_EQ(c.gameServer(), "");
    // Asked twice on purpose: the count below still has to be 1.
    EXPECT_EQ(c.gameServer(), "");
    EXPECT_EQ(c.pushKey(), "");
    EXPECT_FALSE(c.hasTextureKey());
    // Without a key the parts are all zero, so a caller has to ask hasTextureKey() to know whether
    // there is one.
    EXPECT_EQ(c.textureKeyParts(), (std::array<uint32_t, 4>{0, 0, 0, 0}));
    EXPECT_TRUE(c.installedApps().empty());
    EXPECT_EQ(logs.count("DEBTGAME_GAME_SERVER is not set"), 1u);
    EXPECT_EQ(logs.count("DEBTGAME_PUSH_KEY is not set"), 1u);
    EXPECT_EQ(logs.count("DEBTGAME_TEXTURE_KEY is not set"), 1u);
    // The list of installed apps is optional, so an empty one is not reported.
    EXPECT_EQ(logs.count("DEBTGAME_INSTALLED_APPS"), 0u);
}

TEST_F(AppConfigTest, FilePathComesFromDebtgameConfigElseTheWritablePath) {
    EXPECT_EQ(AppConfig::settingsFilePath(dir.path(), env.fn()), dir.file("config.ini"));
    // The path is only put together here; the directory need not exist.
    EXPECT_EQ(AppConfig::settingsFilePath("/data/app", env.fn()), "/data/app/config.ini");
    writeFile(dir.file("config.ini"), "DEBTGAME_GAME_SERVER = https://default.test\n");
    writeFile(dir.file("elsewhere.ini"), "DEBTGAME_GAME_SERVER = https://elsewhere.test\n");
    // The variable names the file itself and not a directory. Both files exist at this point, so
    // the value shows which one was read.
    env.vars["DEBTGAME_CONFIG"] = dir.file("elsewhere.ini");
    EXPECT_EQ(AppConfig::settingsFilePath(dir.path(), env.fn()), dir.file("elsewhere.ini"));
    EXPECT_EQ(load().gameServer(), "https://elsewhere.test");
}

TEST_F(AppConfigTest, TextureKeyMustBeExactly32HexDigits) {
    // In order: 31 digits, 33 digits, a g as the last of 32 characters, and 32 characters of which
    // the x is no hex digit.
    const char* bad[] = {"0123456789abcdef0123456789abcde", "0123456789abcdef0123456789abcdef0",
                         "0123456789abcdef0123456789abcdeg", "0x23456789abcdef0123456789abcdef"};
    for (const char* key : bad) {
        env.vars["DEBTGAME_TEXTURE_KEY"] = key;
        // A new capture for each key, so that the line logged for one cannot pass for the next.
        eng::LogCapture logs;
        AppConfig c = load();
        EXPECT_FALSE(c.hasTextureKey()) << key;
        EXPECT_EQ(c.textureKeyParts(), (std::array<uint32_t, 4>{0, 0, 0, 0})) << key;
        EXPECT_TRUE(logs.contains("DEBTGAME_TEXTURE_KEY ignored")) << key;
        // The log may say that the key was ignored, but must not repeat its text.
        for (const std::string& l : logs.lines()) EXPECT_EQ(l.find(key), std::string::npos) << l;
    }
}

TEST_F(AppConfigTest, SecretValuesNeverReachTheLog) {
    // The first four are values in their proper place. The last two stand in lines that get
    // rejected, where a message quoting the line would give them away. The fourth has 32 hex
    // digits, so it is accepted as a texture key.
    const std::string secrets[] = {"promo-SECRET-1", "push-SECRET-2", "sign-SECRET-3",
                                   "5ec2e75ec2e75ec2e75ec2e75ec2e7ff", "stray-SECRET-4", "stray-SECRET-5"};
    writeFile(dir.file("config.ini"),
              "DEBTGAME_PROMO_KEY = " + secrets[0] + "\n"
              "DEBTGAME_SIGNING_KEY = " + secrets[2] + "\n"
              "DEBTGAME_PUSH_KEY " + secrets[4] + "\n"             // malformed: no "="
              + secrets[5] + " = x\n"                               // a value where the name belongs
              "DEBTGAME_TEXTURE_KEY = " + secrets[3] + "\n");
    env.vars["DEBTGAME_PUSH_KEY"] = secrets[1];
    eng::LogCapture logs;
    AppConfig c = load();
    EXPECT_EQ(c.promoKey(), secrets[0]);
    EXPECT_EQ(c.pushKey(), secrets[1]);
    EXPECT_EQ(c.signingKey(), secrets[2]);
    EXPECT_TRUE(c.hasTextureKey());
    c.textureKeyParts();
    c.gameServer();   // a missing one, to have a log line of the getters
    // Copying, installing and reading the current configuration also happen under the capture, so
    // their log lines are checked too.
    AppConfig copy = c;
    AppConfig::setCurrent(copy);
    AppConfig::current().pushKey();
    AppConfig::setCurrent(AppConfig());
    // With an empty log the loop below would pass without checking a single line.
    ASSERT_FALSE(logs.lines().empty());
    for (const std::string& l : logs.lines())
        for (const std::string& s : secrets) EXPECT_EQ(l.find(s), std::string::npos) << l;
}

TEST_F(AppConfigTest, CurrentIsEmptyUntilSetAndReportsItsOwnGaps) {
    AppConfig fromFile;
    // A value given through set() loses its trailing slash just like one read from the file.
    fromFile.set("DEBTGAME_GAME_SERVER", "https://game.test/");
    AppConfig::setCurrent(fromFile);
    EXPECT_EQ(AppConfig::current().gameServer(), "https://game.test");
    eng::LogCapture logs;
    AppConfig::current().supportSite();
    AppConfig::setCurrent(AppConfig());
    AppConfig::current().supportSite();
    // The note of what has been reported belongs to a configuration and not to the process, so
    // replacing it makes the same gap appear once more.
    EXPECT_EQ(logs.count("DEBTGAME_SUPPORT_SITE is not set"), 2u);   // once per configuration
    EXPECT_EQ(AppConfig::current().gameServer(), "");
}

TEST(AppConfigProcessEnvironment, ReadsRealEnvironmentVariables) {
    testing_support::TempDir dir;
    setenv("DEBTGAME_PROMO_SERVER", "https://promo-env.test", 1);
    // Points to a file that does not exist, so the value can only come from the environment.
    setenv("DEBTGAME_CONFIG", dir.file("none.ini").c_str(), 1);
    AppConfig c = AppConfig::load(dir.path());
    // The variables are removed before the check: the configuration has kept the value since the
    // load.
    unsetenv("DEBTGAME_PROMO_SERVER");
    unsetenv("DEBTGAME_CONFIG");
    EXPECT_EQ(c.promoServer(), "https://promo-env.test");
}

TEST(AppConfigProcessEnvironment, LoadCurrentReadsConfigIniInTheWritablePath) {
    testing_support::TempDir dir;
    // Variables already set on the machine would point to another file or win over the one written
    // here.
    unsetenv("DEBTGAME_CONFIG");
    unsetenv("DEBTGAME_SUPPORT_SITE");
    eng::FileUtils::getInstance()->setWritablePath(dir.path());
    writeFile(dir.file("config.ini"), "DEBTGAME_SUPPORT_SITE = https://support-file.test\n");
    AppConfig::loadCurrent();
    // The path is needed only during the load, so it can be reset before the value is checked.
    eng::FileUtils::getInstance()->reset();
    EXPECT_EQ(AppConfig::current().supportSite(), "https://support-file.test");
    AppConfig::setCurrent(AppConfig());
}

} // namespace
