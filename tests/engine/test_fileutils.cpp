/*
 * Drives the shared FileUtils instance against two temporary folders, one to write in and one for
 * resources, and checks both what ends up on disk and what is read back. The fixture points the
 * instance at the folders before a test and resets it afterwards. In between, a test puts files in
 * place or has FileUtils write them, then finds them by name and reads them as bytes, text or
 * property lists. Failures are judged by false returns, empty results and captured log lines, not
 * by exceptions.
 */
#include "FileUtils.h"
#include "Log.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using eng::Data;
using eng::FileUtils;
using eng::Value;
using eng::ValueMap;
using eng::ValueVector;

namespace {

// put and filesIn use the standard library and not FileUtils, so that the code under test neither
// prepares nor judges its own files.
class FileUtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        fu = FileUtils::getInstance();
        fu->setWritablePath(writable.path());
        fu->setResourceRoot(resources.path());
    }
    // Runs while the two temporary folders still exist, as members are destroyed later, so the
    // shared instance does not go into the next test with their paths or a search order.
    void TearDown() override { fu->reset(); }

    void put(const std::string& fullPath, const std::string& content) {
        std::filesystem::create_directories(std::filesystem::path(fullPath).parent_path());
        // Binary, so that line ends are written as they are; the stream is a temporary and is
        // closed, with its content written out, before put returns.
        std::ofstream(fullPath, std::ios::binary) << content;
    }
    // Names only, folders included, one level deep and in no set order, so compare the result
    // directly just when one entry is expected.
    std::vector<std::string> filesIn(const std::string& dir) {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
        return names;
    }

    testing_support::TempDir writable;
    testing_support::TempDir resources;
    FileUtils* fu = nullptr;
};

TEST_F(FileUtilsTest, PathsEndInSlashAndWritablePathIsCreated) {
    std::string nested = writable.path() + "a/b";
    fu->setWritablePath(nested);
    EXPECT_EQ(fu->getWritablePath(), nested + "/");
    EXPECT_TRUE(std::filesystem::is_directory(nested));
    fu->setResourceRoot(resources.path().substr(0, resources.path().size() - 1));
    EXPECT_EQ(fu->getResourceRoot(), resources.path());
}

TEST_F(FileUtilsTest, RelativeFoldersAreMadeAbsolute) {
    std::filesystem::path saved = std::filesystem::current_path();
    std::filesystem::current_path(writable.path());
    std::string here = std::filesystem::current_path().string();
    fu->setWritablePath("rel");
    fu->setResourceRoot("res/");
    // Read while the temporary folder is still current, whereas the resource root is read only
    // after the change back: it must have been made absolute when it was set.
    std::string w = fu->getWritablePath();
    std::filesystem::current_path(saved);
    EXPECT_EQ(w, here + "/rel/");
    EXPECT_EQ(fu->getResourceRoot(), here + "/res/");
    EXPECT_TRUE(std::filesystem::is_directory(writable.file("rel")));
}

TEST_F(FileUtilsTest, DefaultsComeFromTheEnvironment) {
    const char* oldW = std::getenv("APP_WRITABLE_PATH");
    const char* oldR = std::getenv("APP_RESOURCE_PATH");
    const char* oldX = std::getenv("XDG_DATA_HOME");
    // Copies the values, since setenv and unsetenv may invalidate what getenv returned. The old
    // pointers serve later only to tell whether a variable was set.
    std::string savedW = oldW ? oldW : "", savedR = oldR ? oldR : "", savedX = oldX ? oldX : "";

    setenv("APP_WRITABLE_PATH", (writable.path() + "w").c_str(), 1);
    setenv("APP_RESOURCE_PATH", (resources.path() + "r").c_str(), 1);
    fu->reset();
    EXPECT_EQ(fu->getWritablePath(), writable.path() + "w/");
    EXPECT_EQ(fu->getResourceRoot(), resources.path() + "r/");

    unsetenv("APP_WRITABLE_PATH");
    unsetenv("APP_RESOURCE_PATH");
    setenv("XDG_DATA_HOME", (writable.path() + "xdg").c_str(), 1);
    fu->reset();
    // With both variables gone, the writable path falls back to a debtgame folder under
    // XDG_DATA_HOME and the resource root to the folder built in through the macro.
    EXPECT_EQ(fu->getWritablePath(), writable.path() + "xdg/debtgame/");
    EXPECT_EQ(fu->getResourceRoot(), std::string(DEBTGAME_RESOURCES_DIR) + "/");

    // A variable that was missing is unset again, not set to an empty string.
    auto restore = [](const char* name, const char* old, const std::string& saved) {
        if (old) setenv(name, saved.c_str(), 1); else unsetenv(name);
    };
    restore("APP_WRITABLE_PATH", oldW, savedW);
    restore("APP_RESOURCE_PATH", oldR, savedR);
    restore("XDG_DATA_HOME", oldX, savedX);
}

TEST_F(FileUtilsTest, SearchOrderIsFollowedThenTheRoot) {
    put(resources.file("HD/a.png"), "hd");
    put(resources.file("moc/a.png"), "moc");
    put(resources.file("moc/b.png"), "moc-b");
    put(resources.file("c.png"), "root");
    put(resources.file("sound/se/tap.mp3"), "se");
    fu->setSearchResolutionsOrder({"HD", "moc", "sound/se"});
    EXPECT_EQ(fu->getSearchResolutionsOrder().size(), 3u);

    EXPECT_EQ(fu->fullPathForFilename("a.png"), resources.file("HD/a.png"));
    EXPECT_EQ(fu->fullPathForFilename("b.png"), resources.file("moc/b.png"));
    EXPECT_EQ(fu->fullPathForFilename("c.png"), resources.file("c.png"));
    EXPECT_EQ(fu->fullPathForFilename("tap.mp3"), resources.file("sound/se/tap.mp3"));
    // No search folder contains moc/a.png below it, so the name is found from the root.
    EXPECT_EQ(fu->fullPathForFilename("moc/a.png"), resources.file("moc/a.png"));
    EXPECT_EQ(fu->fullPathForFilename("missing.png"), "");
    EXPECT_EQ(fu->fullPathForFilename(""), "");
    EXPECT_EQ(fu->fullPathForFilename("HD"), "") << "a folder is not a file";

    fu->setSearchResolutionsOrder({"moc", "HD"});   // replaces, does not append
    // a.png was looked up under the old order too; a path remembered from then would give HD
    // again.
    EXPECT_EQ(fu->fullPathForFilename("a.png"), resources.file("moc/a.png"));
    EXPECT_EQ(fu->getStringFromFile("a.png"), "moc");
}

TEST_F(FileUtilsTest, AbsolutePathsAreTakenAsTheyAre) {
    put(writable.file("save.bin"), "x");
    EXPECT_EQ(fu->fullPathForFilename(writable.file("save.bin")), writable.file("save.bin"));
    EXPECT_TRUE(fu->isFileExist(writable.file("save.bin")));
    EXPECT_FALSE(fu->isFileExist(writable.file("nothing.bin")));
    EXPECT_EQ(fu->fullPathForFilename(writable.file("nothing.bin")), "");
}

TEST_F(FileUtilsTest, BytesRoundTripAndWritesReplaceAtomically) {
    Data bytes;
    // Holds every byte value, zero and line ends included, so a text-mode or NUL-terminated step
    // would damage it.
    for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<uint8_t>(i));
    bytes.insert(bytes.end(), 200000, 0xAB);   // more than one read buffer
    std::string path = writable.file("blob.bin");
    ASSERT_TRUE(fu->writeDataToFile(bytes, path));
    EXPECT_EQ(fu->getDataFromFile(path), bytes);

    // Over a file of 200256 bytes: nothing of the longer content may be left behind the new text.
    ASSERT_TRUE(fu->writeStringToFile("short", path));
    EXPECT_EQ(fu->getStringFromFile(path), "short");
    EXPECT_EQ(filesIn(writable.path()), std::vector<std::string>{"blob.bin"}) << "no temporary file left behind";

    // An empty write succeeds and leaves an empty file, so an empty read alone does not tell an
    // empty file from a missing one.
    ASSERT_TRUE(fu->writeStringToFile("", path));
    EXPECT_TRUE(fu->isFileExist(path));
    EXPECT_TRUE(fu->getDataFromFile(path).empty());
}

TEST_F(FileUtilsTest, FailedWriteKeepsTheOldFileAndReportsFailure) {
    eng::LogCapture logs;
    EXPECT_FALSE(fu->writeStringToFile("x", writable.file("no/such/folder/f.txt")));
    EXPECT_TRUE(logs.contains("cannot write"));
    EXPECT_FALSE(fu->writeStringToFile("x", ""));

    // The target is a folder: the rename fails, the folder stays and no temporary file is left.
    std::filesystem::create_directories(writable.file("dir/inner"));
    EXPECT_FALSE(fu->writeStringToFile("x", writable.file("dir/inner")));
    EXPECT_TRUE(std::filesystem::is_directory(writable.file("dir/inner")));
    EXPECT_EQ(filesIn(writable.file("dir")), std::vector<std::string>{"inner"});
}

TEST_F(FileUtilsTest, MissingFilesReadEmpty) {
    EXPECT_TRUE(fu->getDataFromFile("nope.bin").empty());
    EXPECT_EQ(fu->getStringFromFile(writable.file("nope.bin")), "");
    EXPECT_TRUE(fu->getValueMapFromFile(writable.file("nope.plist")).empty());
    EXPECT_TRUE(fu->getValueVectorFromFile("nope.plist").empty());
}

TEST_F(FileUtilsTest, RemoveRenameAndDirectories) {
    std::string a = writable.file("a.txt"), b = writable.file("b.txt");
    put(a, "A");
    EXPECT_TRUE(fu->renameFile(a, b));
    EXPECT_FALSE(fu->isFileExist(a));
    EXPECT_EQ(fu->getStringFromFile(b), "A");
    EXPECT_TRUE(fu->removeFile(b));
    EXPECT_FALSE(fu->isFileExist(b));
    {
        eng::LogCapture logs;
        EXPECT_FALSE(fu->removeFile(b));
        EXPECT_FALSE(fu->renameFile(a, b));
    }
    EXPECT_TRUE(fu->createDirectory(writable.file("x/y/z")));
    EXPECT_TRUE(fu->isDirectoryExist(writable.file("x/y/z")));
    EXPECT_FALSE(fu->isDirectoryExist(writable.file("x/q")));
    put(resources.file("moc/f.png"), "");
    EXPECT_TRUE(fu->isDirectoryExist("moc")) << "relative folders are under the resource root";
}

TEST_F(FileUtilsTest, ValueMapRoundTripKeepsEveryText) {
    // Texts an XML writer easily loses: outer blanks, a carriage return, which a parser turns into
    // a newline unless it is escaped, text that looks like markup or an entity, and \x01, which
    // XML 1.0 does not allow at all.
    const std::vector<std::string> texts = {
        "", " ", "  lead", "trail  ", "\tTab\t", "\nnewline first", "last newline\n", "a\nb\r\nc\rd",
        "<tag attr=\"1\">&amp; 'quotes' \"double\"</tag>", "]]>", "&#65;", "データを書き出しました。",
        "中文 ü é 😀", "\x01\x1f control", "2026-12-27 23:59:59",
    };
    ValueMap map;
    ValueVector list;
    for (size_t i = 0; i < texts.size(); ++i) {
        map["k" + std::to_string(i)] = Value(texts[i]);
        // The suffix keeps these keys apart from k0, k1 and so on, and makes the one from the
        // empty text non-empty.
        map[texts[i] + "#key"] = Value(static_cast<int>(i));   // keys of any text too
        list.push_back(Value(texts[i]));
    }
    map["list"] = Value(list);
    // The smallest int, written as a difference because 2147483648 does not fit an int.
    map["int"] = Value(-2147483647 - 1);
    map["max"] = Value(2147483647);
    map["yes"] = Value(true);
    map["no"] = Value(false);
    // 0.1 has no exact binary form, so it compares equal only if enough digits were written.
    map["real"] = Value(0.1);
    map["emptyList"] = Value(ValueVector{});
    map["emptyMap"] = Value(ValueMap{});
    map["nested"] = Value(ValueMap{{"inner", Value(ValueVector{Value(ValueMap{{"deep", Value("v")}})})}});

    std::string path = writable.file("rewardInfo.svd");
    ASSERT_TRUE(fu->writeValueMapToFile(map, path));
    ValueMap back = fu->getValueMapFromFile(path);
    EXPECT_EQ(back.size(), map.size());
    for (const auto& kv : map) {
        ASSERT_EQ(back.count(kv.first), 1u) << "missing key [" << kv.first << "]";
        EXPECT_EQ(back.at(kv.first), kv.second) << "key [" << kv.first << "] read back as [" << back.at(kv.first).asString() << "]";
    }
}

TEST_F(FileUtilsTest, ValueVectorRoundTrip) {
    ValueVector list{Value("jp.example.app"), Value(3), Value(2.25), Value(false), Value(ValueVector{Value("x")})};
    std::string path = writable.file("list.plist");
    ASSERT_TRUE(fu->writeValueVectorToFile(list, path));
    EXPECT_EQ(fu->getValueVectorFromFile(path), list);
    EXPECT_TRUE(fu->getValueMapFromFile(path).empty()) << "an array is not a map";
}

TEST_F(FileUtilsTest, UnwritableValuesFailClearly) {
    eng::LogCapture logs;
    std::string path = writable.file("bad.plist");
    // The length of 3 keeps the NUL inside the string. XML cannot hold that character even
    // escaped, so the write is refused instead of cutting the text.
    EXPECT_FALSE(fu->writeValueMapToFile({{"k", Value(std::string("a\0b", 3))}}, path));
    EXPECT_FALSE(fu->writeValueVectorToFile({Value()}, path));
    EXPECT_FALSE(fu->isFileExist(path));
    EXPECT_TRUE(logs.contains("cannot write"));
}

TEST_F(FileUtilsTest, ReadsForeignPropertyLists) {
    put(resources.file("particle/fire.plist"), R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//X//DTD PLIST 1.0//EN" "http://example.com/PropertyList-1.0.dtd">
<plist version="1.0">
  <dict>
    <key>frames</key>
    <dict>
      <key>coin.png</key>
      <dict>
        <key>frame</key><string>{{2,4},{30,32}}</string>
        <key>rotated</key><false/>
        <key>trimmed</key><true/>
      </dict>
    </dict>
    <key>angle</key>      <real>90.5</real>
    <key>count</key>      <integer>-12</integer>
    <key>huge</key>       <integer>10000000000</integer>
    <key>empty</key>      <string/>
    <key>colors</key>
    <array>
      <real>1</real>
      <real>0.25</real>
    </array>
    <key>when</key>       <date>2026-01-01T00:00:00Z</date>
  </dict>
</plist>
)");
    fu->setSearchResolutionsOrder({"particle"});
    ValueMap m = fu->getValueMapFromFile("fire.plist");
    ASSERT_FALSE(m.empty());
    const ValueMap& coin = m["frames"].asValueMap().at("coin.png").asValueMap();
    EXPECT_EQ(coin.at("frame").asString(), "{{2,4},{30,32}}");
    EXPECT_EQ(coin.at("rotated"), Value(false));
    EXPECT_EQ(coin.at("trimmed"), Value(true));
    EXPECT_EQ(m["angle"], Value(90.5));
    EXPECT_EQ(m["count"], Value(-12));
    // Too large for a 32-bit int, so it has to come through as a double and not cut off.
    EXPECT_DOUBLE_EQ(m["huge"].asDouble(), 1e10);
    EXPECT_EQ(m["empty"], Value(""));
    EXPECT_EQ(m["colors"], Value(ValueVector{Value(1.0), Value(0.25)}));
    // Dates have no type of their own here and come back as text.
    EXPECT_EQ(m["when"].asString(), "2026-01-01T00:00:00Z");
}

TEST_F(FileUtilsTest, UnparsableFilesAreLoggedAndReadEmpty) {
    const char* bad[] = {"", "not xml at all", "<plist><dict><key>a</key><string>x</dict></plist>",
                         "<?xml version=\"1.0\"?><plist><dict><key>a</key>", "\xff\xfe\x00garbage"};
    std::string path = writable.file("broken.svd");
    for (const char* content : bad) {
        SCOPED_TRACE(content);
        put(path, content);
        eng::LogCapture logs;
        EXPECT_TRUE(fu->getValueMapFromFile(path).empty());
        // The log has to name the file, as the empty result is the same as for a missing one.
        EXPECT_TRUE(logs.contains("broken.svd"));
    }
}

} // namespace
