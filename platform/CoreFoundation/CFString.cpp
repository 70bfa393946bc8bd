#include "CoreFoundation/CFString.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>

#include "CoreFoundation/CFInternal.h"

namespace {

// Number of UTF-16 units of valid UTF-8 text, or -1 when it is not valid.
CFIndex utf16Length(const std::string& text)
{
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
        if (i + extra >= text.size())
            return -1;
        for (size_t k = 1; k <= extra; ++k) {
            const unsigned char cc = static_cast<unsigned char>(text[i + k]);
            if ((cc & 0xC0) != 0x80)
                return -1;
            code = code << 6 | (cc & 0x3F);
        }
        if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return -1;
        units += code >= 0x10000 ? 2 : 1;
        i += extra + 1;
    }
    return units;
}

const __CFString* asString(CFStringRef s)
{
    return s && cfObject(s)->m_type == kCFTypeIDString ? static_cast<const __CFString*>(cfObject(s)) : nullptr;
}

}

CFTypeID CFStringGetTypeID(void) { return kCFTypeIDString; }

CFStringRef CFStringCreateWithCString(CFAllocatorRef, const char* text, CFStringEncoding encoding)
{
    if (!text || encoding != kCFStringEncodingUTF8)
        return nullptr;
    try {
        std::string value(text);
        if (utf16Length(value) < 0)
            return nullptr;
        return new __CFString(std::move(value), false);
    } catch (...) {
        return nullptr;
    }
}

Boolean CFStringGetCString(CFStringRef string, char* buffer, CFIndex bufferSize, CFStringEncoding encoding)
{
    const __CFString* s = asString(string);
    if (!s || !buffer || encoding != kCFStringEncodingUTF8 || bufferSize <= 0 ||
        s->m_text.size() >= static_cast<size_t>(bufferSize))
        return false;
    std::memcpy(buffer, s->m_text.c_str(), s->m_text.size() + 1);
    return true;
}

CFIndex CFStringGetLength(CFStringRef string)
{
    const __CFString* s = asString(string);
    return s ? utf16Length(s->m_text) : 0;
}

Boolean CFStringEqual(CFStringRef a, CFStringRef b)
{
    const __CFString* x = asString(a);
    const __CFString* y = asString(b);
    return x && y && x->m_text == y->m_text;
}

CFStringRef __CFStringMakeConstantString(const char* text)
{
    static std::mutex lock;
    static auto* table = new std::map<std::string, std::unique_ptr<__CFString>>;
    std::lock_guard<std::mutex> guard(lock);
    std::unique_ptr<__CFString>& slot = (*table)[text];
    if (!slot)
        slot.reset(new __CFString(text, true));
    return slot.get();
}
