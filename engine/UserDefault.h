#pragma once
// The key-value settings store: bool, int and string values under text keys, kept in
// "UserDefault.xml" in the writable path. Every setter writes through to memory; flush() saves the
// file atomically (temporary file, then rename). A file that cannot be parsed is logged, read as empty
// and reported by isFileDamaged() (the game moves it aside at start).
#include <map>
#include <string>

namespace eng {

class UserDefault {
public:
    static UserDefault* getInstance();

    bool getBoolForKey(const std::string& key) const;                 // false when missing
    bool getBoolForKey(const std::string& key, bool defaultValue) const;
    int getIntegerForKey(const std::string& key) const;               // 0 when missing
    int getIntegerForKey(const std::string& key, int defaultValue) const;
    std::string getStringForKey(const std::string& key) const;        // "" when missing
    std::string getStringForKey(const std::string& key, const std::string& defaultValue) const;

    void setBoolForKey(const std::string& key, bool value);
    void setIntegerForKey(const std::string& key, int value);
    void setStringForKey(const std::string& key, const std::string& value);
    void deleteValueForKey(const std::string& key);

    bool flush();                     // false (and logged) when the file cannot be written
    std::string getFilePath() const;  // writable path + "UserDefault.xml"

    // True when the file exists but could not be read as a settings file (its values then read as
    // missing); false again after a successful flush() has written a sound one.
    bool isFileDamaged() const;

    // Forgets what is in memory and reads the file again from the current writable path
    // (tests call it after pointing the writable path at a fresh folder).
    void reload();

private:
    UserDefault();
    void ensureLoaded() const;
    mutable bool _loaded = false;
    mutable bool _damaged = false;
    mutable std::string _loadedFrom;
    mutable std::map<std::string, std::string> _values;   // typed on read
};

} // namespace eng
