/*
 * NSData owns a copy of its bytes in a vector, and NSMutableData adds appending and resizing. An
 * empty buffer reports a null bytes pointer.
 */
#pragma once
// Stand-in for NSData and NSMutableData: owned byte buffers.

#include <cstddef>
#include <vector>

#include "Foundation/NSObject.h"

class NSData : public NSObject {
public:
    NSData(const void* bytes, size_t length);
    const void* bytes() const { return m_bytes.empty() ? nullptr : m_bytes.data(); }
    size_t length() const { return m_bytes.size(); }

protected:
    NSData() = default;
    std::vector<unsigned char> m_bytes;
};

class NSMutableData : public NSData {
public:
    explicit NSMutableData(size_t capacity);
    void appendBytes(const void* bytes, size_t length);
    // Growing fills the new bytes with zeros.
    void setLength(size_t length) { m_bytes.resize(length); }
};
