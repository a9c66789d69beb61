// Writes the stand-in assets listed in the manifest: sprite sheets (plist + PNG texture), loose
// pictures, particle files and sounds, each in its folder under the output folder. A picture gets a
// look a player can read: buttons carry their caption, panels are clean for nine-slice stretching,
// characters are small figures with a name tag, symbols are distinct shapes, backgrounds a gradient
// with the place's name; anything else is a flat colour with a border. No picture draws its own file
// name unless a manifest line asks for that text: every picture that does is listed in
// eng::kPicturesShowingNamesFile in the output folder (one name a line), so the screen check can
// refuse it on a screen. A real art pack with the same names can replace any of these files.
//
// Manifest lines (blank lines and "#" comments ignored; names may hold ranges "{1..4}" or "{1..4:02}"):
//   sheet    <folder> <name.plist>                a sheet named again takes further frames
//   frame    <name> <width> <height> [window <x> <y> <w> <h>]...   a frame of the last sheet, in pixels
//   picture  <folder> <name> <width> <height> [window <x> <y> <w> <h>]...
//   windows are transparent areas (pixels from the top left corner), such as a panel's hole over the reels
// A sheet's texture is "<name>-sheet.png", so that it never takes the name of a loose picture.
//   particle <folder> <name.plist> <duration>     duration in seconds, -1 for an endless emitter
//   sound    <folder> <name>
//   caption  <name>  <text>                       a button's caption (makes the picture a button)
//   look     <name>  <look> [tag]                 look: plain|button|panel|figure|horse|symbol|background|
//            card|banner|scenery|scale|sign|wheel|pointer|dark|ticket|mark|cabinet|lights|machine|roulette|
//            stage|house (a card is a button with its caption along the top, a banner a strip with its text
//            right of the middle, scenery a fence, "trees" or a "goal" post by its tag, a scale numbered
//            steps from 1 at the bottom, a sign a signboard with its name along its top, a ticket a light
//            card with its text in a band along its top, a cabinet a slot machine round its windows, lights a
//            plate of lamps, a machine a slot machine with a plate, a roulette a wheel of fortune with its
//            labels, a stage a background with an upward pointer, a house a house button); the tag is a
//            figure's name tag, a background's place name ("-": none), a symbol's or mark's glyph, a plain
//            card's, banner's, ticket's or machine's text (without one none is drawn), a scale's number of steps, a
//            signboard's name, "deep" for a button in a darker colour, "dark" for a panel, "pale" for a
//            cabinet, "pale"/"low" for lights, a roulette's labels (clockwise from the top, one word each),
//            "X Y place" for a stage whose pointer's tip is at pixel (X, Y), a house button's name tag;
//            "$1"/"$2"
//            in it the first/second number of the picture's name (a look without its tag draws no
//            name). Names may hold "*" and "?"; the last
//            matching line wins. Without a look line the name decides: "*button*" buttons, "*bg.png"
//            backgrounds, "*popup*"/"*frame*"/"*fukidashi*"/"*bar*"/"*gauge*" panels, the rest plain.
//
// usage: assetgen --manifest FILE --out DIR [--font FILE] [--fallback-font FILE] [--stamp FILE]
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Font.h"
#include "Image.h"
#include "ScreenCheck.h"

namespace fs = std::filesystem;

namespace {

// A transparent area of a picture or frame, in pixels from its top left corner.
struct Window {
    int x = 0, y = 0, w = 0, h = 0;
};

struct FrameEntry {
    std::string name;
    int width = 0;
    int height = 0;
    int x = 0;
    int y = 0;
    std::vector<Window> windows;
};

struct SheetEntry {
    std::string folder;
    std::string name;
    std::vector<FrameEntry> frames;
};

struct PictureEntry {
    std::string folder;
    std::string name;
    int width = 0;
    int height = 0;
    std::vector<Window> windows;
};

struct ParticleEntry {
    std::string folder;
    std::string name;
    double duration = 0;
};

struct SoundEntry {
    std::string folder;
    std::string name;
};

struct Manifest {
    std::vector<SheetEntry> sheets;
    std::vector<PictureEntry> pictures;
    std::vector<ParticleEntry> particles;
    std::vector<SoundEntry> sounds;
};

// ---- looks ----

enum class Look { Plain, Button, Panel, Figure, Horse, Symbol, Background, Card, Banner, Scenery, Scale, Sign,
                  Wheel, Pointer, Dark, Ticket, Mark, Cabinet, Lights, Machine, Roulette, Stage, House };

struct LookRule {
    std::string pattern;
    Look look = Look::Plain;
    std::string tag;
};

struct CaptionRule {
    std::string pattern;
    std::string text;
};

std::vector<LookRule> lookRules;
std::vector<CaptionRule> captionRules;

const char* const kLookWords =
    "plain|button|panel|figure|horse|symbol|background|card|banner|scenery|scale|sign|wheel|pointer|dark|ticket|mark|"
    "cabinet|lights|machine|roulette|stage|house";

bool lookFromWord(const std::string& word, Look& look) {
    static const std::map<std::string, Look> kWords = {
        {"plain", Look::Plain},   {"button", Look::Button}, {"panel", Look::Panel},
        {"figure", Look::Figure}, {"horse", Look::Horse},   {"symbol", Look::Symbol},
        {"background", Look::Background}, {"card", Look::Card},     {"banner", Look::Banner},
        {"scenery", Look::Scenery},       {"scale", Look::Scale},   {"sign", Look::Sign},
        {"wheel", Look::Wheel},           {"pointer", Look::Pointer}, {"dark", Look::Dark},
        {"ticket", Look::Ticket},         {"mark", Look::Mark},     {"cabinet", Look::Cabinet},
        {"lights", Look::Lights},         {"machine", Look::Machine}, {"roulette", Look::Roulette},
        {"stage", Look::Stage},           {"house", Look::House}};
    auto it = kWords.find(word);
    if (it == kWords.end()) return false;
    look = it->second;
    return true;
}

// "*" matches any run of characters, "?" any one byte.
bool globMatch(const char* pattern, const char* name) {
    if (*pattern == '\0') return *name == '\0';
    if (*pattern == '*') return globMatch(pattern + 1, name) || (*name && globMatch(pattern, name + 1));
    return *name && (*pattern == '?' || *pattern == *name) && globMatch(pattern + 1, name + 1);
}

bool contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

// The look a picture gets when no "look" line names it: by its name.
Look defaultLook(const std::string& name) {
    if (contains(name, "button") || name == "close.png") return Look::Button;
    static const char* kBackgrounds[] = {"bg.png", "bg?.png", "bg_*.png", "bg?_*.png", "*_bg*.png"};
    for (const char* p : kBackgrounds)
        if (globMatch((std::string("*") + p).c_str(), name.c_str())) return Look::Background;
    static const char* kPanels[] = {"popup", "pop.", "frame", "flame", "fukidashi", "bar", "gauge", "gage", "waku",
                                    "window", "kanban"};
    for (const char* p : kPanels)
        if (contains(name, p)) return Look::Panel;
    return Look::Plain;
}

// "$1", "$2" in a tag stand for the first and second run of digits in the picture's name.
std::string fillTag(const std::string& tag, const std::string& name) {
    std::vector<std::string> numbers;
    for (size_t i = 0; i < name.size();) {
        if (std::isdigit(static_cast<unsigned char>(name[i]))) {
            size_t j = i;
            while (j < name.size() && std::isdigit(static_cast<unsigned char>(name[j]))) ++j;
            numbers.push_back(std::to_string(std::atoi(name.substr(i, j - i).c_str())));
            i = j;
        } else {
            ++i;
        }
    }
    std::string out;
    for (size_t i = 0; i < tag.size(); ++i) {
        if (tag[i] == '$' && i + 1 < tag.size() && tag[i + 1] >= '1' && tag[i + 1] <= '9') {
            const size_t n = static_cast<size_t>(tag[i + 1] - '1');
            if (n < numbers.size()) out += numbers[n];
            ++i;
        } else {
            out += tag[i];
        }
    }
    return out;
}

struct Resolved {
    Look look = Look::Plain;
    std::string tag;       // name tag, place name or glyph
    std::string caption;   // a button's caption
};

// The last matching "look" and "caption" lines win; a caption alone makes a button.
Resolved resolve(const std::string& name) {
    Resolved r;
    bool looked = false;
    for (const LookRule& rule : lookRules) {
        if (!globMatch(rule.pattern.c_str(), name.c_str())) continue;
        r.look = rule.look;
        r.tag = fillTag(rule.tag, name);
        looked = true;
    }
    bool captioned = false;
    for (const CaptionRule& rule : captionRules) {
        if (!globMatch(rule.pattern.c_str(), name.c_str())) continue;
        r.caption = fillTag(rule.text, name);
        captioned = true;
    }
    if (!looked) r.look = captioned ? Look::Button : defaultLook(name);
    if ((r.look == Look::Button || r.look == Look::Card) && !captioned) r.caption = "\u25B6";   // a neutral "go" sign
    return r;
}

int failures = 0;

void fail(const std::string& what) {
    std::fprintf(stderr, "assetgen: %s\n", what.c_str());
    ++failures;
}

// "a{1..3}b" -> a1b a2b a3b; "{1..12:02}" pads to two digits. Several ranges multiply out.
std::vector<std::string> expand(const std::string& name) {
    const size_t open = name.find('{');
    if (open == std::string::npos) return {name};
    const size_t close = name.find('}', open);
    if (close == std::string::npos) return {name};
    const std::string inner = name.substr(open + 1, close - open - 1);
    int from = 0, to = 0, width = 0;
    char pad[8] = {0};
    if (std::sscanf(inner.c_str(), "%d..%d:%7s", &from, &to, pad) == 3) width = std::atoi(pad);
    else if (std::sscanf(inner.c_str(), "%d..%d", &from, &to) != 2) return {name};
    std::vector<std::string> out;
    for (int n = from; n <= to; ++n) {
        char number[32];
        std::snprintf(number, sizeof number, "%0*d", width, n);
        for (const std::string& rest : expand(name.substr(close + 1)))
            out.push_back(name.substr(0, open) + number + rest);
    }
    return out;
}

bool safeRelative(const std::string& path) {
    if (path.empty() || path[0] == '/') return false;
    for (const auto& part : fs::path(path))
        if (part == "..") return false;
    return true;
}

// The optional "window x y w h" groups after a picture's or frame's size; false when one is malformed
// or does not lie inside the w x h picture.
bool readWindows(std::istringstream& words, int w, int h, std::vector<Window>& windows) {
    std::string word;
    while (words >> word) {
        Window hole;
        if (word != "window" || !(words >> hole.x >> hole.y >> hole.w >> hole.h) || hole.x < 0 || hole.y < 0 ||
            hole.w <= 0 || hole.h <= 0 || hole.x + hole.w > w || hole.y + hole.h > h)
            return false;
        windows.push_back(hole);
    }
    return true;
}

// "parts1.plist" -> "parts1-sheet.png".
std::string sheetTextureName(const std::string& plist) { return plist.substr(0, plist.size() - 6) + "-sheet.png"; }

bool readManifest(const std::string& path, Manifest& m) {
    std::ifstream in(path);
    if (!in) {
        fail("cannot read the manifest " + path);
        return false;
    }
    std::string line;
    int number = 0;
    std::set<std::string> written;
    size_t currentSheet = 0;   // the sheet that takes the next frames (an index into m.sheets)
    auto claim = [&](const std::string& folder, const std::string& name) {
        const std::string key = folder + "/" + name;
        if (!safeRelative(folder) || !safeRelative(name)) {
            fail("line " + std::to_string(number) + ": unsafe path " + key);
            return false;
        }
        if (!written.insert(key).second) {
            fail("line " + std::to_string(number) + ": " + key + " is listed twice");
            return false;
        }
        return true;
    };
    while (std::getline(in, line)) {
        ++number;
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string kind;
        if (!(words >> kind)) continue;
        std::string a, b;
        if (kind == "sheet") {
            if (!(words >> a >> b) || b.size() < 7 || b.substr(b.size() - 6) != ".plist") {
                fail("line " + std::to_string(number) + ": sheet <folder> <name.plist>");
                continue;
            }
            for (const std::string& name : expand(b)) {
                auto known = std::find_if(m.sheets.begin(), m.sheets.end(), [&](const SheetEntry& sheet) {
                    return sheet.folder == a && sheet.name == name;
                });
                if (known != m.sheets.end()) {   // named again: its further frames follow
                    currentSheet = static_cast<size_t>(known - m.sheets.begin());
                    continue;
                }
                if (!claim(a, name) || !claim(a, sheetTextureName(name))) continue;
                m.sheets.push_back({a, name, {}});
                currentSheet = m.sheets.size() - 1;
            }
        } else if (kind == "frame") {
            int w = 0, h = 0;
            if (!(words >> a >> w >> h) || w <= 0 || h <= 0 || w > 2048 || h > 2048) {
                fail("line " + std::to_string(number) + ": frame <name> <width> <height>");
                continue;
            }
            if (m.sheets.empty()) {
                fail("line " + std::to_string(number) + ": frame before any sheet");
                continue;
            }
            std::vector<Window> windows;
            if (!readWindows(words, w, h, windows)) {
                fail("line " + std::to_string(number) + ": window <x> <y> <w> <h> inside the frame");
                continue;
            }
            for (const std::string& name : expand(a)) {
                if (!claim("frames", name)) continue;
                m.sheets[currentSheet].frames.push_back({name, w, h, 0, 0, windows});
            }
        } else if (kind == "picture") {
            int w = 0, h = 0;
            if (!(words >> a >> b >> w >> h) || w <= 0 || h <= 0 || w > 4096 || h > 4096) {
                fail("line " + std::to_string(number) + ": picture <folder> <name> <width> <height>");
                continue;
            }
            std::vector<Window> windows;
            if (!readWindows(words, w, h, windows)) {
                fail("line " + std::to_string(number) + ": window <x> <y> <w> <h> inside the picture");
                continue;
            }
            for (const std::string& name : expand(b))
                if (claim(a, name)) m.pictures.push_back({a, name, w, h, windows});
        } else if (kind == "particle") {
            double d = 0;
            if (!(words >> a >> b >> d)) {
                fail("line " + std::to_string(number) + ": particle <folder> <name.plist> <duration>");
                continue;
            }
            for (const std::string& name : expand(b))
                if (claim(a, name)) m.particles.push_back({a, name, d});
        } else if (kind == "sound") {
            if (!(words >> a >> b)) {
                fail("line " + std::to_string(number) + ": sound <folder> <name>");
                continue;
            }
            for (const std::string& name : expand(b))
                if (claim(a, name)) m.sounds.push_back({a, name});
        } else if (kind == "caption" || kind == "look") {
            std::string rest;
            Look look = Look::Plain;
            if (!(words >> a) || (kind == "look" && (!(words >> b) || !lookFromWord(b, look)))) {
                fail("line " + std::to_string(number) + (kind == "look" ? ": look <name> <" + std::string(kLookWords) + "> [tag]"
                                                                        : ": caption <name> <text>"));
                continue;
            }
            std::getline(words >> std::ws, rest);
            while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.back()))) rest.pop_back();
            if (kind == "caption" && rest.empty()) {
                fail("line " + std::to_string(number) + ": caption <name> <text>");
                continue;
            }
            for (const std::string& name : expand(a)) {
                if (kind == "caption") captionRules.push_back({name, rest});
                else lookRules.push_back({name, look, rest});
            }
        } else {
            fail("line " + std::to_string(number) + ": unknown kind \"" + kind + "\"");
        }
    }
    return true;
}

bool writeText(const fs::path& path, const std::string& text) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    const fs::path tmp = path.string() + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out) {
            fail("cannot write " + path.string());
            return false;
        }
    }
    fs::rename(tmp, path, ec);
    if (ec) {
        fail("cannot write " + path.string());
        return false;
    }
    return true;
}

std::string xmlEscape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += c;
        }
    }
    return out;
}

// ---- painting ----

struct Rgba {
    int r = 0, g = 0, b = 0, a = 255;
};

// FNV-1a: the same colours on every compiler.
uint32_t stableHash(const std::string& s) {
    uint32_t h = 2166136261u;
    for (unsigned char c : s) h = (h ^ c) * 16777619u;
    return h;
}

// A colour on the hue wheel: hue 0..359, saturation and value 0..1.
Rgba hsv(int hue, double s, double v) {
    const double h = (hue % 360) / 60.0;
    const double c = v * s, x = c * (1 - std::fabs(std::fmod(h, 2.0) - 1)), m = v - c;
    double r = 0, g = 0, b = 0;
    if (h < 1) r = c, g = x;
    else if (h < 2) r = x, g = c;
    else if (h < 3) g = c, b = x;
    else if (h < 4) g = x, b = c;
    else if (h < 5) r = x, b = c;
    else r = c, b = x;
    return {static_cast<int>((r + m) * 255), static_cast<int>((g + m) * 255), static_cast<int>((b + m) * 255), 255};
}

Rgba shade(Rgba c, double f) {
    auto ch = [f](int v) { return std::clamp(static_cast<int>(v * f), 0, 255); };
    return {ch(c.r), ch(c.g), ch(c.b), c.a};
}

Rgba mixColour(Rgba a, Rgba b, double t) {
    auto ch = [t](int x, int y) { return static_cast<int>(x + (y - x) * t); };
    return {ch(a.r, b.r), ch(a.g, b.g), ch(a.b, b.b), ch(a.a, b.a)};
}

// Draws into one picture or frame: (x0, y0) its top left corner in the texture, w x h its size;
// nothing is drawn outside it.
struct Canvas {
    eng::Image& image;
    int x0, y0, w, h;

    // Source-over blend of a colour at coverage 0..1.
    void blend(int x, int y, Rgba c, double cover) {
        if (x < 0 || y < 0 || x >= w || y >= h || cover <= 0) return;
        const double a = std::min(1.0, cover) * c.a / 255.0;
        const uint32_t under = image.getPixel(x0 + x, y0 + y);
        const double ua = (under & 0xFF) / 255.0;
        const double oa = a + ua * (1 - a);
        if (oa <= 0) return;
        auto ch = [&](int src, uint32_t dst) {
            return static_cast<uint8_t>(std::lround((src * a + dst * ua * (1 - a)) / oa));
        };
        image.setPixel(x0 + x, y0 + y, ch(c.r, under >> 24), ch(c.g, (under >> 16) & 0xFF), ch(c.b, (under >> 8) & 0xFF),
                       static_cast<uint8_t>(std::lround(oa * 255)));
    }

    // Any shape given by a signed distance (negative inside), with a one-pixel soft edge.
    template <typename Distance>
    void fillShape(int left, int top, int right, int bottom, Rgba c, Distance distance) {
        left = std::max(left, 0), top = std::max(top, 0), right = std::min(right, w), bottom = std::min(bottom, h);
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) blend(x, y, c, 0.5 - distance(x + 0.5, y + 0.5));
    }

    void roundRect(double x, double y, double rw, double rh, double radius, Rgba c) {
        radius = std::max(0.0, std::min({radius, rw / 2, rh / 2}));
        const double cx = x + rw / 2, cy = y + rh / 2, hx = rw / 2 - radius, hy = rh / 2 - radius;
        fillShape(static_cast<int>(x) - 1, static_cast<int>(y) - 1, static_cast<int>(x + rw) + 2,
                  static_cast<int>(y + rh) + 2, c, [&](double px, double py) {
                      const double dx = std::max(std::fabs(px - cx) - hx, 0.0), dy = std::max(std::fabs(py - cy) - hy, 0.0);
                      const double outside = std::hypot(dx, dy);
                      const double inside = std::min(std::max(std::fabs(px - cx) - hx, std::fabs(py - cy) - hy), 0.0);
                      return outside + inside - radius;
                  });
    }

    void ellipse(double cx, double cy, double rx, double ry, Rgba c) {
        fillShape(static_cast<int>(cx - rx) - 1, static_cast<int>(cy - ry) - 1, static_cast<int>(cx + rx) + 2,
                  static_cast<int>(cy + ry) + 2, c, [&](double px, double py) {
                      const double nx = (px - cx) / rx, ny = (py - cy) / ry;
                      return (std::sqrt(nx * nx + ny * ny) - 1) * std::min(rx, ry);
                  });
    }

    // A polygon (even-odd rule), points in pixels; edges antialiased by the distance to the nearest edge.
    void polygon(const std::vector<std::pair<double, double>>& pts, Rgba c) {
        double l = 1e9, t = 1e9, r = -1e9, b = -1e9;
        for (auto& p : pts) l = std::min(l, p.first), r = std::max(r, p.first), t = std::min(t, p.second), b = std::max(b, p.second);
        fillShape(static_cast<int>(l) - 1, static_cast<int>(t) - 1, static_cast<int>(r) + 2, static_cast<int>(b) + 2, c,
                  [&](double px, double py) {
                      bool in = false;
                      double nearest = 1e9;
                      for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
                          const auto& a = pts[i];
                          const auto& e = pts[j];
                          if ((a.second > py) != (e.second > py) &&
                              px < (e.first - a.first) * (py - a.second) / (e.second - a.second) + a.first)
                              in = !in;
                          const double vx = e.first - a.first, vy = e.second - a.second;
                          const double len = vx * vx + vy * vy;
                          const double k = len > 0 ? std::clamp(((px - a.first) * vx + (py - a.second) * vy) / len, 0.0, 1.0) : 0;
                          nearest = std::min(nearest, std::hypot(px - a.first - k * vx, py - a.second - k * vy));
                      }
                      return in ? -nearest : nearest;
                  });
    }
};

const eng::Font* labelFont = nullptr;

// The picture being painted, and the pictures whose drawn text shows their own file name.
std::string paintedName;
std::set<std::string> namesShown;

std::string stem(const std::string& name);

// Whether a text drawn on a picture shows the picture's file name (or its name without the extension).
bool showsFileName(const std::string& text, const std::string& name) {
    const std::string bare = stem(name);
    if (text.find(name) != std::string::npos || text == bare) return true;
    return bare.size() >= 4 && text.find(bare) != std::string::npos;
}

float textWidth(const std::vector<char32_t>& cps) {
    float width = 0;
    for (char32_t c : cps) width += labelFont->fontFor(c)->getAdvance(c);
    return width;
}

// Writes text centred on (cx, cy), as large as fits in maxW x maxH but at most maxScale times the font size.
void drawText(Canvas& canvas, const std::string& text, double cx, double cy, double maxW, double maxH, Rgba colour,
              double maxScale = 4) {
    if (!labelFont || text.empty()) return;
    if (showsFileName(text, paintedName)) namesShown.insert(paintedName);
    const std::vector<char32_t> cps = eng::decodeUtf8(text);
    const float width = textWidth(cps);
    if (width <= 0) return;
    const double scale = std::min({maxW / width, maxH / labelFont->getLineHeight(), maxScale});
    if (scale < 0.2) return;
    double pen = cx - width * scale / 2;
    const double baseline = cy + (labelFont->getAscender() + labelFont->getDescender()) * scale / 2;
    for (char32_t c : cps) {
        const eng::Font* font = labelFont->fontFor(c);
        eng::GlyphBitmap glyph;
        if (font->renderGlyph(c, static_cast<float>(scale), glyph)) {
            const int gx = static_cast<int>(pen) + glyph.left, gy = static_cast<int>(baseline) - glyph.top;
            for (int yy = 0; yy < glyph.height; ++yy)
                for (int xx = 0; xx < glyph.width; ++xx)
                    canvas.blend(gx + xx, gy + yy, colour, glyph.coverage[static_cast<size_t>(yy) * glyph.width + xx] / 255.0);
        }
        pen += font->getAdvance(c) * scale;
    }
}

// The stem of a file name: "pre_button_ok.png" -> "pre_button_ok".
std::string stem(const std::string& name) {
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// The last run of digits in a name as a number ("scratch2_mark4" -> 4), -1 when it has none.
int lastNumber(const std::string& name) {
    size_t end = name.size();
    while (end > 0 && !std::isdigit(static_cast<unsigned char>(name[end - 1]))) --end;
    if (end == 0) return -1;
    size_t begin = end;
    while (begin > 0 && std::isdigit(static_cast<unsigned char>(name[begin - 1]))) --begin;
    return std::atoi(name.substr(begin, end - begin).c_str());
}

// A flat colour, a darker border and the tag's text in black (none without a tag).
void paintPlain(Canvas& c, const std::string& name, const std::string& text) {
    const uint32_t hv = stableHash(name);
    const Rgba fill{static_cast<int>(120 + (hv & 0x7F)), static_cast<int>(120 + ((hv >> 8) & 0x7F)),
                    static_cast<int>(120 + ((hv >> 16) & 0x7F)), 255};
    c.image.fillRect(c.x0, c.y0, c.w, c.h, static_cast<uint8_t>(fill.r / 2), static_cast<uint8_t>(fill.g / 2),
                     static_cast<uint8_t>(fill.b / 2), 255);
    if (c.w > 2 && c.h > 2)
        c.image.fillRect(c.x0 + 1, c.y0 + 1, c.w - 2, c.h - 2, static_cast<uint8_t>(fill.r), static_cast<uint8_t>(fill.g),
                         static_cast<uint8_t>(fill.b), 255);
    drawText(c, text, c.w / 2.0, c.h / 2.0, c.w - 4, c.h - 2, {0, 0, 0, 255}, 1);
}

// A button; a card carries its caption along the top, so that a mark laid over its middle (a lock)
// leaves the caption readable; deep: a darker colour of the caption's hue, on which the white caption
// reads whatever the hue.
void paintButton(Canvas& c, const std::string& caption, bool card = false, bool deep = false) {
    const Rgba base = hsv(static_cast<int>(stableHash(caption) % 360), deep ? 0.65 : 0.55, deep ? 0.55 : 0.80);
    const double radius = std::min(c.h / 3.0, c.w / 4.0);
    c.roundRect(1, 1, c.w - 2, c.h - 2, radius, shade(base, 0.45));
    c.roundRect(4, 4, c.w - 8, c.h - 8, radius - 3, base);
    c.roundRect(6, 6, c.w - 12, (c.h - 12) / 2.0, radius - 5, mixColour(base, {255, 255, 255, 255}, 0.35));
    const double cy = card ? c.h * 0.17 : c.h / 2.0, maxH = card ? c.h * 0.26 : c.h * 0.6;
    drawText(c, caption, c.w / 2.0 + 1, cy + 1, c.w - 16, maxH, {0, 0, 0, 160});
    drawText(c, caption, c.w / 2.0, cy, c.w - 16, maxH, {255, 255, 255, 255});
}

// A strip of colour with its text right of the middle: the left third stays free for a figure that
// slides in over it.
void paintBanner(Canvas& c, const std::string& name, const std::string& text) {
    const Rgba base = hsv(static_cast<int>(stableHash(name) % 360), 0.6, 0.85);
    c.roundRect(0, 0, c.w, c.h, 0, shade(base, 0.5));
    c.roundRect(0, 4, c.w, c.h - 8, 0, base);
    const std::string& shown = text;
    drawText(c, shown, c.w * 0.68 + 2, c.h / 2.0 + 2, c.w * 0.56, c.h * 0.4, {0, 0, 0, 160});
    drawText(c, shown, c.w * 0.68, c.h / 2.0, c.w * 0.56, c.h * 0.4, {255, 255, 255, 255});
}

// Course scenery on clear ground, without text: "trees" a row of round trees, "goal" a chequered
// post, anything else a white fence (rails along the longer side, posts across it).
void paintScenery(Canvas& c, const std::string& motif) {
    if (motif == "trees") {
        const double r = std::min(c.h * 0.32, c.w / 2.0);
        const int n = std::max(1, static_cast<int>(std::lround(c.w / (r * 2.2))));
        const double step = c.w / static_cast<double>(n);
        for (int i = 0; i < n; ++i) {
            const double cx = step * (i + 0.5);
            c.roundRect(cx - r * 0.15, c.h - r * 1.1, r * 0.3, r * 1.1, 2, {110, 70, 35, 255});
            c.ellipse(cx, c.h - r * 1.6, r, r * 0.95, hsv(100 + (i % 3) * 15, 0.6, 0.55 + (i % 2) * 0.1));
        }
        return;
    }
    if (motif == "goal") {
        const double cell = std::max(4.0, c.w / 2.0);
        for (int row = 0; row * cell < c.h; ++row)
            for (int col = 0; col * cell < c.w; ++col)
                c.roundRect(col * cell, row * cell, cell, cell, 0, (row + col) % 2 ? Rgba{20, 20, 20, 255} : Rgba{255, 255, 255, 255});
        return;
    }
    const bool across = c.w >= c.h;
    const double length = across ? c.w : c.h, thick = across ? c.h : c.w;
    const double post = std::max(2.0, thick * 0.14), gap = std::max(thick * 1.6, 8.0);
    auto bar = [&](double along, double side, double alongSize, double sideSize, Rgba colour) {
        if (across) c.roundRect(along, side, alongSize, sideSize, 1, colour);
        else c.roundRect(side, along, sideSize, alongSize, 1, colour);
    };
    for (double at = gap / 2; at < length; at += gap) bar(at - post / 2, 0, post, thick, {235, 235, 235, 255});
    for (double rail : {0.18, 0.55}) {
        bar(0, thick * rail + thick * 0.16, length, thick * 0.06, {120, 120, 120, 200});
        bar(0, thick * rail, length, thick * 0.16, {250, 250, 250, 255});
    }
}

// A signboard: a button's body with its tag in a band along the top, so that a mark laid on its middle
// (a lock) leaves the name readable.
void paintSign(Canvas& c, const std::string& seed, const std::string& text) {
    const Rgba base = hsv(static_cast<int>(stableHash(seed) % 360), 0.55, 0.80);
    const double radius = std::min(c.h / 4.0, c.w / 4.0);
    c.roundRect(1, 1, c.w - 2, c.h - 2, radius, shade(base, 0.45));
    c.roundRect(4, 4, c.w - 8, c.h - 8, radius - 3, base);
    drawText(c, text, c.w / 2.0 + 1, c.h * 0.14 + 1, c.w - 16, c.h * 0.2, {0, 0, 0, 160});
    drawText(c, text, c.w / 2.0, c.h * 0.14, c.w - 16, c.h * 0.2, {255, 255, 255, 255});
}

// No text, so a nine-slice stretch keeps it clean. Tag "dark": a dark inside with a light rim, for
// light texts (a counter in yellow).
void paintPanel(Canvas& c, const std::string& name, const std::string& tag) {
    const int hue = static_cast<int>(stableHash(name) % 360);
    const bool dark = tag == "dark";
    const Rgba base = dark ? hsv(hue, 0.55, 0.2) : hsv(hue, 0.18, 0.97);
    const double radius = std::min({16.0, c.w / 4.0, c.h / 4.0});
    const double border = std::max(1.0, std::min({4.0, c.w / 8.0, c.h / 8.0}));
    c.roundRect(0, 0, c.w, c.h, radius, hsv(hue, 0.5, dark ? 0.8 : 0.6));
    c.roundRect(border, border, c.w - 2 * border, c.h - 2 * border, radius - border, base);
}

// ---- the slot machine's own looks ----

// A machine's cabinet behind its transparent windows: a dark body (tag "pale": the upper 62 % pale,
// for dark texts there), a gold rim round each window and a red marker on each side of the window's
// middle row, the payline.
void paintCabinet(Canvas& c, const std::string& name, const std::string& tag, const std::vector<Window>& windows) {
    const int hue = static_cast<int>(stableHash(name) % 360);
    const double paleTo = tag == "pale" ? c.h * 0.62 : 0;
    for (int y = 0; y < c.h; ++y) {
        const double t = c.h > 1 ? static_cast<double>(y) / (c.h - 1) : 0;
        const Rgba row = y < paleTo ? mixColour(hsv(hue, 0.15, 0.97), hsv(hue, 0.25, 0.88), t)
                                    : mixColour(hsv(hue, 0.55, 0.36), hsv(hue + 20, 0.6, 0.16), t);
        c.image.fillRect(c.x0, c.y0 + y, c.w, 1, static_cast<uint8_t>(row.r), static_cast<uint8_t>(row.g),
                         static_cast<uint8_t>(row.b), 255);
    }
    const Rgba gold{235, 190, 60, 255}, red{230, 40, 40, 255};
    for (const Window& w : windows) {
        c.roundRect(w.x - 6, w.y - 6, w.w + 12, w.h + 12, 8, gold);   // the window itself is cleared later
        const double mid = w.y + w.h / 2.0, s = std::clamp(w.h / 8.0, 8.0, 20.0);
        c.polygon({{w.x - 8 - s, mid - s / 2}, {w.x - 8.0, mid}, {w.x - 8 - s, mid + s / 2}}, red);
        c.polygon({{w.x + w.w + 8 + s, mid - s / 2}, {w.x + w.w + 8.0, mid}, {w.x + w.w + 8 + s, mid + s / 2}}, red);
    }
}

// A plate of lamps: a ring of round bulbs along its edges (in the band its windows leave), every
// other one lit; the picture's last number picks which, so that two pictures shown in turn blink.
// Tag words: "pale", a pale plate for dark texts on it; "low", no bulbs along the top edge (where
// texts stand over the plate).
void paintLights(Canvas& c, const std::string& name, const std::string& tag, const std::vector<Window>& windows) {
    const int hue = static_cast<int>(stableHash(name) % 360);
    const bool pale = contains(tag, "pale"), low = contains(tag, "low");
    double band = std::min(c.w, c.h) / 3.0;
    for (const Window& w : windows) {
        for (int margin : {w.x, w.y, c.w - w.x - w.w, c.h - w.y - w.h})
            if (margin > 0) band = std::min(band, static_cast<double>(margin));
    }
    c.roundRect(0, 0, c.w, c.h, std::min({12.0, c.w / 4.0, c.h / 4.0}), pale ? hsv(hue, 0.15, 0.96) : hsv(hue, 0.6, 0.28));
    const double r = std::clamp(band / 2 - 1, 2.0, 9.0), inset = band / 2, step = r * 3.2;
    const Rgba lit{255, 215, 60, 255}, unlit = pale ? Rgba{200, 170, 120, 255} : Rgba{110, 80, 35, 255};
    const int phase = std::max(0, lastNumber(stem(name))) % 2;
    const double left = inset, right = c.w - inset, top = inset, bottom = c.h - inset;
    const double edges[4] = {right - left, bottom - top, right - left, bottom - top};
    int k = 0;
    for (int e = 0; e < 4; ++e) {
        const int n = std::max(1, static_cast<int>(edges[e] / step));
        for (int i = 0; i < n; ++i, ++k) {
            const double t = edges[e] * i / n;
            const double x = e == 0 ? left + t : e == 1 ? right : e == 2 ? right - t : left;
            const double y = e == 0 ? top : e == 1 ? top + t : e == 2 ? bottom : bottom - t;
            if (!(low && e == 0)) c.ellipse(x, y, r, r, (k + phase) % 2 ? lit : unlit);
        }
    }
}

// A slot machine seen from the front, for a choice of machines: a cabinet of its own colour, a plate
// at the top with the tag (what one spin costs), a dark window with three reels and a coin tray.
void paintMachine(Canvas& c, const std::string& name, const std::string& tag) {
    const Rgba body = hsv(static_cast<int>(stableHash(name) % 360), 0.55, 0.72);
    const double radius = std::min(c.w, c.h) / 8.0;
    c.roundRect(1, 1, c.w - 2, c.h - 2, radius, shade(body, 0.45));
    c.roundRect(4, 4, c.w - 8, c.h - 8, radius - 3, body);
    const double plateH = c.h * 0.26;
    c.roundRect(10, 10, c.w - 20, plateH, 8, {255, 250, 235, 255});
    drawText(c, tag, c.w / 2.0, 10 + plateH / 2, c.w - 28, plateH * 0.75, {30, 30, 30, 255});
    const double wy = c.h * 0.42, wh = c.h * 0.26, wx = 16, ww = c.w - 32;
    c.roundRect(wx, wy, ww, wh, 6, {40, 40, 50, 255});
    for (int i = 0; i < 3; ++i)
        c.roundRect(wx + 6 + i * (ww - 12) / 3.0 + 2, wy + 6, (ww - 12) / 3.0 - 4, wh - 12, 4, {250, 250, 245, 255});
    c.roundRect(20, c.h * 0.78, c.w - 40, c.h * 0.1, 6, shade(body, 0.6));
}

// A small white label with dark text along the bottom edge, th pixels high (by default a sixth of the
// picture, 16 to 32).
void paintTag(Canvas& c, const std::string& tag, double th = 0) {
    if (tag.empty()) return;
    if (th <= 0) th = std::clamp(c.h / 6.0, 16.0, 32.0);
    const double tw = std::min(c.w - 4.0, std::max(th * 2.5, c.w * 0.8));
    c.roundRect((c.w - tw) / 2, c.h - th - 2, tw, th, th / 3, {255, 255, 255, 255});
    drawText(c, tag, c.w / 2.0, c.h - th / 2 - 2, tw - 6, th * 0.85, {20, 20, 20, 255});
}

// A person: the seed (its tag, else its picture's name) picks the colours and the shape (hair, build),
// so each character looks its own; the tag is its name tag (none without one).
void paintFigure(Canvas& c, const std::string& seed, const std::string& tag) {
    const uint32_t hv = stableHash(seed);
    const Rgba clothes = hsv(static_cast<int>(hv % 360), 0.6, 0.85);
    const Rgba hair = hsv(static_cast<int>((hv >> 9) % 360), 0.5, 0.25 + ((hv >> 18) % 3) * 0.15);
    const Rgba skin{250, 215, 180, 255};
    const int style = static_cast<int>((hv >> 4) % 4);
    const double tagH = std::clamp(c.h / 6.0, 16.0, 32.0) + 4;
    const double room = c.h - tagH;
    const double headR = std::min(c.w * 0.22, room * 0.17);
    const double cx = c.w / 2.0, headY = headR + 4;
    const double build = 0.45 + ((hv >> 12) % 4) * 0.08;   // shoulder width over the picture's width
    // body
    const double top = headY + headR * 0.9, bottom = room - 2;
    c.polygon({{cx - c.w * build / 2, bottom}, {cx + c.w * build / 2, bottom}, {cx + c.w * build / 2.6, top},
               {cx - c.w * build / 2.6, top}},
              clothes);
    c.roundRect(cx - c.w * build / 2.6, top - 2, c.w * build / 1.3, headR * 0.8, headR * 0.4, clothes);
    if (style == 1) c.polygon({{cx - headR * 1.1, headY}, {cx + headR * 1.1, headY}, {cx + headR * 1.3, headY + headR * 2.2}, {cx - headR * 1.3, headY + headR * 2.2}}, hair);   // long hair
    c.ellipse(cx, headY, headR, headR, skin);
    switch (style) {
        case 0: c.ellipse(cx, headY - headR * 0.45, headR * 1.02, headR * 0.6, hair); break;   // short
        case 1: c.ellipse(cx, headY - headR * 0.5, headR * 1.05, headR * 0.6, hair); break;
        case 2: c.roundRect(cx - headR * 1.3, headY - headR * 0.75, headR * 2.6, headR * 0.3, 2, hair);   // hat
                c.roundRect(cx - headR * 0.8, headY - headR * 1.4, headR * 1.6, headR * 0.8, 4, hair); break;
        default: c.ellipse(cx - headR * 0.9, headY - headR * 0.2, headR * 0.3, headR * 0.45, hair);   // bald, side hair
                 c.ellipse(cx + headR * 0.9, headY - headR * 0.2, headR * 0.3, headR * 0.45, hair); break;
    }
    c.ellipse(cx - headR * 0.35, headY + headR * 0.1, headR * 0.11, headR * 0.14, {30, 30, 30, 255});
    c.ellipse(cx + headR * 0.35, headY + headR * 0.1, headR * 0.11, headR * 0.14, {30, 30, 30, 255});
    c.roundRect(cx - headR * 0.3, headY + headR * 0.5, headR * 0.6, headR * 0.12, 1, {160, 60, 60, 255});
    paintTag(c, tag);
}

void paintHorse(Canvas& c, const std::string& seed, const std::string& tag) {
    const uint32_t hv = stableHash(seed);
    const Rgba coat = hsv(20 + static_cast<int>(hv % 30), 0.5 + ((hv >> 5) % 4) * 0.1, 0.35 + ((hv >> 8) % 4) * 0.15);
    const Rgba silks = hsv(static_cast<int>((hv >> 11) % 360), 0.8, 0.95);
    const double tagH = std::clamp(c.h / 6.0, 16.0, 32.0) + 4, room = c.h - tagH;
    const double bodyY = room * 0.5, bodyRx = c.w * 0.28, bodyRy = room * 0.18;
    const double cx = c.w * 0.45;
    for (int leg = 0; leg < 4; ++leg) {
        const double lx = cx - bodyRx * 0.8 + leg * bodyRx * 0.52;
        c.roundRect(lx, bodyY, c.w * 0.045, room * 0.42, 2, shade(coat, 0.8));
    }
    c.ellipse(cx, bodyY, bodyRx, bodyRy, coat);
    c.polygon({{cx + bodyRx * 0.6, bodyY - bodyRy * 0.5}, {cx + bodyRx * 1.2, bodyY - room * 0.35},
               {cx + bodyRx * 1.45, bodyY - room * 0.3}, {cx + bodyRx * 0.95, bodyY + bodyRy * 0.3}},
              coat);
    c.ellipse(cx + bodyRx * 1.45, bodyY - room * 0.3, c.w * 0.09, room * 0.07, coat);
    c.polygon({{cx - bodyRx, bodyY - bodyRy * 0.4}, {cx - bodyRx * 1.5, bodyY + bodyRy * 1.5}, {cx - bodyRx * 1.2, bodyY + bodyRy * 1.5}},
              shade(coat, 0.5));   // tail
    c.roundRect(cx - bodyRx * 0.3, bodyY - bodyRy * 1.9, bodyRx * 0.6, bodyRy * 1.3, 4, silks);   // rider
    c.ellipse(cx, bodyY - bodyRy * 2.2, bodyRy * 0.45, bodyRy * 0.45, silks);
    paintTag(c, tag);
}

// Ten colours a player tells apart, and nine shapes; the number in the name picks both.
const Rgba kPalette[] = {{230, 40, 40, 255},  {40, 120, 230, 255}, {40, 180, 60, 255},  {245, 190, 20, 255},
                         {160, 60, 200, 255}, {250, 120, 20, 255}, {20, 190, 190, 255}, {230, 80, 160, 255},
                         {120, 80, 40, 255},  {90, 90, 90, 255}};

// onLabel: the glyph dark on a white label across the middle (a mark), readable on every colour.
void paintSymbol(Canvas& c, const std::string& name, const std::string& tag, bool onLabel = false) {
    const int n = lastNumber(stem(name));
    const int index = n >= 0 ? n : static_cast<int>(stableHash(name) % 9);
    const Rgba colour = kPalette[index % 10];
    const double cx = c.w / 2.0, cy = c.h / 2.0, r = std::min(c.w, c.h) * 0.42;
    std::vector<std::pair<double, double>> pts;
    auto regular = [&](int corners, double inner, double turn) {
        for (int i = 0; i < corners * (inner > 0 ? 2 : 1); ++i) {
            const double rr = (inner > 0 && i % 2) ? r * inner : r;
            const double a = turn + i * 3.14159265358979 / (inner > 0 ? corners : corners / 2.0);
            pts.push_back({cx + rr * std::sin(a), cy - rr * std::cos(a)});
        }
        c.polygon(pts, colour);
    };
    c.roundRect(0, 0, c.w, c.h, std::min(c.w, c.h) / 6.0, {255, 255, 250, 255});
    switch (index % 9) {
        case 0: c.ellipse(cx, cy, r, r, colour); break;
        case 1: regular(3, 0, 0); break;
        case 2: c.roundRect(cx - r * 0.8, cy - r * 0.8, r * 1.6, r * 1.6, r * 0.1, colour); break;
        case 3: regular(4, 0, 0); break;
        case 4: regular(5, 0.45, 0); break;
        case 5: c.ellipse(cx - r * 0.45, cy - r * 0.25, r * 0.5, r * 0.5, colour);
                c.ellipse(cx + r * 0.45, cy - r * 0.25, r * 0.5, r * 0.5, colour);
                c.polygon({{cx - r * 0.92, cy - r * 0.1}, {cx + r * 0.92, cy - r * 0.1}, {cx, cy + r * 0.9}}, colour); break;
        case 6: c.roundRect(cx - r, cy - r * 0.3, r * 2, r * 0.6, 2, colour);
                c.roundRect(cx - r * 0.3, cy - r, r * 0.6, r * 2, 2, colour); break;
        case 7: regular(6, 0, 0); break;
        default: c.ellipse(cx, cy, r, r, colour); c.ellipse(cx, cy, r * 0.55, r * 0.55, {255, 255, 250, 255}); break;
    }
    const std::string glyph = tag.empty() ? (n >= 0 ? std::to_string(n) : "") : tag;
    if (onLabel) {
        c.roundRect(cx - r * 0.95, cy - r * 0.4, r * 1.9, r * 0.8, r * 0.2, {40, 40, 40, 255});
        c.roundRect(cx - r * 0.95 + 2, cy - r * 0.4 + 2, r * 1.9 - 4, r * 0.8 - 4, r * 0.2 - 2, {255, 255, 255, 255});
        drawText(c, glyph, cx, cy, r * 1.7, r * 0.6, {20, 20, 20, 255});
        return;
    }
    drawText(c, glyph, cx + 1, cy + 1, r * 1.2, r * 0.9, {0, 0, 0, 200});
    drawText(c, glyph, cx, cy, r * 1.2, r * 0.9, {255, 255, 255, 255});
}

// A number wheel: ten sectors in two light colours (dark digits read on both), slot 0 at the top and
// the others clockwise, a dark rim and hub; clear outside the disc.
void paintWheel(Canvas& c, const std::string& name) {
    const int hue = static_cast<int>(stableHash(name) % 360);
    const Rgba rim = hsv(hue, 0.6, 0.35);
    const Rgba sector[2] = {hsv(hue, 0.12, 1.0), hsv(hue + 40, 0.35, 0.95)};
    const double cx = c.w / 2.0, cy = c.h / 2.0, r = std::min(c.w, c.h) / 2.0 - 1, inner = r * 0.94;
    const double pi = 3.14159265358979;
    c.ellipse(cx, cy, r, r, rim);
    for (int i = 0; i < 10; ++i) {
        std::vector<std::pair<double, double>> pts{{cx, cy}};
        for (int k = 0; k <= 12; ++k) {
            const double a = (90.0 - 36.0 * i - 18.0 + 3.0 * k) * pi / 180;   // counter-clockwise from the right
            pts.push_back({cx + inner * std::cos(a), cy - inner * std::sin(a)});
        }
        c.polygon(pts, sector[i % 2]);
    }
    c.ellipse(cx, cy, r * 0.12, r * 0.12, rim);
}

// A pointer: a red triangle pointing down, its tip at the bottom edge; clear around it.
void paintPointer(Canvas& c) {
    c.polygon({{1, 1}, {c.w - 1.0, 1}, {c.w / 2.0, c.h - 1.0}}, {60, 20, 20, 255});
    c.polygon({{4, 3}, {c.w - 4.0, 3}, {c.w / 2.0, c.h - 5.0}}, {220, 30, 30, 255});
}

// A panel in a deep colour with a light border, for white text (no text of its own).
void paintDark(Canvas& c, const std::string& name) {
    const int hue = static_cast<int>(stableHash(name) % 360);
    const double radius = std::min({16.0, c.w / 4.0, c.h / 4.0});
    const double border = std::max(1.0, std::min({4.0, c.w / 8.0, c.h / 8.0}));
    c.roundRect(0, 0, c.w, c.h, radius, hsv(hue, 0.25, 0.85));
    c.roundRect(border, border, c.w - 2 * border, c.h - 2 * border, radius - border, hsv(hue, 0.55, 0.32));
}

// A ticket: a light face with a border and, in a band along its top, its text in white (the tag; none
// without one); the rest clean for what lies on it.
void paintTicket(Canvas& c, const std::string& name, const std::string& text) {
    const int hue = static_cast<int>(stableHash(name) % 360);
    const double radius = std::min({16.0, c.w / 8.0, c.h / 8.0});
    const double band = c.h * 0.28;
    c.roundRect(0, 0, c.w, c.h, radius, hsv(hue, 0.6, 0.45));
    c.roundRect(4, 4, c.w - 8, c.h - 8, radius - 4, hsv(hue + 30, 0.15, 0.98));
    c.roundRect(4, 4, c.w - 8, band - 4, radius - 4, hsv(hue, 0.6, 0.45));
    drawText(c, text, c.w / 2.0, band / 2 + 2, c.w - 24, band * 0.7, {255, 255, 255, 255});
}

// A calm vertical gradient per place, the place's name small in the bottom left corner (none without one).
void paintBackground(Canvas& c, const std::string& name, const std::string& place) {
    const uint32_t hv = stableHash(place.empty() ? name : place);
    const int hue = static_cast<int>(hv % 360);
    const Rgba top = hsv(hue, 0.25, 0.95), bottom = hsv(hue + 20, 0.45, 0.6);
    for (int y = 0; y < c.h; ++y) {
        const Rgba row = mixColour(top, bottom, c.h > 1 ? static_cast<double>(y) / (c.h - 1) : 0);
        c.image.fillRect(c.x0, c.y0 + y, c.w, 1, static_cast<uint8_t>(row.r), static_cast<uint8_t>(row.g),
                         static_cast<uint8_t>(row.b), 255);
    }
    const double floor = c.h * 0.72;   // a horizon line, so the room has a floor
    c.image.fillRect(c.x0, c.y0 + static_cast<int>(floor), c.w, 2, static_cast<uint8_t>(bottom.r * 0.8),
                     static_cast<uint8_t>(bottom.g * 0.8), static_cast<uint8_t>(bottom.b * 0.8), 255);
    // No place line, or "-": a background without a place (its file name is not drawn).
    const std::string label = place == "-" ? "" : place;
    if (!labelFont || label.empty()) return;
    const double size = std::clamp(c.h / 40.0, 12.0, 28.0);
    const std::vector<char32_t> cps = eng::decodeUtf8(label);
    const double width = textWidth(cps) * size / labelFont->getLineHeight();
    drawText(c, label, 10 + width / 2, c.h - 10 - size / 2, c.w / 2.0, size, {255, 255, 255, 200});
}

// A vertical scale of equal steps, numbered from 1 at the bottom; the numbers stand in the left part
// of each step, so that a marker centred on a step leaves its number readable.
void paintScale(Canvas& c, const std::string& name, const std::string& steps) {
    const int n = std::clamp(std::atoi(steps.c_str()), 1, 100);
    const int hue = static_cast<int>(stableHash(name) % 360);
    const double step = static_cast<double>(c.h) / n;
    c.roundRect(0, 0, c.w, c.h, std::min(8.0, c.w / 8.0), shade(hsv(hue, 0.5, 0.6), 1));
    for (int i = 0; i < n; ++i) {
        const double top = c.h - (i + 1) * step;
        c.roundRect(2, top + 1, c.w - 4, step - 2, std::min(4.0, step / 4), hsv(hue + 15 * i, 0.25 + 0.05 * (i % 2), 0.97));
        drawText(c, std::to_string(i + 1), c.w * 0.18, top + step / 2, c.w * 0.3, step * 0.7, {40, 40, 40, 255}, 1);
    }
}

// Text centred on (cx, cy) and turned by `degrees` clockwise, as large as fits in maxW x maxH.
void drawTurnedText(Canvas& c, const std::string& text, double cx, double cy, double maxW, double maxH, Rgba colour,
                    double degrees) {
    const int tw = static_cast<int>(std::ceil(maxW)), th = static_cast<int>(std::ceil(maxH));
    eng::Image flat;
    if (tw < 1 || th < 1 || !flat.initWithSize(tw, th)) return;
    Canvas f{flat, 0, 0, tw, th};
    drawText(f, text, tw / 2.0, th / 2.0, tw, th, {0, 0, 0, 255});
    const double a = degrees * 3.14159265358979 / 180, cs = std::cos(a), sn = std::sin(a);
    const double reach = std::hypot(tw, th) / 2 + 1;
    auto alphaAt = [&](int x, int y) {
        return (x < 0 || y < 0 || x >= tw || y >= th) ? 0.0 : (flat.getPixel(x, y) & 0xFF) / 255.0;
    };
    for (int y = static_cast<int>(cy - reach); y <= static_cast<int>(cy + reach); ++y)
        for (int x = static_cast<int>(cx - reach); x <= static_cast<int>(cx + reach); ++x) {
            // Back into the flat text: turned by -degrees around its centre.
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            const double u = dx * cs + dy * sn + tw / 2.0 - 0.5, v = -dx * sn + dy * cs + th / 2.0 - 0.5;
            const int u0 = static_cast<int>(std::floor(u)), v0 = static_cast<int>(std::floor(v));
            const double fu = u - u0, fv = v - v0;
            const double cover = alphaAt(u0, v0) * (1 - fu) * (1 - fv) + alphaAt(u0 + 1, v0) * fu * (1 - fv) +
                                 alphaAt(u0, v0 + 1) * (1 - fu) * fv + alphaAt(u0 + 1, v0 + 1) * fu * fv;
            c.blend(x, y, colour, cover);
        }
}

// A wheel of fortune: one sector per label (clockwise from the top, the first centred on the top), a
// label's top towards the hub, so that the one at the bottom reads upright. Equal labels share a colour.
void paintRoulette(Canvas& c, const std::string& tag) {
    std::vector<std::string> labels;
    std::istringstream words(tag);
    for (std::string word; words >> word;) labels.push_back(word);
    if (labels.empty()) labels.push_back("");
    const double pi = 3.14159265358979, cx = c.w / 2.0, cy = c.h / 2.0, r = std::min(c.w, c.h) / 2.0 - 1;
    const double half = pi / labels.size();
    c.ellipse(cx, cy, r, r, {70, 45, 25, 255});
    for (size_t i = 0; i < labels.size(); ++i) {
        const double mid = 2 * half * i;
        std::vector<std::pair<double, double>> wedge = {{cx, cy}};
        for (int k = 0; k <= 24; ++k) {
            const double t = mid - half + 2 * half * k / 24;
            wedge.push_back({cx + (r - 6) * std::sin(t), cy - (r - 6) * std::cos(t)});
        }
        c.polygon(wedge, hsv(static_cast<int>(stableHash(labels[i]) % 360), 0.45, 0.97));
    }
    for (size_t i = 0; i < labels.size(); ++i) {   // thin spokes between the sectors
        const double t = 2 * half * i - half;
        c.polygon({{cx, cy}, {cx + (r - 6) * std::sin(t - 0.006), cy - (r - 6) * std::cos(t - 0.006)},
                   {cx + (r - 6) * std::sin(t + 0.006), cy - (r - 6) * std::cos(t + 0.006)}},
                  {70, 45, 25, 255});
    }
    c.ellipse(cx, cy, r * 0.13, r * 0.13, {70, 45, 25, 255});
    c.ellipse(cx, cy, r * 0.08, r * 0.08, {240, 200, 60, 255});
    const double at = r * 0.66, chord = 2 * at * std::sin(half) * 0.92;
    for (size_t i = 0; i < labels.size(); ++i) {
        const double mid = 2 * half * i;
        drawTurnedText(c, labels[i], cx + at * std::sin(mid), cy - at * std::cos(mid), chord, r * 0.24, {20, 20, 20, 255},
                       mid * 180 / pi + 180);
    }
}

// A background (as paintBackground) with a pointer pointing up, its tip at pixel (X, Y): "X Y place".
void paintPointerBackground(Canvas& c, const std::string& name, const std::string& tag) {
    std::istringstream words(tag);
    double x = c.w / 2.0, y = c.h / 2.0;
    words >> x >> y;
    std::string place;
    std::getline(words >> std::ws, place);
    paintBackground(c, name, place);
    const double w = std::max(20.0, c.w / 9.0), h = w;
    c.polygon({{x, y - 4}, {x + w / 2 + 5, y + h + 3}, {x - w / 2 - 5, y + h + 3}}, {40, 20, 10, 255});
    c.polygon({{x, y + 3}, {x + w / 2, y + h}, {x - w / 2, y + h}}, {255, 215, 40, 255});
}

// A button for moving house: a little house over a soft face (wider for a higher number in the name),
// the name tag along the bottom.
void paintHouse(Canvas& c, const std::string& name, const std::string& tag) {
    const Rgba face = hsv(static_cast<int>(stableHash(name) % 360), 0.35, 0.92);
    const double radius = std::min(c.h / 5.0, c.w / 5.0);
    c.roundRect(1, 1, c.w - 2, c.h - 2, radius, shade(face, 0.5));
    c.roundRect(4, 4, c.w - 8, c.h - 8, radius - 3, face);
    const double tagH = c.h * 0.24;
    const int n = std::clamp(lastNumber(stem(name)), 1, 10);
    const double cx = c.w / 2.0, hw = c.w * (0.22 + 0.02 * n), top = c.h * 0.12, eaves = c.h * 0.38;
    const double floor = c.h - tagH - 8;
    c.polygon({{cx, top}, {cx + hw * 0.62, eaves}, {cx - hw * 0.62, eaves}}, {190, 60, 50, 255});
    c.roundRect(cx - hw / 2, eaves, hw, floor - eaves, 2, {250, 240, 220, 255});
    c.roundRect(cx - hw * 0.12, floor - (floor - eaves) * 0.6, hw * 0.24, (floor - eaves) * 0.6, 2, {120, 80, 50, 255});
    paintTag(c, tag, tagH);
}

void paint(eng::Image& image, int x, int y, int w, int h, const std::string& name, const std::vector<Window>& windows) {
    Canvas canvas{image, x, y, w, h};
    const Resolved look = resolve(name);
    paintedName = name;
    // Looks whose tag is a name (figures, horses, signs) take their colours from the picture's name
    // without one, and draw no name.
    const std::string& seed = look.tag.empty() ? name : look.tag;
    switch (look.look) {
        case Look::Button: paintButton(canvas, look.caption, false, look.tag == "deep"); break;
        case Look::Panel: paintPanel(canvas, name, look.tag); break;
        case Look::Cabinet: paintCabinet(canvas, name, look.tag, windows); break;
        case Look::Lights: paintLights(canvas, name, look.tag, windows); break;
        case Look::Machine: paintMachine(canvas, name, look.tag); break;
        case Look::Figure: paintFigure(canvas, seed, look.tag); break;
        case Look::Horse: paintHorse(canvas, seed, look.tag); break;
        case Look::Symbol: paintSymbol(canvas, name, look.tag); break;
        case Look::Background: paintBackground(canvas, name, look.tag); break;
        case Look::Plain: paintPlain(canvas, name, look.tag); break;
        case Look::Card: paintButton(canvas, look.caption, true); break;
        case Look::Banner: paintBanner(canvas, name, look.tag); break;
        case Look::Scenery: paintScenery(canvas, look.tag); break;
        case Look::Scale: paintScale(canvas, name, look.tag); break;
        case Look::Sign: paintSign(canvas, seed, look.tag); break;
        case Look::Wheel: paintWheel(canvas, name); break;
        case Look::Pointer: paintPointer(canvas); break;
        case Look::Dark: paintDark(canvas, name); break;
        case Look::Ticket: paintTicket(canvas, name, look.tag); break;
        case Look::Mark: paintSymbol(canvas, name, look.tag, true); break;
        case Look::Roulette: paintRoulette(canvas, look.tag); break;
        case Look::Stage: paintPointerBackground(canvas, name, look.tag); break;
        case Look::House: paintHouse(canvas, name, look.tag); break;
    }
}

// Shelf packing into a texture at most 2048 wide, 2 pixels apart.
void pack(std::vector<FrameEntry>& frames, int& texW, int& texH) {
    std::vector<FrameEntry*> order;
    for (auto& f : frames) order.push_back(&f);
    std::stable_sort(order.begin(), order.end(), [](const FrameEntry* a, const FrameEntry* b) { return a->height > b->height; });
    long area = 0;
    int widest = 1;
    for (auto* f : order) {
        area += static_cast<long>(f->width + 2) * (f->height + 2);
        widest = std::max(widest, f->width + 2);
    }
    int limit = 64;
    while (limit < 2048 && (static_cast<long>(limit) * limit < area || limit < widest)) limit *= 2;
    int x = 0, y = 0, shelf = 0;
    texW = 1;
    for (auto* f : order) {
        if (x + f->width > limit) {
            x = 0;
            y += shelf + 2;
            shelf = 0;
        }
        f->x = x;
        f->y = y;
        x += f->width + 2;
        shelf = std::max(shelf, f->height);
        texW = std::max(texW, f->x + f->width);
    }
    texH = std::max(1, y + shelf);
}

const char* kPlistHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n";

void writeSheet(const fs::path& out, SheetEntry& sheet) {
    const fs::path folder = out / sheet.folder;
    const std::string textureName = sheetTextureName(sheet.name);
    int texW = 1, texH = 1;
    if (!sheet.frames.empty()) pack(sheet.frames, texW, texH);
    eng::Image texture;
    if (!texture.initWithSize(texW, texH)) {
        fail("sheet " + sheet.name + " does not fit in a texture");
        return;
    }
    std::ostringstream plist;
    plist << kPlistHead << "<dict>\n    <key>frames</key>\n    <dict>\n";
    for (const FrameEntry& f : sheet.frames) {
        paint(texture, f.x, f.y, f.width, f.height, f.name, f.windows);
        for (const Window& hole : f.windows) texture.fillRect(f.x + hole.x, f.y + hole.y, hole.w, hole.h, 0, 0, 0, 0);
        plist << "        <key>" << xmlEscape(f.name) << "</key>\n        <dict>\n"
              << "            <key>frame</key>\n            <string>{{" << f.x << "," << f.y << "},{" << f.width << ","
              << f.height << "}}</string>\n"
              << "            <key>offset</key>\n            <string>{0,0}</string>\n"
              << "            <key>rotated</key>\n            <false/>\n"
              << "            <key>sourceColorRect</key>\n            <string>{{0,0},{" << f.width << "," << f.height
              << "}}</string>\n"
              << "            <key>sourceSize</key>\n            <string>{" << f.width << "," << f.height << "}</string>\n"
              << "        </dict>\n";
    }
    plist << "    </dict>\n    <key>metadata</key>\n    <dict>\n"
          << "        <key>format</key>\n        <integer>2</integer>\n"
          << "        <key>realTextureFileName</key>\n        <string>" << xmlEscape(textureName) << "</string>\n"
          << "        <key>size</key>\n        <string>{" << texW << "," << texH << "}</string>\n"
          << "        <key>textureFileName</key>\n        <string>" << xmlEscape(textureName) << "</string>\n"
          << "    </dict>\n</dict>\n</plist>\n";
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!texture.saveToFile((folder / textureName).string())) fail("cannot write " + (folder / textureName).string());
    writeText(folder / sheet.name, plist.str());
}

void writePicture(const fs::path& out, const PictureEntry& p) {
    eng::Image image;
    if (!image.initWithSize(p.width, p.height)) {
        fail("bad size for " + p.name);
        return;
    }
    paint(image, 0, 0, p.width, p.height, p.name, p.windows);
    for (const Window& hole : p.windows) image.fillRect(hole.x, hole.y, hole.w, hole.h, 0, 0, 0, 0);
    std::error_code ec;
    fs::create_directories(out / p.folder, ec);
    if (!image.saveToFile((out / p.folder / p.name).string())) fail("cannot write " + p.name);
}

// What a particle effect looks like, picked by words in its name.
struct ParticleLook {
    const char* word;
    int maxParticles;
    double rate;                    // particles a second
    double life, lifeVar;
    double angle, angleVar;         // degrees, 90 is up
    double speed, speedVar;
    double gravityX, gravityY;
    double startSize, finishSize;
    double posVarX, posVarY;        // where particles start, around the emitter
    double start[4], finish[4];     // colours, 0..1 RGBA
    bool additive;
};

const ParticleLook kParticleLooks[] = {
    // rain: pale blue drops falling over the whole screen
    {"rain", 200, 80, 1.6, 0.3, 270, 5, 380, 60, 0, -200, 6, 4, 330, 10, {0.7, 0.8, 1, 0.8}, {0.5, 0.6, 1, 0.3}, false},
    // money and betting tickets: paper flutters down
    {"baken", 80, 50, 1.8, 0.4, 270, 40, 120, 40, 0, -60, 20, 14, 200, 20, {1, 1, 0.9, 1}, {1, 0.9, 0.6, 0}, false},
    // hearts of the cabaret: pink, rising
    {"kyaba", 60, 30, 1.5, 0.3, 90, 30, 90, 30, 0, 40, 24, 8, 80, 20, {1, 0.5, 0.75, 1}, {1, 0.2, 0.5, 0}, true},
    // big wins: a golden fountain
    {"jackpot", 150, 120, 1.4, 0.3, 90, 35, 320, 80, 0, -360, 22, 6, 40, 10, {1, 0.9, 0.3, 1}, {1, 0.4, 0, 0}, true},
    {"ooatari", 150, 120, 1.4, 0.3, 90, 35, 320, 80, 0, -360, 22, 6, 40, 10, {1, 0.85, 0.2, 1}, {1, 0.3, 0.1, 0}, true},
    {"fever", 120, 60, 1.2, 0.3, 90, 180, 160, 60, 0, 0, 18, 4, 200, 120, {1, 0.4, 0.9, 1}, {0.4, 0.6, 1, 0}, true},
    {"atari", 80, 80, 0.9, 0.2, 90, 180, 180, 50, 0, -120, 16, 4, 20, 10, {1, 1, 0.5, 1}, {1, 0.6, 0, 0}, true},
    // chances, reaches and cut-ins: sparkles bursting outwards
    {"", 80, 70, 0.8, 0.2, 90, 180, 200, 60, 0, 0, 18, 2, 30, 30, {1, 1, 0.8, 1}, {1, 0.7, 0.2, 0}, true},
};

void writeParticle(const fs::path& out, const ParticleEntry& p) {
    const ParticleLook* look = &kParticleLooks[0];
    for (const ParticleLook& candidate : kParticleLooks) {
        look = &candidate;
        if (contains(p.name, candidate.word)) break;
    }
    std::ostringstream s;
    auto real = [&s](const char* key, double v) { s << "    <key>" << key << "</key>\n    <real>" << v << "</real>\n"; };
    auto integer = [&s](const char* key, int v) { s << "    <key>" << key << "</key>\n    <integer>" << v << "</integer>\n"; };
    s << kPlistHead << "<dict>\n";
    real("duration", p.duration);
    integer("emitterType", 0);
    integer("maxParticles", look->maxParticles);
    real("emissionRate", look->rate);
    real("particleLifespan", look->life);
    real("particleLifespanVariance", look->lifeVar);
    real("angle", look->angle);
    real("angleVariance", look->angleVar);
    real("speed", look->speed);
    real("speedVariance", look->speedVar);
    real("gravityx", look->gravityX);
    real("gravityy", look->gravityY);
    real("sourcePositionVariancex", look->posVarX);
    real("sourcePositionVariancey", look->posVarY);
    real("startParticleSize", look->startSize);
    real("finishParticleSize", look->finishSize);
    static const char* kChannels[] = {"Red", "Green", "Blue", "Alpha"};
    for (int i = 0; i < 4; ++i) real(("startColor" + std::string(kChannels[i])).c_str(), look->start[i]);
    for (int i = 0; i < 4; ++i) real(("finishColor" + std::string(kChannels[i])).c_str(), look->finish[i]);
    integer("blendFuncSource", 770);                      // source alpha
    integer("blendFuncDestination", look->additive ? 1 : 771);   // one (glowing), or one minus source alpha
    s << "</dict>\n</plist>\n";
    writeText(out / p.folder / p.name, s.str());
}

// A quarter of a second of silence: ten MPEG-1 layer III frames (32 kbit/s, 44.1 kHz, mono) whose
// side information is all zero, which every decoder plays as silence.
void writeSound(const fs::path& out, const SoundEntry& s) {
    std::string bytes;
    for (int frame = 0; frame < 10; ++frame) {
        std::string f(104, '\0');
        f[0] = static_cast<char>(0xFF);
        f[1] = static_cast<char>(0xFB);
        f[2] = static_cast<char>(0x10);
        f[3] = static_cast<char>(0xC0);
        bytes += f;
    }
    writeText(out / s.folder / s.name, bytes);
}

} // namespace

int main(int argc, char** argv) {
    std::string manifestPath, outDir, fontPath, fallbackPath, stampPath;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        if (key == "--manifest") manifestPath = argv[i + 1];
        else if (key == "--out") outDir = argv[i + 1];
        else if (key == "--font") fontPath = argv[i + 1];
        else if (key == "--fallback-font") fallbackPath = argv[i + 1];
        else if (key == "--stamp") stampPath = argv[i + 1];
    }
    if (manifestPath.empty() || outDir.empty()) {
        std::fprintf(stderr, "usage: assetgen --manifest FILE --out DIR [--font FILE] [--fallback-font FILE] [--stamp FILE]\n");
        return 2;
    }
    Manifest manifest;
    readManifest(manifestPath, manifest);
    if (failures) return 1;
    // Captions and tags in Chinese are drawn by the fallback font where the label font lacks a glyph.
    if (!fallbackPath.empty()) eng::FontLibrary::getInstance().setMapping("*", fallbackPath);
    if (!fontPath.empty()) labelFont = eng::FontLibrary::getInstance().getFont(fontPath, 24);
    if (!labelFont) std::fprintf(stderr, "assetgen: no font for the names, pictures stay blank\n");

    const fs::path out(outDir);
    for (SheetEntry& sheet : manifest.sheets) writeSheet(out, sheet);
    for (const PictureEntry& p : manifest.pictures) writePicture(out, p);
    for (const ParticleEntry& p : manifest.particles) writeParticle(out, p);
    for (const SoundEntry& s : manifest.sounds) writeSound(out, s);
    std::string shown = "# Stand-in pictures that show their own file name (written by assetgen; the screen check\n"
                        "# refuses them on a screen).\n";
    for (const std::string& name : namesShown) shown += name + "\n";
    writeText(out / eng::kPicturesShowingNamesFile, shown);
    if (failures) return 1;
    if (!stampPath.empty() && !writeText(stampPath, "generated\n")) return 1;
    size_t frames = 0;
    for (const SheetEntry& sheet : manifest.sheets) frames += sheet.frames.size();
    std::printf("assetgen: %zu sheets (%zu frames), %zu pictures, %zu particle files, %zu sounds\n",
                manifest.sheets.size(), frames, manifest.pictures.size(), manifest.particles.size(),
                manifest.sounds.size());
    return 0;
}
