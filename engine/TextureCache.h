#pragma once
// The shared textures, by the full path of their picture file (or a key of one's own for pictures
// made in memory). The cache holds one reference to each texture; removing a texture from the cache
// only drops that reference, so sprites and sprite frames that still use it keep it alive and
// drawable.
#include <map>
#include <string>
#include <vector>

#include "Texture2D.h"

namespace eng {

class TextureCache {
public:
    static TextureCache* getInstance();

    // A picture file by name: looked up in the resolution search order of FileUtils (an absolute
    // path is taken as it is). The cached texture when there is one. Null, with a log line naming the
    // picture, when it is missing or not a PNG.
    Texture2D* addImage(const std::string& name);
    // Pictures in memory under a key of one's own; replaces a texture cached under that key.
    Texture2D* addImage(const Image& image, const std::string& key);

    // By the name given to addImage, its full path, or the key; null when not cached.
    Texture2D* getTextureForKey(const std::string& nameOrKey) const;
    std::string getKeyForTexture(const Texture2D* texture) const;   // "" when not cached

    void removeTexture(Texture2D* texture);
    void removeTextureForKey(const std::string& nameOrKey);
    void removeAllTextures();

    size_t getTextureCount() const { return _textures.size(); }

private:
    TextureCache() = default;
    ~TextureCache();
    std::string keyFor(const std::string& nameOrKey) const;
    std::map<std::string, Texture2D*> _textures;
};

} // namespace eng
