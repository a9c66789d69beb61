/*
 * Reads sprite sheets and hands out their frames by name. Three tables work together: _frames
 * holds the frame a name gives now, _providers stacks the sheets' frames for that name in load
 * order, and _sheets lists the names each loaded sheet brought. While a name has providers, the
 * last of them is also the one in _frames, so removing a sheet uncovers the frame below. Both
 * _frames and _providers hold a reference of their own, so retain and release must pair up in each
 * table separately.
 */
#include "SpriteFrameCache.h"

#include <cstdlib>
#include <vector>

#include "FileUtils.h"
#include "Log.h"
#include "TextureCache.h"
#include "Value.h"

namespace eng {

namespace {

// The numbers of a text such as "{{1,2},{3,4}}" or "{5,6}", in order.
std::vector<float> numbersOf(const std::string& text) {
    std::vector<float> out;
    const char* p = text.c_str();
    while (*p) {
        if ((*p >= '0' && *p <= '9') || *p == '-' || *p == '+' || *p == '.') {
            char* end = nullptr;
            const float v = std::strtof(p, &end);
            // A lone sign or dot is not a number: strtof then consumes nothing, and stepping on by
            // one keeps the loop from hanging.
            if (end == p) {
                ++p;
                continue;
            }
            out.push_back(v);
            p = end;
        } else {
            ++p;
        }
    }
    return out;
}

bool readRect(const Value& v, float out[4]) {
    const std::vector<float> n = numbersOf(v.asString());
    // Anything but exactly four numbers fails and leaves out untouched, so the caller's defaults
    // survive. readPair does the same with two.
    if (n.size() != 4) return false;
    for (int i = 0; i < 4; ++i) out[i] = n[i];
    return true;
}

bool readPair(const Value& v, float out[2]) {
    const std::vector<float> n = numbersOf(v.asString());
    if (n.size() != 2) return false;
    out[0] = n[0];
    out[1] = n[1];
    return true;
}

// A missing key gives a shared empty value with static lifetime, so the returned reference stays
// valid and lookups can be chained.
const Value& member(const ValueMap& map, const char* key) {
    static const Value none;
    auto it = map.find(key);
    return it == map.end() ? none : it->second;
}

// Keeps the slash, so a file name can be appended directly: "art/hero.plist" gives "art/".
std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

} // namespace

SpriteFrameCache* SpriteFrameCache::getInstance() {
    static SpriteFrameCache* instance = new SpriteFrameCache();   // lives as long as the process
    return instance;
}

// Sheets are filed under their full path, so different spellings of one file share an entry. A
// name that cannot be resolved is used as it stands.
std::string SpriteFrameCache::sheetKey(const std::string& plist) const {
    const std::string full = FileUtils::getInstance()->fullPathForFilename(plist);
    return full.empty() ? plist : full;
}

bool SpriteFrameCache::isSpriteFramesWithFileLoaded(const std::string& plist) const {
    return _sheets.count(sheetKey(plist)) != 0;
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist) {
    FileUtils* files = FileUtils::getInstance();
    const std::string full = files->fullPathForFilename(plist);
    if (full.empty()) {
        log("SpriteFrameCache: sprite sheet \"%s\" not found", plist.c_str());
        return false;
    }
    // A loaded sheet is not read again; its frames stay as they are.
    if (_sheets.count(full)) return true;
    const ValueMap sheet = files->getValueMapFromFile(full);
    const Value& framesValue = member(sheet, "frames");
    if (framesValue.getType() != Value::Type::Map) {
        log("SpriteFrameCache: sprite sheet \"%s\" has no frames", plist.c_str());
        return false;
    }
    const ValueMap& metadata = member(sheet, "metadata").asValueMap();
    const int format = member(metadata, "format").asInt();
    std::string textureName = member(metadata, "textureFileName").asString();
    // Without a texture name in the metadata, the sheet's own name is used: "/art/hero.plist"
    // leads to "hero.png" in the same folder.
    if (textureName.empty()) {
        textureName = full.substr(full.rfind('/') + 1);
        const size_t dot = textureName.rfind('.');
        if (dot != std::string::npos) textureName.erase(dot);
        textureName += ".png";
    }
    const std::string texturePath =
        textureName[0] == '/' ? textureName : folderOf(full) + textureName;
    Texture2D* texture = TextureCache::getInstance()->addImage(texturePath);
    if (!texture) {
        log("SpriteFrameCache: texture \"%s\" of sprite sheet \"%s\" cannot be loaded", textureName.c_str(),
            plist.c_str());
        return false;
    }
    const float s = texture->getContentScale();

    // The entry is made only once the texture is there, so a sheet that failed earlier can be
    // tried again. From here on it counts as loaded, even if frames are skipped.
    std::set<std::string>& names = _sheets[full];
    int skipped = 0;
    for (const auto& entry : framesValue.asValueMap()) {
        const ValueMap& f = entry.second.asValueMap();
        float rect[4] = {0, 0, 0, 0}, offset[2] = {0, 0}, original[2] = {0, 0};
        bool rotated = false;
        bool ok = true;
        std::vector<std::string> aliases;
        // Each format has its own keys, but all branches fill the same pixel values: rect, offset,
        // original size and rotation.
        if (format == 0) {
            rect[0] = static_cast<float>(member(f, "x").asDouble());
            rect[1] = static_cast<float>(member(f, "y").asDouble());
            rect[2] = static_cast<float>(member(f, "width").asDouble());
            rect[3] = static_cast<float>(member(f, "height").asDouble());
            offset[0] = static_cast<float>(member(f, "offsetX").asDouble());
            offset[1] = static_cast<float>(member(f, "offsetY").asDouble());
            original[0] = static_cast<float>(std::abs(member(f, "originalWidth").asInt()));
            original[1] = static_cast<float>(std::abs(member(f, "originalHeight").asInt()));
        } else if (format == 3) {
            ok = readRect(member(f, "textureRect"), rect) && readPair(member(f, "spriteSourceSize"), original);
            // The size given here replaces the one in textureRect; if it is unreadable, the latter
            // stays.
            float size[2];
            if (readPair(member(f, "spriteSize"), size)) {
                rect[2] = size[0];
                rect[3] = size[1];
            }
            readPair(member(f, "spriteOffset"), offset);
            rotated = member(f, "textureRotated").asBool();
            for (const Value& alias : member(f, "aliases").asValueVector()) aliases.push_back(alias.asString());
        } else {
            ok = readRect(member(f, "frame"), rect);
            readPair(member(f, "offset"), offset);
            // Without a source size the frame counts as untrimmed.
            if (!readPair(member(f, "sourceSize"), original)) {
                original[0] = rect[2];
                original[1] = rect[3];
            }
            rotated = member(f, "rotated").asBool();
        }
        if (!ok || rect[2] < 0 || rect[3] < 0) {
            ++skipped;
            continue;
        }
        // Sheet numbers are pixels and frames use points: at scale 2 a width of 60 becomes 30.
        SpriteFrame* frame = SpriteFrame::createWithTexture(
            texture, Rect(rect[0] / s, rect[1] / s, rect[2] / s, rect[3] / s), rotated,
            Vec2(offset[0] / s, offset[1] / s), Size(original[0] / s, original[1] / s));
        if (!frame) {
            ++skipped;
            continue;
        }
        // The entry's own name goes first and takes the frame itself. Aliases get clones, because
        // a frame has one name and provide would otherwise rename the shared one.
        aliases.insert(aliases.begin(), entry.first);
        for (const std::string& name : aliases) {
            SpriteFrame* named = name == entry.first ? frame : frame->clone();
            if (!named) continue;
            provide(full, name, named);
            names.insert(name);
        }
    }
    if (skipped) log("SpriteFrameCache: %d unreadable frames skipped in \"%s\"", skipped, plist.c_str());
    return true;
}

// The new frame is retained before the old one is released, so setting the frame that is already
// there cannot destroy it. A null frame removes the name.
void SpriteFrameCache::setCurrent(const std::string& name, SpriteFrame* frame) {
    auto it = _frames.find(name);
    if (frame) frame->retain();
    if (it != _frames.end()) {
        it->second->release();
        if (frame) it->second = frame;
        else _frames.erase(it);
    } else if (frame) {
        _frames[name] = frame;
    }
}

void SpriteFrameCache::provide(const std::string& sheet, const std::string& name, SpriteFrame* frame) {
    if (frame->getName() != name) frame->setName(name);
    std::vector<Provided>& providers = _providers[name];
    frame->retain();
    // Checking the last provider is enough: a sheet's frames are added in one go, so no other
    // sheet comes between two uses of a name. This keeps one provider per sheet and name.
    if (!providers.empty() && providers.back().sheet == sheet) {
        providers.back().frame->release();   // the sheet names it twice: the later entry counts
        providers.back().frame = frame;
    } else {
        providers.push_back({sheet, frame});
    }
    setCurrent(name, frame);
}

// Also takes the name off its sheets' lists. _frames is left alone, so callers must follow up with
// setCurrent.
void SpriteFrameCache::forgetProviders(const std::string& name) {
    auto it = _providers.find(name);
    if (it == _providers.end()) return;
    for (Provided& p : it->second) {
        _sheets[p.sheet].erase(name);
        p.frame->release();
    }
    _providers.erase(it);
}

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& name) {
    if (!frame || name.empty()) return;
    if (frame->getName().empty() || frame->getName() != name) frame->setName(name);
    // A frame added by hand belongs to no sheet until a sheet claims it.
    forgetProviders(name);
    // Until this call _frames still holds its reference, which keeps a frame alive when it is
    // added again under its own name.
    setCurrent(name, frame);
}

// The frame is not retained for the caller, who must do so to keep it beyond its removal from the
// cache.
SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) const {
    auto it = _frames.find(name);
    return it == _frames.end() ? nullptr : it->second;
}

// Compares within a small tolerance, as points come from a division by the scale. Rotation and
// offset play no part, and the first match in the table's order wins.
std::string SpriteFrameCache::findFrameName(const Texture2D* texture, const Rect& rect) const {
    if (!texture) return "";
    for (const auto& entry : _frames)
        if (entry.second->getTexture() == texture && entry.second->getRect().fuzzyEquals(rect, 1e-3f)) return entry.first;
    return "";
}

void SpriteFrameCache::removeSpriteFrameByName(const std::string& name) {
    forgetProviders(name);
    setCurrent(name, nullptr);
}

void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& plist) {
    auto sheet = _sheets.find(sheetKey(plist));
    if (sheet == _sheets.end()) return;
    // Key and names are copied because erasing the sheet's entry destroys the originals.
    const std::string key = sheet->first;
    const std::set<std::string> names = sheet->second;
    _sheets.erase(sheet);
    for (const std::string& name : names) {
        auto it = _providers.find(name);
        if (it == _providers.end()) continue;
        std::vector<Provided>& providers = it->second;
        for (size_t i = providers.size(); i-- > 0;) {
            if (providers[i].sheet != key) continue;
            // Only the last provider is on show. If sheets A and B both bring "run", in that
            // order, removing B brings back A's frame, while removing A leaves B's showing. The
            // last provider's going removes the name.
            const bool shown = i + 1 == providers.size();
            providers[i].frame->release();
            providers.erase(providers.begin() + static_cast<std::ptrdiff_t>(i));
            if (shown) setCurrent(name, providers.empty() ? nullptr : providers.back().frame);
            break;
        }
        if (providers.empty()) _providers.erase(it);
    }
}

// Each table gives back its own references, so a frame found in both is released twice. With
// _sheets empty, sheets can be loaded afresh.
void SpriteFrameCache::removeSpriteFrames() {
    for (auto& entry : _frames) entry.second->release();
    _frames.clear();
    for (auto& entry : _providers)
        for (Provided& p : entry.second) p.frame->release();
    _providers.clear();
    _sheets.clear();
}

} // namespace eng
