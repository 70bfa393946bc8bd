#pragma once
// Temporary folders for tests: made fresh under the system's temporary folder, removed with their contents.

#include <string>

namespace TestSupport {

// Makes a new empty folder and returns its path; throws on failure.
std::string makeTempDir(const char* prefix);

// Removes a folder and everything below it; missing paths are ignored.
void removeTree(const std::string& path);

// An owned temporary folder, removed when it goes.
class TempDir {
public:
    explicit TempDir(const char* prefix = "lumivo-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return m_path; }
private:
    std::string m_path;
};

// The HOME folder the test main made for this process.
const std::string& testHome();

}
