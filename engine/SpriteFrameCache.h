#pragma once
// Sprite frames by name, read from sprite sheets: property lists in the usual texture-packer form
// (a "frames" dictionary of frame rectangles, offsets, original sizes and rotation, and "metadata"
// naming the texture, looked up beside the sheet). Sizes in the sheet are pixels; frames are kept
// in points. The cache remembers which sheet each frame came from so that a sheet can be unloaded.
//
// A sheet that repeats a frame name of a sheet loaded before shows its own frame under that name while
// it is loaded; unloading it gives the name back to the frame of the sheet that provided it before
// (the sheets providing a name form a stack, in load order). A frame added by hand under a name
// replaces whatever the sheets provided for it and belongs to no sheet.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "SpriteFrame.h"

namespace eng {

class SpriteFrameCache {
public:
    static SpriteFrameCache* getInstance();

    // Reads a sheet (a name looked up in the resolution search order, or an absolute path). A sheet
    // already loaded is not read again. False, with a log line naming the sheet, when the sheet or
    // its texture is missing or the sheet holds no frames dictionary.
    bool addSpriteFramesWithFile(const std::string& plist);
    bool isSpriteFramesWithFileLoaded(const std::string& plist) const;

    void addSpriteFrame(SpriteFrame* frame, const std::string& name);
    SpriteFrame* getSpriteFrameByName(const std::string& name) const;   // null when unknown
    // The name of a cached frame showing exactly this rectangle (points) of this texture; "" when none.
    std::string findFrameName(const Texture2D* texture, const Rect& rect) const;

    // Removes the frames the sheet added; a name another loaded sheet also provides shows that sheet's
    // frame again.
    void removeSpriteFramesFromFile(const std::string& plist);
    void removeSpriteFrameByName(const std::string& name);
    void removeSpriteFrames();

    size_t getSpriteFrameCount() const { return _frames.size(); }

private:
    SpriteFrameCache() = default;
    struct Provided {
        std::string sheet;     // sheet key
        SpriteFrame* frame;    // retained
    };
    std::string sheetKey(const std::string& plist) const;
    void setCurrent(const std::string& name, SpriteFrame* frame);   // null removes the name
    void provide(const std::string& sheet, const std::string& name, SpriteFrame* frame);
    void forgetProviders(const std::string& name);
    std::map<std::string, SpriteFrame*> _frames;                  // what each name shows; retained
    std::map<std::string, std::vector<Provided>> _providers;      // frame name -> sheets, in load order
    std::map<std::string, std::set<std::string>> _sheets;         // sheet key -> frame names
};

} // namespace eng
