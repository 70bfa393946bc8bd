/*
 * Opens http and https addresses. The CFURL text is converted to UTF-8 and its scheme is checked.
 * The address then goes to the test handler if one is set, or else to xdg-open. xdg-open is
 * started with posix_spawnp, which searches PATH, with the address as its only argument and no
 * shell. The handler and its context share one mutex and are always read together.
 */
#include "LaunchServices/LaunchServices.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include <spawn.h>
#include <strings.h>
#include <sys/types.h>
#include <sys/wait.h>

extern char** environ;

namespace {

std::mutex g_lock;
LSOpenURLHandler g_handler = nullptr;
void* g_handlerContext = nullptr;

bool startsWithNoCase(const std::string& text, const char* prefix)
{
    const size_t length = std::strlen(prefix);
    return text.size() >= length && strncasecmp(text.c_str(), prefix, length) == 0;
}

bool isWebAddress(const std::string& address)
{
    for (const char* scheme : {"http://", "https://"}) {
        if (startsWithNoCase(address, scheme) && address.size() > std::strlen(scheme))
            return true;
    }
    return false;
}

OSStatus spawnOpener(const std::string& address)
{
    // argv needs mutable char pointers, so the program name and address are copied into local
    // storage.
    char program[] = "xdg-open";
    std::string argument = address;
    char* argv[] = {program, argument.data(), nullptr};
    pid_t child;
    // posix_spawnp returns an error number rather than setting errno; any failure is reported as
    // kLSUnknownErr.
    if (posix_spawnp(&child, program, nullptr, nullptr, argv, environ) != 0)
        return kLSUnknownErr;
    // The opener may run as long as the browser it starts; reap it whenever it ends.
    try {
        std::thread([child] {
            int status;
            // Retries when a signal interrupts the wait, so the child is reaped once it exits.
            while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (...) {
        // Without a thread the child stays a zombie until the process ends; the address is open all the same.
    }
    return noErr;
}

}

OSStatus LSOpenCFURLRef(CFURLRef url, CFURLRef* launchedURL)
{
    if (launchedURL)
        *launchedURL = nullptr;
    CFStringRef string = CFURLGetString(url);
    if (!string)
        return kLSDataErr;
    // Each UTF-16 unit needs at most three UTF-8 bytes, plus one for the terminator. A 10-unit
    // string gets a 31-byte buffer.
    std::string address(static_cast<size_t>(CFStringGetLength(string)) * 3 + 1, '\0');
    if (!CFStringGetCString(string, address.data(), static_cast<CFIndex>(address.size()), kCFStringEncodingUTF8))
        return kLSDataErr;
    // Trims the string to what CFStringGetCString actually wrote.
    address.resize(std::strlen(address.c_str()));
    if (!isWebAddress(address))
        return kLSApplicationNotFoundErr;
    LSOpenURLHandler handler;
    void* context;
    {
        // The handler is copied under the lock and called outside it, so the handler itself may
        // call LSSetOpenURLHandlerForTesting without deadlocking.
        std::lock_guard<std::mutex> guard(g_lock);
        handler = g_handler;
        context = g_handlerContext;
    }
    if (handler) {
        handler(address.c_str(), context);
        return noErr;
    }
    // Copying the address into spawnOpener's arguments can throw; any exception becomes
    // kLSUnknownErr rather than escaping.
    try {
        return spawnOpener(address);
    } catch (...) {
        return kLSUnknownErr;
    }
}

void LSSetOpenURLHandlerForTesting(LSOpenURLHandler handler, void* context)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_handler = handler;
    g_handlerContext = context;
}
