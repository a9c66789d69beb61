// screen_gallery: gathers the screens the scenario runs left under DIR (DIR/<design height>/<area>/<name>/
// result.txt and its screenshots) into one gallery a person can look through at once:
//   DIR/index.html         every screen by area and scenario, both frames, with the check's problems
//   DIR/contact-sheet.png  every screen as a thumbnail (a red frame: the check found problems)
//
//   screen_gallery DIR
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Font.h"
#include "Image.h"

namespace fs = std::filesystem;

namespace {

struct Screen {
    // Joined with forward slashes, so the same text serves as a link in index.html and as a path
    // below root when the sheet loads the picture.
    std::string file;   // relative to DIR
    std::string caption;
    // Empty means the screen passed: both outputs choose the green or red frame from this alone.
    std::vector<std::string> problems;
};

// What one result.txt told. The exit code and the errors belong to the whole run, so a run can be
// marked failed while none of its screens has a problem.
struct Run {
    std::string area, name, frame;
    int exitCode = 0;
    std::vector<Screen> screens;
    std::vector<std::string> errors;
};

// Returns at least one element, even for an empty line, which lets readRun look at f[0] without a
// check. Two tabs in a row give an empty field between them.
std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        out.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) return out;
        start = tab + 1;
    }
}

// Fills run line by line, ignoring lines with an unknown first word or too few fields. False when
// the file can't be opened or named no area; main then leaves the run out.
bool readRun(const fs::path& root, const fs::path& resultFile, Run& run) {
    std::ifstream in(resultFile);
    if (!in) return false;
    // For DIR/568/home/map/result.txt this is "568/home/map".
    const std::string folder = fs::relative(resultFile.parent_path(), root).generic_string();
    std::string line;
    while (std::getline(in, line)) {
        const std::vector<std::string> f = fields(line);
        if (f[0] == "scenario" && f.size() > 1) {
            // "home/map" gives area "home" and name "map". Without a slash, substr(0, npos) takes
            // the whole text as the area.
            const size_t slash = f[1].find('/');
            run.area = f[1].substr(0, slash);
            run.name = slash == std::string::npos ? "" : f[1].substr(slash + 1);
        } else if (f[0] == "frame" && f.size() > 1) {
            run.frame = f[1];
        } else if (f[0] == "exit" && f.size() > 1) {
            run.exitCode = std::atoi(f[1].c_str());
        } else if (f[0] == "shot" && f.size() > 2) {
            run.screens.push_back({folder + "/" + f[1], f[2], {}});
        } else if (f[0] == "problem" && f.size() > 2) {
            // Matches only screens read so far, so a shot line has to come before the problem
            // lines that name its file.
            for (Screen& s : run.screens)
                if (s.file == folder + "/" + f[1]) s.problems.push_back(f[2]);
        } else if (f[0] == "error" && f.size() > 1) {
            run.errors.push_back(f[1]);
        }
    }
    return !run.area.empty();
}

// Goes byte by byte, which leaves UTF-8 text whole because the bytes of a multi-byte character
// never equal these ASCII signs. Single quotes pass unchanged, so attributes filled from here must
// stay in double quotes.
std::string html(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '"') out += "&quot;";
        else out += c;
    }
    return out;
}

// Position in the list, or 7 for an area not in it, which puts such areas last; main then orders
// those by name. A new entry means raising both the loop's limit and the final return.
int areaRank(const std::string& area) {
    static const char* kOrder[] = {"start", "kit", "home", "casino", "lottery", "cabaret", "shop"};
    for (int i = 0; i < 7; ++i)
        if (area == kOrder[i]) return i;
    return 7;
}

// ---- the contact sheet ----

constexpr int kShrink = 4;      // a 640-pixel frame becomes 160 pixels wide
constexpr int kColumns = 10;
// Must hold the two baselines that writeContactSheet sets 14 and 29 pixels below the thumbnail.
constexpr int kCaption = 34;    // two lines of text under each thumbnail
// Has to stay wider than two 3-pixel frames, or neighbouring cells would paint over each other.
constexpr int kGap = 8;

// Draws one line from x, cutting it before the first character that would end past maxWidth. A
// null font draws nothing, so the sheet is still made, only without text.
void drawText(eng::Image& sheet, const eng::Font* font, const std::string& text, int x, int baseline, int maxWidth) {
    if (!font) return;
    float pen = static_cast<float>(x);
    for (char32_t c : eng::decodeUtf8(text)) {
        // Chosen for each character; the advance and the glyph must come from the same font for
        // the spacing to fit.
        const eng::Font* f = font->fontFor(c);
        const float advance = f->getAdvance(c);
        if (pen + advance > x + maxWidth) break;
        eng::GlyphBitmap glyph;
        if (f->renderGlyph(c, 1.0f, glyph)) {
            for (int gy = 0; gy < glyph.height; ++gy) {
                for (int gx = 0; gx < glyph.width; ++gx) {
                    // glyph.top counts upwards from the baseline while rows run downwards, so row
                    // 0 lies at baseline - top.
                    const int px = static_cast<int>(pen) + glyph.left + gx, py = baseline - glyph.top + gy;
                    const int cover = glyph.coverage[static_cast<size_t>(gy) * glyph.width + gx];
                    if (px < 0 || py < 0 || px >= sheet.getWidth() || py >= sheet.getHeight() || cover == 0) continue;
                    const uint32_t under = sheet.getPixel(px, py);
                    // The ground is grey, so the red byte stands for all three channels. Full
                    // cover gives 0; a cover of 128 on the ground of 235 gives 235 * 127 / 255 =
                    // 117.
                    const int v = ((under >> 24) * (255 - cover)) / 255;   // dark text on the light ground
                    sheet.setPixel(px, py, static_cast<uint8_t>(v), static_cast<uint8_t>(v), static_cast<uint8_t>(v), 255);
                }
            }
        }
        pen += advance;
    }
}

// Makes each sheet pixel the average of a 4 x 4 block, so a 640 x 1136 shot becomes 160 x 284.
// Rows and columns left over by the division are dropped.
void paste(eng::Image& sheet, const eng::Image& shot, int x0, int y0) {
    for (int y = 0; y < shot.getHeight() / kShrink; ++y) {
        for (int x = 0; x < shot.getWidth() / kShrink; ++x) {
            int r = 0, g = 0, b = 0;
            for (int dy = 0; dy < kShrink; ++dy) {
                for (int dx = 0; dx < kShrink; ++dx) {
                    const uint32_t p = shot.getPixel(x * kShrink + dx, y * kShrink + dy);
                    r += p >> 24;
                    g += (p >> 16) & 0xFF;
                    b += (p >> 8) & 0xFF;
                }
            }
            const int n = kShrink * kShrink;
            sheet.setPixel(x0 + x, y0 + y, static_cast<uint8_t>(r / n), static_cast<uint8_t>(g / n),
                           static_cast<uint8_t>(b / n), 255);
        }
    }
}

bool writeContactSheet(const fs::path& root, const std::vector<Run>& runs, const eng::Font* font) {
    // Points into runs, which must not change while the cells are in use. The number starts at 1
    // again in each run.
    struct Cell {
        const Run* run;
        const Screen* screen;
        int number;
    };
    std::vector<Cell> cells;
    for (const Run& run : runs)
        for (size_t i = 0; i < run.screens.size(); ++i) cells.push_back({&run, &run.screens[i], static_cast<int>(i + 1)});
    // Sized for the tall frame: 284 + 34 = 318. A shorter shot leaves space below it, but the
    // captions of a row stay level.
    const int cellW = 640 / kShrink, cellH = 1136 / kShrink + kCaption;
    // At least one column, because with no screens the divisions below would be by zero. 23
    // screens give 10 columns and (23 + 9) / 10 = 3 rows.
    const int columns = std::max(1, std::min(kColumns, static_cast<int>(cells.size())));
    const int rows = std::max(1, static_cast<int>((cells.size() + columns - 1) / columns));
    eng::Image sheet;
    if (!sheet.initWithSize(kGap + columns * (cellW + kGap), kGap + rows * (cellH + kGap), 235, 235, 235, 255))
        return false;
    for (size_t i = 0; i < cells.size(); ++i) {
        const int x = kGap + static_cast<int>(i % columns) * (cellW + kGap);
        const int y = kGap + static_cast<int>(i / columns) * (cellH + kGap);
        const bool fine = cells[i].screen->problems.empty();
        eng::Image shot;
        // A picture that can't be loaded doesn't stop the sheet: its cell stays a filled box in
        // the frame's colour, with its caption.
        const bool loaded = shot.initWithImageFile((root / cells[i].screen->file).string());
        const int shownH = loaded ? shot.getHeight() / kShrink : 1136 / kShrink;
        // Filled before the thumbnail is pasted over it, so only a 3-pixel border remains visible.
        sheet.fillRect(x - 3, y - 3, cellW + 6, shownH + 6, fine ? 60 : 220, fine ? 160 : 30, fine ? 60 : 30, 255);
        if (loaded) paste(sheet, shot, x, y);
        // Reads like "home/map #2 (568) 3!", where 3 is the number of problems.
        const std::string title = cells[i].run->area + "/" + cells[i].run->name + " #" + std::to_string(cells[i].number) +
                                  " (" + cells[i].run->frame + ")" +
                                  (fine ? "" : " " + std::to_string(cells[i].screen->problems.size()) + "!");
        drawText(sheet, font, title, x, y + 1136 / kShrink + 14, cellW);
        drawText(sheet, font, cells[i].screen->caption, x, y + 1136 / kShrink + 29, cellW);
    }
    return sheet.saveToFile((root / "contact-sheet.png").string());
}

bool writeIndex(const fs::path& root, const std::vector<Run>& runs, size_t screens, size_t troubled) {
    std::ostringstream page;
    page << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Every screen</title>\n"
         << "<style>body{font-family:sans-serif;background:#eee} figure{display:inline-block;vertical-align:top;"
            "margin:6px;width:170px} img{width:160px;border:4px solid #3a3} .bad img{border-color:#d22} "
            "figcaption{font-size:12px} .problems{color:#b00;font-size:11px} h3{margin:14px 0 2px}</style>\n"
         << "</head><body>\n<h1>Every screen</h1>\n<p>" << screens << " screens, " << troubled
         << " with problems. The same as one picture: <a href=\"contact-sheet.png\">contact-sheet.png</a>.</p>\n";
    std::string area;
    for (const Run& run : runs) {
        // Relies on main's sort keeping an area's runs together; otherwise its heading would
        // repeat. The empty start value never equals a real area, since readRun refuses an empty
        // one.
        if (run.area != area) {
            area = run.area;
            page << "<h2>" << html(area) << "</h2>\n";
        }
        page << "<h3>" << html(run.name) << " (" << html(run.frame) << ")"
             << (run.exitCode == 0 ? "" : " <span class=\"problems\">failed</span>") << "</h3>\n";
        for (const std::string& e : run.errors) page << "<div class=\"problems\">" << html(e) << "</div>\n";
        for (const Screen& s : run.screens) {
            // The links are relative to index.html, so the folder can be moved as a whole.
            page << "<figure" << (s.problems.empty() ? "" : " class=\"bad\"") << "><a href=\"" << html(s.file)
                 << "\"><img src=\"" << html(s.file) << "\"></a><figcaption>" << html(s.caption) << "</figcaption>";
            if (!s.problems.empty()) {
                page << "<ul class=\"problems\">";
                for (const std::string& p : s.problems) page << "<li>" << html(p) << "</li>";
                page << "</ul>";
            }
            page << "</figure>\n";
        }
    }
    page << "</body></html>\n";
    std::ofstream out(root / "index.html", std::ios::binary | std::ios::trunc);
    out << page.str();
    return static_cast<bool>(out);
}

} // namespace

// Exits with 2 for wrong usage, 1 when an output can't be written and 0 otherwise, even when
// screens have problems.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: screen_gallery DIR\n";
        return 2;
    }
    const fs::path root(argv[1]);
    std::vector<Run> runs;
    std::error_code ec;
    // The error_code forms end the walk on a failure instead of throwing. A missing DIR thus
    // yields no runs, and an empty gallery is still written.
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().filename() != "result.txt") continue;
        Run run;
        if (readRun(root, it->path(), run)) runs.push_back(run);
    }
    // Directory order is unspecified, so the sort gives the outputs a stable order and puts a
    // scenario's two frames side by side.
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) {
        if (areaRank(a.area) != areaRank(b.area)) return areaRank(a.area) < areaRank(b.area);
        if (a.area != b.area) return a.area < b.area;
        if (a.name != b.name) return a.name < b.name;
        return a.frame > b.frame;   // 568 before 480
    });
    size_t screens = 0, troubled = 0;
    for (const Run& run : runs) {
        screens += run.screens.size();
        // Adds one for a screen with problems, however many it has.
        for (const Screen& s : run.screens) troubled += !s.problems.empty();
    }
    eng::FontLibrary& fonts = eng::FontLibrary::getInstance();
    fonts.loadMapFile(std::string(DEBTGAME_RESOURCES_DIR) + "/fonts.txt");
    const eng::Font* font = fonts.getSystemFont("HiraKakuProN-W6", 12);
    fs::create_directories(root, ec);
    if (!writeIndex(root, runs, screens, troubled) || !writeContactSheet(root, runs, font)) {
        std::cerr << "screen_gallery: cannot write the gallery in " << root << "\n";
        return 1;
    }
    std::cout << "gallery of " << screens << " screens (" << troubled << " with problems) from " << runs.size()
              << " runs: " << (root / "index.html").string() << ", " << (root / "contact-sheet.png").string() << "\n";
    return 0;
}
