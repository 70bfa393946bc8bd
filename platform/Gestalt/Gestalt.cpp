/*
 * Answers the three version selectors from atomics that GestaltSetSystemVersion overwrites, so
 * tests can change the version while other threads read it. Each part is stored separately, so a
 * reader between the stores may see old and new parts mixed.
 */
#include "Gestalt.h"

#include <atomic>

namespace {
std::atomic<SInt32> g_major{10};
std::atomic<SInt32> g_minor{6};
std::atomic<SInt32> g_bugfix{8};
}

OSErr Gestalt(OSType selector, SInt32* response)
{
    // A null response is reported as an unknown selector.
    if (!response)
        return gestaltUndefSelectorErr;
    switch (selector) {
    case gestaltSystemVersionMajor: *response = g_major.load(); return noErr;
    case gestaltSystemVersionMinor: *response = g_minor.load(); return noErr;
    case gestaltSystemVersionBugFix: *response = g_bugfix.load(); return noErr;
    default: return gestaltUndefSelectorErr;
    }
}

void GestaltSetSystemVersion(SInt32 major, SInt32 minor, SInt32 bugFix)
{
    g_major.store(major);
    g_minor.store(minor);
    g_bugfix.store(bugFix);
}
