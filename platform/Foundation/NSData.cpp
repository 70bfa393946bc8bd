/*
 * Copies the caller's bytes into the owned vector at construction or append; a null pointer gives
 * empty data or no change, whatever length is passed.
 */
#include "Foundation/NSData.h"

NSData::NSData(const void* bytes, size_t length)
    : m_bytes(static_cast<const unsigned char*>(bytes), static_cast<const unsigned char*>(bytes) + (bytes ? length : 0))
{
}

NSMutableData::NSMutableData(size_t capacity) { m_bytes.reserve(capacity); }

void NSMutableData::appendBytes(const void* bytes, size_t length)
{
    if (bytes && length > 0)
        m_bytes.insert(m_bytes.end(), static_cast<const unsigned char*>(bytes),
                       static_cast<const unsigned char*>(bytes) + length);
}
