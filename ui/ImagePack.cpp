/*
 * Finds a named bitmap by walking the pack's entries from the front, checking each one against the
 * bytes left before any of it is read. The pack starts with a one-byte entry count. Each entry is
 * a one-byte name length, the name, an eight-byte header and width × height × 4 pixel bytes.
 */
#include "ui/ImagePack.h"

extern "C" const unsigned char lumivo_image_pack[];
extern "C" const unsigned char lumivo_image_pack_end[];

namespace Brevane {

const unsigned char* imagePackData() { return lumivo_image_pack; }

size_t imagePackSize() { return static_cast<size_t>(lumivo_image_pack_end - lumivo_image_pack); }

bool findImagePackEntry(const unsigned char* pack, size_t size, const std::string& name, ImagePackEntry& entry)
{
    if (size < 1)
        return false;
    const unsigned count = pack[0];
    size_t at = 1;
    for (unsigned i = 0; i < count; ++i) {
        // at never passes size, so these subtractions cannot wrap.
        if (size - at < 1)
            return false;
        const size_t nameLength = pack[at];
        // Of the eight header bytes, width and height are big-endian in bytes 0 to 3 and the alpha
        // flag is byte 4; the rest are not read.
        if (size - at < 1 + nameLength + 8)
            return false;
        const char* entryName = reinterpret_cast<const char*>(pack + at + 1);
        const unsigned char* header = pack + at + 1 + nameLength;
        const unsigned width = static_cast<unsigned>(header[0] << 8 | header[1]);
        const unsigned height = static_cast<unsigned>(header[2] << 8 | header[3]);
        // Example: a three-letter name at 2×1 pixels gives 8 pixel bytes, so that entry spans 1 +
        // 3 + 8 + 8 = 20 bytes.
        const size_t pixelBytes = static_cast<size_t>(width) * height * 4;
        const size_t pixelsAt = at + 1 + nameLength + 8;
        if (size - pixelsAt < pixelBytes)
            return false;
        if (name.size() == nameLength && name.compare(0, nameLength, entryName, nameLength) == 0) {
            entry.name.assign(entryName, nameLength);
            entry.width = width;
            entry.height = height;
            entry.hasAlpha = header[4] != 0;
            entry.pixels = pack + pixelsAt;
            return true;
        }
        at = pixelsAt + pixelBytes;
    }
    return false;
}

}
