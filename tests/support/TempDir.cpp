/*
 * Makes uniquely named folders with mkdtemp and deletes whole trees with nftw; TempDir pairs one
 * such folder with the lifetime of an object.
 */
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <stdexcept>
#include <vector>

#include <ftw.h>
#include <unistd.h>

namespace TestSupport {

std::string makeTempDir(const char* prefix)
{
    const char* tmp = std::getenv("TMPDIR");
    // TMPDIR counts only when it is an absolute path; unset, empty or relative values fall back to
    // /tmp.
    std::string pattern = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/" + prefix + ".XXXXXX";
    // mkdtemp replaces the X's in place, so it needs a writable NUL-terminated copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data()))
        throw std::runtime_error("mkdtemp failed for " + pattern);
    return std::string(buffer.data());
}

namespace {
int removeEntry(const char* path, const struct stat*, int, struct FTW*)
{
    ::remove(path);
    return 0;
}
}

void removeTree(const std::string& path)
{
    // Contents are visited before their folder (FTW_DEPTH) and links are removed themselves rather
    // than followed (FTW_PHYS); any removal that fails is ignored.
    if (!path.empty())
        nftw(path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

TempDir::TempDir(const char* prefix) : m_path(makeTempDir(prefix)) {}

TempDir::~TempDir() { removeTree(m_path); }

}
