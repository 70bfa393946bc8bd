#pragma once
// Test controls of the bundle stand-in (not part of the platform's interface): the main bundle of the
// process, so code that asks which host it runs in can be tested as each host.

#include "CoreFoundation/CFBundle.h"

// Makes the main bundle the folder at path with that information dictionary (null: none). A null path
// restores the executable's own bundle.
void CFBundleSetMainBundleForTesting(const char* path, CFDictionaryRef info);
// Makes the main bundle the folder at path, its information holding only that identifier (null: a
// bundle without an identifier).
void CFBundleTestSetMainBundle(const char* path, const char* identifier);
// Leaves the process without a main bundle, as when its executable cannot be found.
void CFBundleTestRemoveMainBundle(void);
