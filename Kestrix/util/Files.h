#pragma once
// The per-user support folder, whole-file reading, atomic file replacement and the bundle path.
// Every function reports failure by its result and never throws.

#include <cstddef>

struct FileHandle;

// The per-user support folder $HOME/Library/Application Support/Brevane/<productId>, created where
// missing (0700). A new malloc'd text the caller frees, or null on failure (no HOME, a relative HOME,
// a level that exists but is not a folder, a failed creation).
char* supportDirectoryPath(int productId);

// Creates a new file for reading and writing (0666 before the umask), failing when it exists.
// 0 with the handle; the system error number when it cannot be created; -1 without a place or memory.
int fileCreateExclusive(const char* path, FileHandle** handle);
void fileClose(FileHandle* file);
// Writes all bytes; 0 on success (also for length <= 0), a negative result otherwise.
int fileWriteAll(FileHandle* file, const void* bytes, int length);
// Reads exactly length bytes; 0 on success, a negative result otherwise (end of file included).
int fileReadExactly(FileHandle* file, void* buffer, int length);

// The largest file fileReadWhole reads.
constexpr size_t kFileReadWholeLimit = 16u * 1024u * 1024u;

// Reads a whole regular file, up to 8 attempts with 1, 2, 4 ... 128 ms sleeps after each failure.
// 0 with a malloc'd buffer (free() it; non-null even for an empty file) and its size; -1 after the
// eighth failure. Files that are not regular or larger than kFileReadWholeLimit fail.
int fileReadWhole(const char* path, char** buffer, size_t* size);
// Test hook: what fileReadWhole calls for each pause instead of sleeping; null restores the sleep.
void setFileReadWholePauseForTesting(void (*pause)(unsigned milliseconds));

// Replaces the target's content at once through a temporary file and rename. 0 on success, -1 on
// failure, with the target untouched and no temporary file left.
int fileWriteAtomic(const char* target, const void* bytes, int length);

// The folder of the bundle that holds this code (the file's folder with "/Contents/x86_64-linux", or
// "/Contents/i386-linux" in the 32-bit build, cut off), or the code file's own path when it lies in no
// bundle; null when it cannot be found.
// Cached after the first success; safe from any thread.
const char* bundlePath();
