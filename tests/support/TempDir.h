#pragma once
// A fresh folder under /tmp that is removed (with its content) when the object goes away.
#include <string>

namespace testing_support {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return _path; }   // ends in "/"
    std::string file(const std::string& name) const { return _path + name; }

private:
    std::string _path;
};

} // namespace testing_support
