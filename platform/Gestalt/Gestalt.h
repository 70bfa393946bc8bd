#pragma once
// Stand-in for the system's Gestalt call: answers the operating-system version selectors from a fixed
// system version, which tests may change.

#include "../MacTypes.h"

enum : OSType {
    gestaltSystemVersionMajor = 0x73797331, // 'sys1'
    gestaltSystemVersionMinor = 0x73797332, // 'sys2'
    gestaltSystemVersionBugFix = 0x73797333, // 'sys3'
};
enum : OSErr { gestaltUndefSelectorErr = -5551 };

OSErr Gestalt(OSType selector, SInt32* response);

// The version the stand-in answers: 10.6.8 unless a test sets another.
void GestaltSetSystemVersion(SInt32 major, SInt32 minor, SInt32 bugFix);
