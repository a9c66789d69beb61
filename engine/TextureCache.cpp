/*
 * Shares textures through a map in which each entry owns one reference: adding an entry retains,
 * dropping it releases. Files are stored under their resolved full path, so two names that lead to
 * the same file get the same texture. Lookups and removals by name go through keyFor(), which
 * accepts a stored key as well as a file name.
 */
#include "TextureCache.h"

#include "FileUtils.h"
#include "Log.h"

namespace eng {

TextureCache* TextureCache::getInstance() {
    static TextureCache* instance = new TextureCache();   // lives as long as the process
    return instance;
}

TextureCache::~TextureCache() { removeAllTextures(); }

std::string TextureCache::keyFor(const std::string& nameOrKey) const {
    // A stored key wins over the file search, so keys of in-memory pictures are found even when no
    // such file exists.
    if (_textures.count(nameOrKey)) return nameOrKey;
    const std::string full = FileUtils::getInstance()->fullPathForFilename(nameOrKey);
    // An unresolved name comes back unchanged and then simply misses in the map.
    return full.empty() ? nameOrKey : full;
}

Texture2D* TextureCache::addImage(const std::string& name) {
    if (name.empty()) {
        log("TextureCache: no picture name given");
        return nullptr;
    }
    const std::string full = FileUtils::getInstance()->fullPathForFilename(name);
    if (full.empty()) {
        log("TextureCache: picture \"%s\" not found", name.c_str());
        return nullptr;
    }
    auto it = _textures.find(full);
    if (it != _textures.end()) return it->second;
    Texture2D* texture = Texture2D::createWithFile(full);
    if (!texture) {
        log("TextureCache: picture \"%s\" cannot be loaded", name.c_str());
        return nullptr;
    }
    texture->retain();
    _textures[full] = texture;
    return texture;
}

Texture2D* TextureCache::addImage(const Image& image, const std::string& key) {
    if (key.empty()) {
        log("TextureCache: a picture in memory needs a key");
        return nullptr;
    }
    Texture2D* texture = Texture2D::createWithImage(image);
    // Returning here leaves the texture already cached under the key in place.
    if (!texture) return nullptr;
    texture->retain();
    auto it = _textures.find(key);
    // The replaced texture gives up only the cache's reference; the map slot is overwritten just
    // below.
    if (it != _textures.end()) it->second->release();
    _textures[key] = texture;
    return texture;
}

Texture2D* TextureCache::getTextureForKey(const std::string& nameOrKey) const {
    auto it = _textures.find(keyFor(nameOrKey));
    return it == _textures.end() ? nullptr : it->second;
}

std::string TextureCache::getKeyForTexture(const Texture2D* texture) const {
    for (const auto& entry : _textures)
        if (entry.second == texture) return entry.first;
    return "";
}

void TextureCache::removeTexture(Texture2D* texture) {
    if (!texture) return;
    // The search covers the whole map and counts the matches, as one reference is owed for each
    // entry erased.
    size_t references = 0;
    for (auto it = _textures.begin(); it != _textures.end();) {
        if (it->second == texture) {
            ++references;
            it = _textures.erase(it);
        } else {
            ++it;
        }
    }
    // Released only after the search: the last release may delete it.
    while (references--) texture->release();
}

void TextureCache::removeTextureForKey(const std::string& nameOrKey) {
    auto it = _textures.find(keyFor(nameOrKey));
    if (it == _textures.end()) return;
    it->second->release();
    _textures.erase(it);
}

void TextureCache::removeAllTextures() {
    std::map<std::string, Texture2D*> textures;
    // The map is emptied before the releases, so code reached from a texture's destruction sees an
    // empty cache and cannot disturb this loop.
    textures.swap(_textures);
    for (auto& entry : textures) entry.second->release();
}

} // namespace eng
