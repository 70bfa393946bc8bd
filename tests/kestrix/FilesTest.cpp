/*
 * Exercises the file helpers against real temporary folders: the per-product support folder under
 * HOME, whole-file reads with their retry pauses and size cap, atomic replacement through a
 * temporary file, and exclusive creation with exact reads and writes. ScopedHome and
 * RecordedPauses are scope guards that swap process-wide state (the HOME variable and
 * fileReadWhole's pause hook) for one test and put it back when destroyed, so they must be
 * declared before the calls they cover. readText and entryCount read results back through the code
 * under test and through the directory listing.
 */
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Kestrix/util/Files.h"
#include "tests/support/TempDir.h"

using TestSupport::TempDir;

namespace {

// Points HOME somewhere else for one test.
class ScopedHome {
public:
    // Keeps the previous HOME before changing it; a null value unsets the variable so the not-set
    // case can be tested.
    explicit ScopedHome(const char* value) : m_old(std::getenv("HOME"))
    {
        if (value)
            setenv("HOME", value, 1);
        else
            unsetenv("HOME");
    }
    ~ScopedHome() { setenv("HOME", m_old.c_str(), 1); }
private:
    std::string m_old;
};

// The hook lambda captures nothing, so it records into this global, which each RecordedPauses
// clears on entry.
std::vector<unsigned> g_pauses;

// Records fileReadWhole's pauses instead of sleeping them, for one test.
class RecordedPauses {
public:
    RecordedPauses()
    {
        g_pauses.clear();
        setFileReadWholePauseForTesting([](unsigned milliseconds) { g_pauses.push_back(milliseconds); });
    }
    // Clears the hook on exit so recording does not leak into later tests.
    ~RecordedPauses() { setFileReadWholePauseForTesting(nullptr); }
    const std::vector<unsigned>& pauses() const { return g_pauses; }
};

mode_t permissions(const std::string& path)
{
    struct stat info;
    // Keeps only the permission bits, so a folder with mode 040755 gives 0755; a failed stat
    // yields 0, which no expectation here accepts.
    return stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

void writeFile(const std::string& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

std::string readText(const std::string& path)
{
    char* buffer = nullptr;
    size_t size = 0;
    // Any read failure becomes a marker text that no expected content equals, so the comparison
    // fails visibly.
    if (fileReadWhole(path.c_str(), &buffer, &size) != 0)
        return "<failed>";
    std::string text(buffer, size);
    free(buffer);
    return text;
}

int entryCount(const std::string& folder)
{
    int count = 0;
    DIR* dir = opendir(folder.c_str());
    // Skips the . and .. entries, so a folder holding only the target counts 1.
    while (dirent* entry = readdir(dir))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            ++count;
    closedir(dir);
    return count;
}

}

TEST(SupportDirectory, CreatesMissingLevelsPrivatelyAndIsIdempotent)
{
    TempDir home;
    // Library exists beforehand with 0755, so the test can check that an existing level keeps its
    // mode while the created levels get 0700.
    mkdir((home.path() + "/Library").c_str(), 0755);
    ScopedHome scoped(home.path().c_str());
    char* path = supportDirectoryPath(164);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(std::string(path), home.path() + "/Library/Application Support/Brevane/164");
    EXPECT_EQ(permissions(home.path() + "/Library"), 0755u);
    EXPECT_EQ(permissions(home.path() + "/Library/Application Support/Brevane"), 0700u);
    EXPECT_EQ(permissions(path), 0700u);
    free(path);
    // A second call on the now existing tree must succeed as well.
    char* again = supportDirectoryPath(164);
    ASSERT_NE(again, nullptr);
    free(again);
}

TEST(SupportDirectory, FailsWithoutUsableHomeOrWhenALevelIsAFile)
{
    TempDir home;
    // Library is a plain file, so even a valid absolute HOME cannot have the folders created
    // beneath it.
    writeFile(home.path() + "/Library", "not a folder");
    const std::string homePath = home.path();
    // Unset, empty and relative HOME all fail, and so does the real home whose Library is a file.
    const char* homes[] = {nullptr, "", "relative/home", homePath.c_str()};
    for (const char* value : homes) {
        ScopedHome scoped(value);
        EXPECT_EQ(supportDirectoryPath(164), nullptr) << (value ? value : "(unset)");
    }
}

TEST(FileReadWhole, ReadsWholeFilesIncludingEmptyOnes)
{
    TempDir dir;
    const std::string content("abc\0def", 7);
    writeFile(dir.path() + "/f", content);
    writeFile(dir.path() + "/empty", "");
    RecordedPauses recorded;
    EXPECT_EQ(readText(dir.path() + "/f"), content);
    EXPECT_EQ(readText(dir.path() + "/empty"), "");
    // No pause was recorded, so both files, the empty one included, were read on the first
    // attempt.
    EXPECT_TRUE(recorded.pauses().empty()) << "an empty file is read at the first attempt";
}

TEST(FileReadWhole, FailsAfterEightAttemptsOnMissingFileOrFolder)
{
    TempDir dir;
    for (const std::string& path : {dir.path() + "/missing", dir.path()}) {
        char* buffer = nullptr;
        size_t size = 0;
        RecordedPauses recorded;
        EXPECT_EQ(fileReadWhole(path.c_str(), &buffer, &size), -1);
        // Eight attempts fail, each followed by a pause that doubles from 1 ms to 128 ms, before
        // -1 comes back with no buffer; a folder fails the same way as a missing file.
        EXPECT_EQ(recorded.pauses(), (std::vector<unsigned>{1, 2, 4, 8, 16, 32, 64, 128})) << path;
        EXPECT_EQ(buffer, nullptr);
    }
}

TEST(FileReadWhole, RefusesFilesOverTheCap)
{
    TempDir dir;
    const std::string path = dir.path() + "/big";
    writeFile(path, "");
    // truncate extends the empty file to one byte over kFileReadWholeLimit without writing that
    // data, so the cap is tested cheaply.
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(kFileReadWholeLimit) + 1), 0);
    char* buffer = nullptr;
    size_t size = 0;
    EXPECT_EQ(fileReadWhole(path.c_str(), &buffer, &size), -1);
}

TEST(FileWriteAtomic, ReplacesTargetAndLeavesNoTemporary)
{
    TempDir dir;
    const std::string target = dir.path() + "/answer";
    writeFile(target, "old content that is longer");
    ASSERT_EQ(fileWriteAtomic(target.c_str(), "new", 3), 0);
    EXPECT_EQ(readText(target), "new");
    // A zero-length write also replaces the file, leaving it empty.
    ASSERT_EQ(fileWriteAtomic(target.c_str(), "", 0), 0);
    EXPECT_EQ(readText(target), "");
    // Only the target remains in the folder, so no temporary file was left behind by either write.
    EXPECT_EQ(entryCount(dir.path()), 1);
}

TEST(FileWriteAtomic, FailureLeavesTargetAndFolderUntouched)
{
    TempDir dir;
    // The target is a non-empty folder: rename fails after the temporary was written.
    const std::string target = dir.path() + "/folder";
    mkdir(target.c_str(), 0700);
    writeFile(target + "/inside", "x");
    EXPECT_EQ(fileWriteAtomic(target.c_str(), "data", 4), -1);
    // Still only the folder itself: the temporary written before the failed rename is gone.
    EXPECT_EQ(entryCount(dir.path()), 1);
    // A missing parent folder and a null path both fail with -1.
    EXPECT_EQ(fileWriteAtomic((dir.path() + "/missing/file").c_str(), "data", 4), -1);
    EXPECT_EQ(fileWriteAtomic(nullptr, "data", 4), -1);
}

TEST(FileHandles, CreateExclusiveRefusesExistingFileAndReadPastEndFails)
{
    TempDir dir;
    const std::string path = dir.path() + "/f";
    FileHandle* file = nullptr;
    ASSERT_EQ(fileCreateExclusive(path.c_str(), &file), 0);
    ASSERT_EQ(fileWriteAll(file, "12345", 5), 0);
    // A zero-length write succeeds and leaves the file unchanged.
    EXPECT_EQ(fileWriteAll(file, "", 0), 0);
    char buffer[8];
    // After the writes the handle is at the end of the file, so asking for exactly one more byte
    // fails with a negative result.
    EXPECT_LT(fileReadExactly(file, buffer, 1), 0);
    fileClose(file);
    EXPECT_EQ(readText(path), "12345");
    // A non-null dummy, so the test can see that a refused create resets the out pointer to
    // nullptr.
    FileHandle* second = reinterpret_cast<FileHandle*>(1);
    // An existing file gives EEXIST, while a null out pointer gives -1, so callers can tell the
    // two apart.
    EXPECT_EQ(fileCreateExclusive(path.c_str(), &second), EEXIST);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(fileCreateExclusive(path.c_str(), nullptr), -1);
}
