/*
 * Wraps POSIX file calls for the per-user support folder, whole-file reading, atomic replacement
 * and finding the bundle. FileHandle carries one descriptor between fileCreateExclusive, the read
 * and write loops and fileClose, and readWholeOnce and fileWriteAtomic build on those loops.
 * fileReadWhole retries readWholeOnce with doubling pauses that a test hook can replace.
 * bundlePath finds this module through dladdr and caches the bundle folder derived from its file.
 */
#include "Kestrix/util/Files.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Kestrix/util/Threads.h"

struct FileHandle {
    int fd;
};

namespace {

// The folder that holds a bundle's code on this platform and architecture.
#if defined(__i386__)
const char kBundleCodeFolder[] = "/Contents/i386-linux";
#else
const char kBundleCodeFolder[] = "/Contents/x86_64-linux";
#endif

// 0 when path is a folder or was made one; -1 otherwise.
int ensureDirectory(const std::string& path)
{
    struct stat info;
    // A path that exists counts only when it is a folder; any error other than its absence fails.
    if (stat(path.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode) ? 0 : -1;
    if (errno != ENOENT)
        return -1;
    // Owner-only permissions, before the umask.
    if (mkdir(path.c_str(), 0700) == 0)
        return 0;
    // Another thread or process may have made it between the look-up and mkdir.
    if (errno == EEXIST && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        return 0;
    return -1;
}

// Null means real sleeps; the atomic lets the hook be set while another thread reads it.
std::atomic<void (*)(unsigned)> g_read_whole_pause{nullptr};

void sleepMilliseconds(unsigned ms)
{
    struct timespec t{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    // nanosleep writes the unslept rest back into t, so an interrupted sleep resumes for what
    // remains; 1500 ms becomes 1 s and 500000000 ns.
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

// One attempt of fileReadWhole; 0 on success.
int readWholeOnce(const char* path, char** buffer, size_t* size)
{
    int fd;
    do {
        fd = open(path, O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    FileHandle file{fd};
    struct stat info;
    int result = -1;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        const off_t end = lseek(fd, 0, SEEK_END);
        // The size comes from seeking to the end, and then the file is rewound; anything over
        // kFileReadWholeLimit fails, which also keeps the length within the int that
        // fileReadExactly takes.
        if (end >= 0 && static_cast<uint64_t>(end) <= kFileReadWholeLimit && lseek(fd, 0, SEEK_SET) == 0) {
            const size_t length = static_cast<size_t>(end);
            // One byte for an empty file keeps the returned buffer non-null.
            char* data = static_cast<char*>(std::malloc(length > 0 ? length : 1));
            if (data && fileReadExactly(&file, data, static_cast<int>(length)) == 0) {
                *buffer = data;
                *size = length;
                result = 0;
            } else
                std::free(data);
        }
    }
    // The handle lives on the stack, so the descriptor is closed directly rather than through
    // fileClose.
    close(fd);
    return result;
}

}

char* supportDirectoryPath(int productId)
{
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/')
        return nullptr;
    try {
        std::string path(home);
        const std::string levels[] = {"Library", "Application Support", "Brevane", std::to_string(productId)};
        // Levels are created in order from HOME down, so each one has its parent.
        for (const std::string& level : levels) {
            path += "/";
            path += level;
            if (ensureDirectory(path) != 0)
                return nullptr;
        }
        // strdup gives the malloc'd copy that the caller frees.
        return strdup(path.c_str());
    } catch (...) {
        return nullptr;
    }
}

int fileCreateExclusive(const char* path, FileHandle** handle)
{
    if (!handle)
        return -1;
    *handle = nullptr;
    FileHandle* file = new (std::nothrow) FileHandle;
    if (!file)
        return -1;
    int fd;
    do {
        fd = open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int error = errno;
        delete file;
        // errno is saved before delete, so freeing the handle cannot change the reported error.
        return error;
    }
    file->fd = fd;
    *handle = file;
    return 0;
}

void fileClose(FileHandle* file)
{
    if (!file)
        return;
    close(file->fd);
    delete file;
}

int fileWriteAll(FileHandle* file, const void* bytes, int length)
{
    const char* p = static_cast<const char*>(bytes);
    int left = length;
    while (left > 0) {
        const ssize_t written = write(file->fd, p, static_cast<size_t>(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return written < 0 ? -1 : -2; // no progress is a failure, never a loop
        p += written;
        left -= static_cast<int>(written);
    }
    return 0;
}

int fileReadExactly(FileHandle* file, void* buffer, int length)
{
    char* p = static_cast<char*>(buffer);
    int left = length;
    while (left > 0) {
        const ssize_t got = read(file->fd, p, static_cast<size_t>(left));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return got < 0 ? -1 : -2; // end of file before all bytes: a short read is a failure
        p += got;
        left -= static_cast<int>(got);
    }
    return 0;
}

int fileReadWhole(const char* path, char** buffer, size_t* size)
{
    if (!path || !buffer || !size)
        return -1;
    // Pauses double after each failure, 1, 2, 4 ... 128 ms, so eight failures wait 255 ms in all,
    // including the pause after the last one.
    unsigned pause = 1;
    for (int attempt = 0; attempt < 8; ++attempt) {
        if (readWholeOnce(path, buffer, size) == 0)
            return 0;
        if (void (*testPause)(unsigned) = g_read_whole_pause.load())
            testPause(pause);
        else
            sleepMilliseconds(pause);
        pause *= 2;
    }
    return -1;
}

void setFileReadWholePauseForTesting(void (*pause)(unsigned milliseconds)) { g_read_whole_pause = pause; }

int fileWriteAtomic(const char* target, const void* bytes, int length)
{
    if (!target || length < 0 || (length > 0 && !bytes))
        return -1;
    std::string temporary;
    try {
        const MonotonicTime now = monotonicTicks();
        const unsigned long long ns = now.seconds * 1000000000ull + now.nanoseconds;
        // The name joins the target, the process id and the monotonic nanoseconds, as in
        // target.1234.5000000000, so it sits beside the target and rename stays within one folder.
        temporary = std::string(target) + "." + std::to_string(getpid()) + "." + std::to_string(ns);
    } catch (...) {
        return -1;
    }
    FileHandle* file = nullptr;
    if (fileCreateExclusive(temporary.c_str(), &file) != 0)
        return -1;
    const bool written = fileWriteAll(file, bytes, length) == 0;
    fileClose(file);
    // The temporary file is removed on any failure after its creation, and rename runs only once
    // every byte was written.
    if (!written || rename(temporary.c_str(), target) != 0) {
        unlink(temporary.c_str());
        return -1;
    }
    return 0;
}

namespace {
// An object of this module, whose address dladdr maps to the module's file.
const int g_anchor = 0;

// The bundle folder for a code file's path, as described in Files.h.
std::string bundleOfCodePath(const std::string& path)
{
    // The last "/" not preceded by a backslash and standing after the first 16 characters.
    for (size_t i = path.size(); i-- > 16;) {
        // Example: /a/b/X.vst3/Contents/x86_64-linux/X.so is cut at its last slash to
        // /a/b/X.vst3/Contents/x86_64-linux, and dropping the suffix gives /a/b/X.vst3.
        if (path[i] != '/' || path[i - 1] == '\\')
            continue;
        std::string folder = path.substr(0, i);
        const size_t suffix = sizeof kBundleCodeFolder - 1;
        if (folder.size() >= suffix && folder.compare(folder.size() - suffix, suffix, kBundleCodeFolder) == 0)
            return folder.substr(0, folder.size() - suffix);
        // Only the last qualifying slash is tried; a folder without the suffix keeps the whole
        // path.
        break;
    }
    return path;
}
}

const char* bundlePath()
{
    // Freed with the module that holds it, so unloading a plug-in leaves nothing behind.
    static std::mutex lock;
    static std::string cached;
    std::lock_guard<std::mutex> guard(lock);
    // An empty cache means no success yet; failures are not cached, so a later call tries again.
    if (!cached.empty())
        return cached.c_str();
    Dl_info info;
    if (dladdr(&g_anchor, &info) == 0 || !info.dli_fname || !info.dli_fname[0])
        return nullptr;
    try {
        cached = bundleOfCodePath(info.dli_fname);
    } catch (...) {
        cached.clear();
        return nullptr;
    }
    // After a success the string never changes, so the returned pointer stays valid while the
    // module is loaded.
    return cached.c_str();
}
