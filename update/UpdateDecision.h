#pragma once
// The editor's update decision: reads the answer and skip files, compares the offered version with the
// plug-in's and with the running system, and opens the update window when an update should be offered.
// Main thread.

#include <cstdint>
#include <string>

#include "Kestrix/PlugIn.h"

// Up to three numbers separated by dots as a * 65536 + b * 256 + c (so 1.256.0 counts as 2.0.0);
// missing or unreadable numbers count as 0, numbers past the third are ignored.
int64_t parseVersion(const std::string& text);
// Up to four numbers, each taken as its low 16 bits: a << 48 | b << 32 | c << 16 | d, the layout of
// hostOsVersion().
uint64_t parseSystemVersion(const std::string& text);

// Runs the decision for the editor of product productId at version own; may call showUpdateDialog.
// Never throws.
void checkForUpdates(int productId, const Brevane::PlugIn::VersionInfo& own);
