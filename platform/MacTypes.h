#pragma once
// Stand-in for the platform's basic types and the status codes every framework shares, so that the
// framework stand-ins can be included together.

#include <cstdint>

typedef unsigned char Boolean;
typedef uint8_t UInt8;
typedef int8_t SInt8;
typedef uint16_t UInt16;
typedef int16_t SInt16;
typedef uint32_t UInt32;
typedef int32_t SInt32;
typedef uint64_t UInt64;
typedef int64_t SInt64;
typedef float Float32;
typedef double Float64;
typedef UInt8 Byte;
typedef char* Ptr;
typedef Ptr* Handle;

typedef SInt16 OSErr;
typedef SInt32 OSStatus;
typedef UInt32 FourCharCode;
typedef FourCharCode OSType;

enum : SInt32 {
    noErr = 0,
    unimpErr = -4,
    paramErr = -50,
    memFullErr = -108,
};
