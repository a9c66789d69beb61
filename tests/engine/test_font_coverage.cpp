// Every character the game can show has a glyph in the fonts that draw it: the texts of the master data
// (Resources/data.sql) and the texts written in the game's code (the string literals of Classes/), in each
// system font the game names, through its fallback chain.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "Font.h"

namespace {

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, not an error, so the caller has to check that texts were found.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The contents of the SQL string literals ('...', a quote doubled inside).
std::vector<std::string> sqlTexts(const std::string& sql) {
    std::vector<std::string> texts;
    for (size_t i = 0; i < sql.size(); ++i) {
        // A comment is skipped to the end of its line so that a quote in it opens no literal.
        // Dashes inside a literal never get here, because the inner loop below consumes them.
        if (sql[i] == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            i = sql.find('\n', i);
            if (i == std::string::npos) break;
            continue;
        }
        if (sql[i] != '\'') continue;
        std::string text;
        for (++i; i < sql.size(); ++i) {
            // The doubled quote must be tested before the single one, or 'it''s' would end after
            // "it". Both quotes are consumed and one is kept, giving "it's".
            if (sql[i] == '\'' && i + 1 < sql.size() && sql[i + 1] == '\'') {
                text += '\'';
                ++i;
            } else if (sql[i] == '\'') {
                break;
            } else {
                text += sql[i];
            }
        }
        texts.push_back(text);
    }
    return texts;
}

// The -1 for any other character is what ends a run of \x digits in codeTexts.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The contents of the C++ string literals of a source file (comments and character literals skipped;
// \x, \u and \U escapes decoded).
std::vector<std::string> codeTexts(const std::string& code) {
    std::vector<std::string> texts;
    size_t i = 0;
    // Each branch consumes one whole construct and leaves i after it, or on the newline after a
    // line comment. Quotes inside comments and character literals thus never reach the string
    // branch.
    while (i < code.size()) {
        const char c = code[i];
        if (c == '/' && i + 1 < code.size() && code[i + 1] == '/') {
            i = code.find('\n', i);
            if (i == std::string::npos) break;
        } else if (c == '/' && i + 1 < code.size() && code[i + 1] == '*') {
            i = code.find("*/", i + 2);
            if (i == std::string::npos) break;
            i += 2;
        } else if (c == '\'') {
            // An escaped character is stepped over as a pair, so the quote in '\'' does not end
            // the literal early.
            for (++i; i < code.size() && code[i] != '\''; ++i)
                if (code[i] == '\\') ++i;
            ++i;
        } else if (c == 'R' && i + 1 < code.size() && code[i + 1] == '"') {
            const size_t open = code.find('(', i);
            // The closing mark is built from the delimiter between the quote and the parenthesis:
            // R"x( is closed by )x". Quotes inside the raw text therefore do not end it, and its
            // backslashes are kept undecoded.
            const std::string close = ")" + code.substr(i + 2, open - i - 2) + "\"";
            const size_t end = code.find(close, open);
            if (open == std::string::npos || end == std::string::npos) break;
            texts.push_back(code.substr(open + 1, end - open - 1));
            i = end + close.size();
        } else if (c == '"') {
            std::string text;
            for (++i; i < code.size() && code[i] != '"'; ++i) {
                if (code[i] != '\\' || i + 1 >= code.size()) {
                    text += code[i];
                    continue;
                }
                const char e = code[++i];
                if (e == 'x') {
                    // Takes as many hex digits as follow and yields one byte. In \xE3, E gives 14
                    // and 3 gives 14 * 16 + 3 = 227. Three such escapes in a row can spell one
                    // UTF-8 character.
                    int v = 0;
                    while (i + 1 < code.size() && hexValue(code[i + 1]) >= 0) v = v * 16 + hexValue(code[++i]);
                    text += static_cast<char>(v);
                } else if (e == 'u' || e == 'U') {
                    char32_t v = 0;
                    for (int n = 0; n < (e == 'u' ? 4 : 8) && i + 1 < code.size(); ++n) v = v * 16 + hexValue(code[++i]);
                    text += eng::encodeUtf8(v);
                } else {
                    text += e == 'n' ? '\n' : e == 't' ? '\t' : e;
                }
            }
            texts.push_back(text);
            ++i;
        } else {
            ++i;
        }
    }
    return texts;
}

TEST(FontCoverage, EveryCharacterOfEveryTextTheGameShowsHasAGlyph) {
    const std::filesystem::path root(DEBTGAME_SOURCE_DIR);
    std::map<char32_t, std::string> where;   // each character and the first file it was seen in
    auto note = [&where](const std::string& text, const std::string& file) {
        for (char32_t c : eng::decodeUtf8(text))
            if (c >= 0x20 && c != 0x7F) where.emplace(c, file);
    };
    for (const std::string& text : sqlTexts(readFile(root / "Resources/data.sql"))) note(text, "Resources/data.sql");
    size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root / "Classes")) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".cpp" && ext != ".h") continue;
        ++files;
        const std::string name = std::filesystem::relative(entry.path(), root).string();
        for (const std::string& text : codeTexts(readFile(entry.path()))) note(text, name);
    }
    // Guards against passing with nothing checked, as a wrong folder or a broken filter would
    // leave few or no files.
    ASSERT_GT(files, 50u);
    ASSERT_TRUE(where.count(U'債'));   // the texts were found

    eng::FontLibrary& fonts = eng::FontLibrary::getInstance();
    // The library is shared, so it is emptied before loading the game's font map and again at the
    // end, to keep this test and others from seeing each other's fonts.
    fonts.reset();
    ASSERT_TRUE(fonts.loadMapFile((root / "Resources/fonts.txt").string()));
    for (const char* name : {"HiraKakuProN-W6", "Helvetica", "Helvetica-Bold"}) {
        SCOPED_TRACE(name);
        const eng::Font* font = fonts.getSystemFont(name, 16);
        ASSERT_NE(nullptr, font);
        // Gathers the gaps of one font into a single message, so one run names each missing
        // character and a file that uses it.
        std::string missing;
        for (const auto& [c, file] : where)
            if (!font->fontFor(c)->hasGlyph(c)) missing += " \"" + eng::encodeUtf8(c) + "\" (" + file + ")";
        EXPECT_TRUE(missing.empty()) << "no glyph in the chain for" << missing;
    }
    fonts.reset();
}

TEST(FontCoverage, TheTextsOfTheCodeAreReadFromItsLiterals) {
    // The compiler removes one level of escaping first, so codeTexts sees a backslash followed by
    // n, not a newline, and must decode it itself. The quoted words in comments and the quote
    // character literal must yield no text, leaving three.
    const std::vector<std::string> texts = codeTexts(
        "// \"in a comment\"\n"
        "/* \"in a block\" */ char q = '\"';\n"
        "auto a = \"債務\\n〜\"; auto b = \"\\xE3\\x80\\x9C and \\u301C\"; auto c = R\"x(raw \"text\")x\";\n");
    ASSERT_EQ(3u, texts.size());
    EXPECT_EQ("債務\n〜", texts[0]);
    EXPECT_EQ("〜 and 〜", texts[1]);
    EXPECT_EQ("raw \"text\"", texts[2]);
    EXPECT_EQ((std::vector<std::string>{"a", "it's", ""}), sqlTexts("-- 'note'\nINSERT VALUES('a', 'it''s', '');"));
}

} // namespace
