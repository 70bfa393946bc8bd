#pragma once
// The image pack compiled into each deliverable: 18 named bitmaps, read in place.
// Any thread (the pack is constant).

#include <cstddef>
#include <string>

namespace Brevane {

struct ImagePackEntry {
    std::string name;
    unsigned width = 0;
    unsigned height = 0;
    bool hasAlpha = false;
    const unsigned char* pixels = nullptr; // blue, green, red, alpha; bottom row first
};

const unsigned char* imagePackData();
size_t imagePackSize();

// Walks the pack's entries in stored order; false when no entry has the name or the pack is cut short.
bool findImagePackEntry(const unsigned char* pack, size_t size, const std::string& name, ImagePackEntry& entry);

}
