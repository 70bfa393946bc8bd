#pragma once
// Carbon stand-in: QuickDraw values, four-character codes and the status codes the Carbon calls answer.

#include "MacTypes.h"

// A four-character code from its text, so that codes read as the platform writes them ('hiob').
constexpr FourCharCode CarbonFourCC(const char (&c)[5])
{
    return (FourCharCode(UInt8(c[0])) << 24) | (FourCharCode(UInt8(c[1])) << 16) | (FourCharCode(UInt8(c[2])) << 8) |
           FourCharCode(UInt8(c[3]));
}

// QuickDraw's point and rectangle: 16-bit integers, vertical first; y grows downwards.
struct Point {
    SInt16 v;
    SInt16 h;
};

struct Rect {
    SInt16 top;
    SInt16 left;
    SInt16 bottom;
    SInt16 right;
};

enum : OSStatus {
    errUnknownControl = -30584,
    errInvalidWindowRef = -5600,
    eventInternalErr = -9868,
    eventParameterNotFoundErr = -9870,
    eventNotHandledErr = -9874,
    eventHandlerAlreadyInstalledErr = -9866,
    hiObjectClassExistsErr = -22080,
    hiObjectClassHasInstancesErr = -22081,
    hiObjectClassNotFoundErr = -22084, // no class of that identifier is registered
    errDataNotSupported = -30580,
    nibResourceNotFound = -10961,
    nibWindowNotFound = -10962,
    eventParameterTypeMismatchErr = -9869, // a parameter is read with another type than it was set with
};
