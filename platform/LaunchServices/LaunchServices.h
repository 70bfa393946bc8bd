#pragma once
// Stand-in for Launch Services' opening of a URL: a web address opens in the user's browser through
// xdg-open, started directly (never through a shell). Only http and https addresses are opened; no
// other scheme reaches any program.

#include "CoreFoundation/CFBundle.h"
#include "MacTypes.h"

enum : OSStatus {
    kLSUnknownErr = -10810,
    kLSApplicationNotFoundErr = -10814, // not an http or https address
    kLSDataErr = -10817,                // no URL, or a URL without an address text
};

// noErr once xdg-open has been started; it runs on by itself and is reaped when it ends. launchedURL is
// not filled (the stand-in cannot tell which application answered) and may be null.
OSStatus LSOpenCFURLRef(CFURLRef url, CFURLRef* launchedURL);

// Test control (not part of the platform's interface): while a handler is set, an address that would
// be opened goes to it instead of xdg-open. Null restores xdg-open.
typedef void (*LSOpenURLHandler)(const char* address, void* context);
void LSSetOpenURLHandlerForTesting(LSOpenURLHandler handler, void* context);
