#pragma once
// Stand-in for NSThread's class-level queries.

#include "CoreFoundation/CFRunLoop.h"
#include "Foundation/NSObject.h"

class NSThread : public NSObject {
public:
    // True on the process's main thread, the one that runs CFRunLoopGetMain().
    static bool isMainThread() { return _CFIsMainThread(); }
};
