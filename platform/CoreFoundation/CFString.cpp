/*
 * Turns bytes in one of four encodings into UTF-8 text held by __CFString objects, and turns that
 * text back into bytes. UTF-8 and ASCII input are checked here; ISO Latin 1 and Mac OS Roman go
 * through iconv. Every public function first passes its argument through asString, so null or a
 * non-string object reads as a missing string. Lengths are counted in UTF-16 units by scanning the
 * UTF-8 on each call. Comparison works on the UTF-8 bytes. Constant strings come from one
 * process-wide table, so the same text always gives the same object.
 */
#include "CoreFoundation/CFString.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>

#include <iconv.h>

#include "CoreFoundation/CFInternal.h"

namespace {

// Number of UTF-16 units of valid UTF-8 text, or -1 when it is not valid.
CFIndex utf16Length(const std::string& text)
{
    // For example, the bytes C3 A9 give one unit and F0 9F 98 80 give two, so together they count
    // 3. Overlong forms, surrogate code points and values above 0x10FFFF give -1.
    CFIndex units = 0;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        size_t extra;
        uint32_t min;
        uint32_t code;
        if (c < 0x80) {
            extra = 0, min = 0, code = c;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1, min = 0x80, code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2, min = 0x800, code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3, min = 0x10000, code = c & 0x07;
        } else
            return -1;
        // The lead byte needs extra continuation bytes after it, so the last one must sit at index
        // i + extra, which is below size. Text cut short in the middle of a character fails here.
        if (i + extra >= text.size())
            return -1;
        for (size_t k = 1; k <= extra; ++k) {
            const unsigned char cc = static_cast<unsigned char>(text[i + k]);
            if ((cc & 0xC0) != 0x80)
                return -1;
            code = code << 6 | (cc & 0x3F);
        }
        // Example: C0 80 decodes to 0, which is below its minimum of 0x80, so it is rejected as
        // overlong.
        if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return -1;
        // Code points above the Basic Multilingual Plane take a surrogate pair in UTF-16.
        units += code >= 0x10000 ? 2 : 1;
        i += extra + 1;
    }
    return units;
}

// Converts with iconv; false on any byte sequence that has no counterpart.
bool convert(const char* to, const char* from, const char* bytes, size_t length, std::string& out)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    // Each iconv call fills at most one 256-byte chunk. E2BIG only means the chunk is full, so the
    // loop appends it and goes on. Any other error, such as an invalid or incomplete sequence,
    // stops the loop, and the output so far is kept but reported as false.
    out.clear();
    char* in = const_cast<char*>(bytes);
    size_t inLeft = length;
    bool ok = true;
    char chunk[256];
    while (ok && inLeft > 0) {
        char* outPtr = chunk;
        size_t outLeft = sizeof chunk;
        if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) && errno != E2BIG)
            ok = false;
        out.append(chunk, sizeof chunk - outLeft);
    }
    iconv_close(cd);
    return ok;
}

bool isASCII(const char* bytes, size_t length)
{
    for (size_t i = 0; i < length; ++i)
        if (static_cast<unsigned char>(bytes[i]) >= 0x80)
            return false;
    return true;
}

// Bytes in the encoding to the UTF-8 that the strings hold.
bool decode(const char* bytes, size_t length, CFStringEncoding encoding, std::string& out)
{
    // For UTF-8 and ASCII the bytes are copied as they stand and then validated. Encodings not
    // listed fall through and return false.
    switch (encoding) {
    case kCFStringEncodingUTF8:
        out.assign(bytes, length);
        return utf16Length(out) >= 0;
    case kCFStringEncodingASCII:
        out.assign(bytes, length);
        return isASCII(bytes, length);
    case kCFStringEncodingISOLatin1:
        return convert("UTF-8", "ISO-8859-1", bytes, length, out);
    case kCFStringEncodingMacRoman:
        return convert("UTF-8", "MACINTOSH", bytes, length, out);
    }
    return false;
}

bool encode(const std::string& text, CFStringEncoding encoding, std::string& out)
{
    switch (encoding) {
    case kCFStringEncodingUTF8:
        out = text;
        return true;
    case kCFStringEncodingASCII:
        out = text;
        return isASCII(text.data(), text.size());
    case kCFStringEncodingISOLatin1:
        return convert("ISO-8859-1", "UTF-8", text.data(), text.size(), out);
    case kCFStringEncodingMacRoman:
        return convert("MACINTOSH", "UTF-8", text.data(), text.size(), out);
    }
    return false;
}

// Null for a null reference or for an object of another type.
const __CFString* asString(CFStringRef s)
{
    return s && cfObject(s)->m_type == kCFTypeIDString ? static_cast<const __CFString*>(cfObject(s)) : nullptr;
}

}

CFTypeID CFStringGetTypeID(void) { return kCFTypeIDString; }

CFStringRef CFStringCreateWithCString(CFAllocatorRef allocator, const char* text, CFStringEncoding encoding)
{
    if (!text)
        return nullptr;
    return CFStringCreateWithBytes(allocator, reinterpret_cast<const UInt8*>(text), static_cast<CFIndex>(std::strlen(text)),
                                   encoding, false);
}

CFStringRef CFStringCreateWithBytes(CFAllocatorRef, const UInt8* bytes, CFIndex length, CFStringEncoding encoding, Boolean)
{
    // Zero length with null bytes is allowed and gives the empty string.
    if (length < 0 || (length > 0 && !bytes))
        return nullptr;
    // Allocation failures in decoding or in new are turned into a null result. The allocator and
    // the last argument are not used.
    try {
        std::string value;
        if (!decode(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length), encoding, value))
            return nullptr;
        return new __CFString(std::move(value), false);
    } catch (...) {
        return nullptr;
    }
}

CFStringRef CFStringCreateCopy(CFAllocatorRef, CFStringRef string)
{
    // Strings are immutable: the copy is the string itself.
    return asString(string) ? static_cast<CFStringRef>(CFRetain(string)) : nullptr;
}

Boolean CFStringGetCString(CFStringRef string, char* buffer, CFIndex bufferSize, CFStringEncoding encoding)
{
    const __CFString* s = asString(string);
    if (!s || !buffer || bufferSize <= 0)
        return false;
    try {
        std::string bytes;
        // The size must stay below bufferSize to leave room for the zero. For example, "abc" needs
        // a size of 4, and with 3 the call returns false. On any failure the buffer is left
        // untouched.
        if (!encode(s->m_text, encoding, bytes) || bytes.size() >= static_cast<size_t>(bufferSize))
            return false;
        std::memcpy(buffer, bytes.c_str(), bytes.size() + 1);
        return true;
    } catch (...) {
        return false;
    }
}

const char* CFStringGetCStringPtr(CFStringRef string, CFStringEncoding encoding)
{
    const __CFString* s = asString(string);
    if (!s)
        return nullptr;
    // ASCII bytes mean the same in ASCII, ISO Latin 1 and Mac OS Roman, so pure-ASCII text can be
    // handed out directly in those encodings.
    if (encoding == kCFStringEncodingUTF8 || (isASCII(s->m_text.data(), s->m_text.size()) &&
                                              (encoding == kCFStringEncodingASCII || encoding == kCFStringEncodingMacRoman ||
                                               encoding == kCFStringEncodingISOLatin1)))
        return s->m_text.c_str();
    return nullptr;
}

CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding)
{
    if (length < 0)
        return 0;
    // A UTF-16 unit needs at most three UTF-8 bytes (a surrogate pair takes four for two units).
    return encoding == kCFStringEncodingUTF8 ? length * 3 : length;
}

CFIndex CFStringGetLength(CFStringRef string)
{
    const __CFString* s = asString(string);
    // Counts by scanning the UTF-8 every time, so the cost is linear in the byte length.
    return s ? utf16Length(s->m_text) : 0;
}

Boolean CFStringEqual(CFStringRef a, CFStringRef b)
{
    const __CFString* x = asString(a);
    const __CFString* y = asString(b);
    // Byte equality: two null or non-string arguments are not equal, and there is no Unicode
    // normalization.
    return x && y && x->m_text == y->m_text;
}

CFComparisonResult CFStringCompare(CFStringRef a, CFStringRef b, CFStringCompareFlags options)
{
    const __CFString* x = asString(a);
    const __CFString* y = asString(b);
    // A missing string sorts before a present one, and two missing strings count as equal.
    if (!x || !y)
        return !x && !y ? kCFCompareEqualTo : !x ? kCFCompareLessThan : kCFCompareGreaterThan;
    // UTF-8 byte order is code point order.
    const std::string& p = x->m_text;
    const std::string& q = y->m_text;
    const bool fold = (options & kCFCompareCaseInsensitive) != 0;
    for (size_t i = 0; i < p.size() && i < q.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(p[i]);
        unsigned char d = static_cast<unsigned char>(q[i]);
        // Only A–Z are folded, by adding 32. For example, "abc" against "ABD" compares 'c' with
        // 'd' and answers less than.
        if (fold) {
            c = c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c;
            d = d >= 'A' && d <= 'Z' ? static_cast<unsigned char>(d + 32) : d;
        }
        if (c != d)
            return c < d ? kCFCompareLessThan : kCFCompareGreaterThan;
    }
    // When one string is a prefix of the other, the shorter one sorts first.
    return p.size() == q.size() ? kCFCompareEqualTo : p.size() < q.size() ? kCFCompareLessThan : kCFCompareGreaterThan;
}

CFStringRef __CFStringMakeConstantString(const char* text)
{
    static std::mutex lock;
    // The table is allocated and never deleted, so its strings outlive static destruction. The
    // mutex serializes the first-time insert.
    static auto* table = new std::map<std::string, std::unique_ptr<__CFString>>;
    std::lock_guard<std::mutex> guard(lock);
    // The first lookup of a text creates an empty slot, which is filled once; later lookups return
    // the same object.
    std::unique_ptr<__CFString>& slot = (*table)[text];
    if (!slot)
        slot.reset(new __CFString(text, true));
    return slot.get();
}
