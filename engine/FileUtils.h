#pragma once
// File access for the engine and the game: the writable path, the packaged resources with their
// resolution search order, whole-file reads and writes, and value-map files (XML property lists).
//
// The writable path defaults to $APP_WRITABLE_PATH, else $XDG_DATA_HOME/debtgame/ (~/.local/share/debtgame/);
// the resource root defaults to $APP_RESOURCE_PATH, else the folder the build assembled.
#include <cstdint>
#include <string>
#include <vector>

#include "Value.h"

namespace eng {

using Data = std::vector<uint8_t>;

class FileUtils {
public:
    static FileUtils* getInstance();

    // Ends in "/"; created when missing.
    std::string getWritablePath() const;
    void setWritablePath(const std::string& path);
    // Ends in "/".
    std::string getResourceRoot() const;
    void setResourceRoot(const std::string& path);

    // Folders (relative to the resource root) in which a bare name is looked up, in order; replaces the
    // default order (which is just the root itself). The root itself is always tried last.
    void setSearchResolutionsOrder(const std::vector<std::string>& folders);
    const std::vector<std::string>& getSearchResolutionsOrder() const;

    // An absolute path is returned as it is when the file exists; a relative name is looked up in the
    // search order. "" when nothing is found.
    std::string fullPathForFilename(const std::string& name) const;

    bool isFileExist(const std::string& path) const;  // absolute, or looked up like fullPathForFilename
    bool isDirectoryExist(const std::string& path) const;
    bool createDirectory(const std::string& path) const;  // with parents
    Data getDataFromFile(const std::string& path) const;  // empty when missing or unreadable
    std::string getStringFromFile(const std::string& path) const;
    // Writes go to a temporary file beside the target that is then renamed into place.
    bool writeDataToFile(const Data& data, const std::string& fullPath) const;
    bool writeStringToFile(const std::string& text, const std::string& fullPath) const;
    bool removeFile(const std::string& fullPath) const;
    bool renameFile(const std::string& from, const std::string& to) const;

    // Value-map files: an XML property list (dict, array, string, integer, real, true/false). Any text
    // survives a round trip. A missing or unparsable file reads as an empty map (logged when unparsable).
    ValueMap getValueMapFromFile(const std::string& path) const;
    bool writeValueMapToFile(const ValueMap& map, const std::string& fullPath) const;
    ValueVector getValueVectorFromFile(const std::string& path) const;
    // Parses value-map text (the bytes of such a file; `name` only for the log). False, with `out`
    // empty, when the text is not a property list whose top value is a dict.
    static bool parseValueMap(const Data& data, ValueMap& out, const std::string& name);
    bool writeValueVectorToFile(const ValueVector& vector, const std::string& fullPath) const;

    // Back to the defaults above (tests use it between cases).
    void reset();

private:
    FileUtils();
    std::string _writablePath;
    std::string _resourceRoot;
    std::vector<std::string> _searchOrder;
};

} // namespace eng
