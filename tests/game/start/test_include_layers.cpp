// The layers of the game's folders, as the build's includes show them: core includes nothing of the
// game above it, kit only core, an area only kit, core and itself. The screen table's filler
// (start/ScreenFactories.cpp) is the one file that knows every area.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A first path part outside this set, such as an engine or library folder, is not judged at all.
// The scan of the sources also demands that each of these areas turns up.
const std::set<std::string> kAreas = {"core", "kit", "start", "home", "casino", "lottery", "cabaret", "shop"};

// Lets "home" include "kit" and "core" but not "shop", and "core" nothing except itself.
bool mayInclude(const std::string& area, const std::string& target) {
    if (target == area || target == "core") return true;
    return target == "kit" && area != "core";
}

// The includes of one file of Classes/<area>/ that break the layers, one line each.
std::vector<std::string> wrongIncludes(const std::string& area, const std::string& fileName, const std::string& text) {
    std::vector<std::string> wrong;
    // Both folder and name have to match; a ScreenFactories.cpp in home is checked like any other
    // file.
    if (area == "start" && fileName == "ScreenFactories.cpp") return wrong;
    // Only includes in quotes match, with blanks allowed around the hash; those in angle brackets
    // are never looked at. Being static, the pattern is compiled once for all files.
    static const std::regex include(R"(^\s*#\s*include\s*"([^"]*)\")");
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::smatch m;
        if (!std::regex_search(line, m, include)) continue;
        const std::string path = m[1];
        // A path with ".." is refused outright, since its first part does not name the area:
        // "../home/RoomScene.h" would give "..", which the set does not hold.
        const bool climbs = path.find("..") != std::string::npos;
        const size_t slash = path.find('/');
        // Without a slash the target is empty and belongs to no area, so "Sprite.h" passes.
        const std::string target = slash == std::string::npos ? "" : path.substr(0, slash);
        if (climbs || (kAreas.count(target) && !mayInclude(area, target))) wrong.push_back(area + "/" + fileName + ": " + line);
    }
    return wrong;
}

TEST(IncludeLayers, TheRuleTellsUpwardIncludesFromTheOthers) {
    struct Case {
        const char* area;
        const char* file;
        const char* line;
        bool wrong;
    };
    const Case cases[] = {
        {"core", "Util.h", "#include \"core/UtilKeys.h\"", false},
        {"core", "Util.h", "#include \"Sprite.h\"", false},
        {"core", "UtilMedia.cpp", "#include \"kit/ScreenKit.h\"", true},
        {"kit", "Screens.cpp", "#include \"core/Util.h\"", false},
        {"kit", "FooterMenuLayer.cpp", "#include \"home/RoomScene.h\"", true},
        {"kit", "HeaderMenuLayer.cpp", "  #  include \"start/SettingLayer.h\"", true},
        {"shop", "ItemSelectLayer.cpp", "#include \"kit/ItemHost.h\"", false},
        {"shop", "ItemSelectLayer.cpp", "#include \"casino/SlotPlayScene.h\"", true},
        {"lottery", "ScratchCardLayer.cpp", "#include \"../home/RoomScene.h\"", true},
        {"casino", "CasinoScene.cpp", "#include \"casino/KeibaScene.h\"", false},
        {"start", "TitleScene.cpp", "#include \"home/RoomScene.h\"", true},
        {"start", "ScreenFactories.cpp", "#include \"home/RoomScene.h\"", false},
        {"home", "ScreenFactories.cpp", "#include \"casino/CasinoScene.h\"", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.area) + "/" + c.file + ": " + c.line);
        // The text of a case is a single line, so the result holds one entry or none.
        EXPECT_EQ(wrongIncludes(c.area, c.file, c.line).size(), c.wrong ? 1u : 0u);
    }
}

TEST(IncludeLayers, NoFileOfTheGameIncludesUpward) {
    const std::filesystem::path classes = std::filesystem::path(DEBTGAME_SOURCE_DIR) / "Classes";
    std::vector<std::string> wrong;
    std::set<std::string> areasRead;
    size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(classes)) {
        if (!entry.is_regular_file()) continue;
        const std::filesystem::path& path = entry.path();
        if (path.extension() != ".cpp" && path.extension() != ".h") continue;
        // The area is the folder directly around the file. A file in a deeper folder, or right in
        // Classes, gives a name outside the set and stops the test at the next line.
        const std::string area = path.parent_path().filename().string();
        ASSERT_TRUE(kAreas.count(area)) << path << " lies outside the game's areas";
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        for (const std::string& line : wrongIncludes(area, path.filename().string(), text.str())) wrong.push_back(line);
        areasRead.insert(area);
        ++files;
    }
    // A walk that read too little would find no wrong include either, so all areas and more than
    // 100 files must have been seen.
    EXPECT_EQ(areasRead, kAreas);
    EXPECT_GT(files, 100u);
    // Reports each offending line, not just the first.
    for (const std::string& line : wrong) ADD_FAILURE() << "includes upward: " << line;
}

} // namespace
