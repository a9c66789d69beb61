// Writes the stand-in assets listed in the manifest: sprite sheets (plist + PNG texture), loose
// pictures, particle files and sounds, each in its folder under the output folder. Every picture
// is a flat colour with its name written on it. A real art pack with the same names can replace
// any of these files.
//
// Manifest lines (blank lines and "#" comments ignored; names may hold ranges "{1..4}" or "{1..4:02}"):
//   sheet    <folder> <name.plist>                a sheet named again takes further frames
//   frame    <name> <width> <height> [window <x> <y> <w> <h>]...   a frame of the last sheet, in pixels
//   picture  <folder> <name> <width> <height> [window <x> <y> <w> <h>]...
//   windows are transparent areas (pixels from the top left corner), such as a panel's hole over the reels
// A sheet's texture is "<name>-sheet.png", so that it never takes the name of a loose picture.
//   particle <folder> <name.plist> <duration>     duration in seconds, -1 for an endless emitter
//   sound    <folder> <name>
//
// usage: assetgen --manifest FILE --out DIR [--font FILE] [--stamp FILE]
#include <algorithm>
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

// A stable colour per name, light enough for black text.
void colourOf(const std::string& name, uint8_t& r, uint8_t& g, uint8_t& b) {
    const size_t h = std::hash<std::string>()(name);
    r = static_cast<uint8_t>(120 + (h & 0x7F));
    g = static_cast<uint8_t>(120 + ((h >> 8) & 0x7F));
    b = static_cast<uint8_t>(120 + ((h >> 16) & 0x7F));
}

const eng::Font* labelFont = nullptr;

// Fills the w x h area at (x, y) with the name's colour, a darker border and the name in black,
// shrunk to fit when it is too wide.
void paintCard(eng::Image& image, int x, int y, int w, int h, const std::string& name) {
    uint8_t r, g, b;
    colourOf(name, r, g, b);
    image.fillRect(x, y, w, h, static_cast<uint8_t>(r / 2), static_cast<uint8_t>(g / 2), static_cast<uint8_t>(b / 2), 255);
    if (w > 2 && h > 2) image.fillRect(x + 1, y + 1, w - 2, h - 2, r, g, b, 255);
    if (!labelFont) return;
    std::string text = name;
    const size_t dot = text.rfind('.');
    if (dot != std::string::npos) text.erase(dot);
    const std::vector<char32_t> cps = eng::decodeUtf8(text);
    float width = 0;
    for (char32_t c : cps) width += labelFont->getAdvance(c);
    if (width <= 0) return;
    float scale = std::min((w - 4) / width, (h - 2) / labelFont->getLineHeight());
    scale = std::min(scale, 1.0f);
    if (scale < 0.25f) return;
    float pen = x + (w - width * scale) / 2;
    const float baseline = y + h / 2.0f + (labelFont->getAscender() + labelFont->getDescender()) * scale / 2;
    for (char32_t c : cps) {
        eng::GlyphBitmap glyph;
        if (labelFont->renderGlyph(c, scale, glyph)) {
            const int gx = static_cast<int>(pen) + glyph.left;
            const int gy = static_cast<int>(baseline) - glyph.top;
            for (int yy = 0; yy < glyph.height; ++yy) {
                for (int xx = 0; xx < glyph.width; ++xx) {
                    const int px = gx + xx, py = gy + yy;
                    if (px < x || py < y || px >= x + w || py >= y + h) continue;
                    const unsigned cover = glyph.coverage[static_cast<size_t>(yy) * glyph.width + xx];
                    const uint32_t under = image.getPixel(px, py);
                    auto mix = [cover](uint32_t channel) {
                        return static_cast<uint8_t>(channel * (255 - cover) / 255);
                    };
                    image.setPixel(px, py, mix(under >> 24), mix((under >> 16) & 0xFF), mix((under >> 8) & 0xFF), 255);
                }
            }
        }
        pen += labelFont->getAdvance(c) * scale;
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
        paintCard(texture, f.x, f.y, f.width, f.height, f.name);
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
    paintCard(image, 0, 0, p.width, p.height, p.name);
    for (const Window& hole : p.windows) image.fillRect(hole.x, hole.y, hole.w, hole.h, 0, 0, 0, 0);
    std::error_code ec;
    fs::create_directories(out / p.folder, ec);
    if (!image.saveToFile((out / p.folder / p.name).string())) fail("cannot write " + p.name);
}

void writeParticle(const fs::path& out, const ParticleEntry& p) {
    std::ostringstream s;
    auto real = [&s](const char* key, double v) { s << "    <key>" << key << "</key>\n    <real>" << v << "</real>\n"; };
    auto integer = [&s](const char* key, int v) { s << "    <key>" << key << "</key>\n    <integer>" << v << "</integer>\n"; };
    s << kPlistHead << "<dict>\n";
    real("duration", p.duration);
    integer("emitterType", 0);
    integer("maxParticles", 50);
    real("particleLifespan", 1.0);
    real("particleLifespanVariance", 0.2);
    real("angle", 90);
    real("angleVariance", 30);
    real("speed", 100);
    real("speedVariance", 20);
    real("gravityx", 0);
    real("gravityy", -100);
    real("startParticleSize", 16);
    real("finishParticleSize", 4);
    real("startColorRed", 1);
    real("startColorGreen", 0.8);
    real("startColorBlue", 0.2);
    real("startColorAlpha", 1);
    real("finishColorRed", 1);
    real("finishColorGreen", 0.2);
    real("finishColorBlue", 0);
    real("finishColorAlpha", 0);
    integer("blendFuncSource", 770);
    integer("blendFuncDestination", 1);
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
    std::string manifestPath, outDir, fontPath, stampPath;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        if (key == "--manifest") manifestPath = argv[i + 1];
        else if (key == "--out") outDir = argv[i + 1];
        else if (key == "--font") fontPath = argv[i + 1];
        else if (key == "--stamp") stampPath = argv[i + 1];
    }
    if (manifestPath.empty() || outDir.empty()) {
        std::fprintf(stderr, "usage: assetgen --manifest FILE --out DIR [--font FILE] [--stamp FILE]\n");
        return 2;
    }
    Manifest manifest;
    readManifest(manifestPath, manifest);
    if (failures) return 1;
    if (!fontPath.empty()) labelFont = eng::FontLibrary::getInstance().getFont(fontPath, 24);
    if (!labelFont) std::fprintf(stderr, "assetgen: no font for the names, pictures stay blank\n");

    const fs::path out(outDir);
    for (SheetEntry& sheet : manifest.sheets) writeSheet(out, sheet);
    for (const PictureEntry& p : manifest.pictures) writePicture(out, p);
    for (const ParticleEntry& p : manifest.particles) writeParticle(out, p);
    for (const SoundEntry& s : manifest.sounds) writeSound(out, s);
    if (failures) return 1;
    if (!stampPath.empty() && !writeText(stampPath, "generated\n")) return 1;
    size_t frames = 0;
    for (const SheetEntry& sheet : manifest.sheets) frames += sheet.frames.size();
    std::printf("assetgen: %zu sheets (%zu frames), %zu pictures, %zu particle files, %zu sounds\n",
                manifest.sheets.size(), frames, manifest.pictures.size(), manifest.particles.size(),
                manifest.sounds.size());
    return 0;
}
