// The class-info dictionary of AUBase: what SaveState writes and RestoreState checks and applies.
#include "Kestrix/backends/au/base/AUBase.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Reads four bytes, most significant first, as one UInt32: bytes 00 00 01 02 give 258. Every
// caller first checks that four bytes remain.
UInt32 readBigEndian(const UInt8* bytes)
{
    return (UInt32(bytes[0]) << 24) | (UInt32(bytes[1]) << 16) | (UInt32(bytes[2]) << 8) | UInt32(bytes[3]);
}

// Stores the value as a CFNumber under the key, and throws bad_alloc when the number cannot be
// made.
void setNumber(CFMutableDictionaryRef dictionary, CFStringRef key, SInt32 value)
{
    CFNumberRef number = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &value);
    if (!number)
        throw std::bad_alloc();
    CFDictionarySetValue(dictionary, key, number);
    // The dictionary was made with the CFType callbacks, so it holds its own retain and this
    // reference can go.
    CFRelease(number);
}

// The SInt32 of a dictionary's number; false when the key is missing or holds no number.
bool getNumber(CFDictionaryRef dictionary, CFStringRef key, SInt32& value)
{
    // CFNumberGetValue also returns false when the stored number does not fit an SInt32 exactly,
    // so such a value counts as missing.
    CFTypeRef number = CFDictionaryGetValue(dictionary, key);
    return number && CFGetTypeID(number) == CFNumberGetTypeID()
        && CFNumberGetValue(static_cast<CFNumberRef>(number), kCFNumberSInt32Type, &value);
}

// One parameter value of a state's "data" record, read before anything is applied.
struct RestoredValue {
    // The element found by scope and number while reading, kept so that applying the value needs
    // no second lookup.
    AUElement* element;
    AudioUnitScope scope;
    AudioUnitElement elementNumber;
    AudioUnitParameterID id;
    AudioUnitParameterValue value;
};

}

// Builds a fresh dictionary that goes to the caller only when every step has succeeded; any throw
// releases it first, so nothing leaks and *state stays untouched.
OSStatus AUBase::SaveState(CFPropertyListRef* state)
{
    const AudioComponentDescription description = GetComponentDescription();
    CFMutableDictionaryRef dictionary = CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                                                  &kCFTypeDictionaryValueCallBacks);
    if (!dictionary)
        throw std::bad_alloc();
    try {
        setNumber(dictionary, CFSTR("version"), 0);
        // Four-character codes are stored as signed 32-bit numbers; RestoreState casts them back
        // to OSType before comparing.
        setNumber(dictionary, CFSTR("type"), static_cast<SInt32>(description.componentType));
        setNumber(dictionary, CFSTR("subtype"), static_cast<SInt32>(description.componentSubType));
        setNumber(dictionary, CFSTR("manufacturer"), static_cast<SInt32>(description.componentManufacturer));

        std::vector<UInt8> record;
        // Walks the global, input and output scopes in turn. Elements without parameters write no
        // block at all, so the record lists only elements that have something to restore.
        for (AudioUnitScope scope = kAudioUnitScope_Global; scope <= kAudioUnitScope_Output; ++scope) {
            for (UInt32 e = 0; e < GetNumberOfElements(scope); ++e) {
                AUElement* element = GetElement(scope, e);
                if (!element || element->GetNumberOfParameters() == 0)
                    continue;
                // Writes the scope and then the element number, four bytes each and most
                // significant first, which is the order readBigEndian expects on restore.
                for (UInt32 word : {scope, e})
                    for (int shift = 24; shift >= 0; shift -= 8)
                        record.push_back(static_cast<UInt8>(word >> shift));
                element->SaveState(record);
            }
        }
        CFDataRef data = CFDataCreate(kCFAllocatorDefault, record.data(), static_cast<CFIndex>(record.size()));
        if (!data)
            throw std::bad_alloc();
        CFDictionarySetValue(dictionary, CFSTR("data"), data);
        CFRelease(data);

        // With no current preset the default name is written, and RestoreState turns it back into
        // "no name".
        CFDictionarySetValue(dictionary, CFSTR("name"),
                             mCurrentPreset.presetName ? mCurrentPreset.presetName : DefaultPresetName());

        CFMutableDictionaryRef subclass = CFDictionaryCreateMutable(
            kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
        if (!subclass)
            throw std::bad_alloc();
        // Subclass data is saved into its own dictionary, which is released here if the subclass
        // throws, before the outer handler releases the main one.
        try {
            SaveSpecificSubclassData(subclass);
        } catch (...) {
            CFRelease(subclass);
            throw;
        }
        CFDictionarySetValue(dictionary, CFSTR("SpecificSubclassData"), subclass);
        CFRelease(subclass);
    } catch (...) {
        CFRelease(dictionary);
        throw;
    }
    *state = dictionary;
    return noErr;
}

OSStatus AUBase::RestoreState(CFPropertyListRef state)
{
    // Refuses, without changing anything, a null state, a non-dictionary and any dictionary that
    // has a "part" key.
    if (!state || CFGetTypeID(state) != CFDictionaryGetTypeID())
        return kAudioUnitErr_InvalidPropertyValue;
    auto dictionary = static_cast<CFDictionaryRef>(state);
    if (CFDictionaryGetValue(dictionary, CFSTR("part")))
        return kAudioUnitErr_InvalidPropertyValue;
    const AudioComponentDescription description = GetComponentDescription();
    SInt32 version = -1, subtype = 0, manufacturer = 0;
    // The version must be 0, and the subtype and manufacturer must match this unit; the stored
    // type is not compared.
    if (!getNumber(dictionary, CFSTR("version"), version) || version != 0
        || !getNumber(dictionary, CFSTR("subtype"), subtype)
        || static_cast<OSType>(subtype) != description.componentSubType
        || !getNumber(dictionary, CFSTR("manufacturer"), manufacturer)
        || static_cast<OSType>(manufacturer) != description.componentManufacturer)
        return kAudioUnitErr_InvalidPropertyValue;

    // Everything is read and checked before anything changes.
    std::vector<RestoredValue> values;
    if (CFTypeRef data = CFDictionaryGetValue(dictionary, CFSTR("data"))) {
        if (CFGetTypeID(data) != CFDataGetTypeID())
            return kAudioUnitErr_InvalidPropertyValue;
        const UInt8* bytes = CFDataGetBytePtr(static_cast<CFDataRef>(data));
        const size_t length = static_cast<size_t>(CFDataGetLength(static_cast<CFDataRef>(data)));
        // A record holds each element's parameters once, so it is read no further than they reach.
        std::vector<const AUElement*> read;
        size_t pos = 0;
        // Each block is scope, element number and count (12 bytes), then count pairs of id and
        // value (8 bytes each). An element with 2 parameters therefore takes 12 + 16 = 28 bytes.
        while (pos < length) {
            if (length - pos < 8)
                return kAudioUnitErr_InvalidPropertyValue;
            const AudioUnitScope scope = readBigEndian(bytes + pos);
            const AudioUnitElement elementNumber = readBigEndian(bytes + pos + 4);
            AUElement* element = GetElement(scope, elementNumber);
            // A block for an element this unit does not have ends the record.
            if (!element)
                break;
            if (length - pos < 12)
                return kAudioUnitErr_InvalidPropertyValue;
            const UInt32 count = readBigEndian(bytes + pos + 8);
            pos += 12;
            // Dividing the remaining bytes by 8 bounds the count with no overflow: 20 bytes left
            // allow at most 2 values. A count above the element's parameter total, or a second
            // block for the same element, refuses the whole state.
            if (count > (length - pos) / 8 || count > element->GetNumberOfParameters()
                || std::find(read.begin(), read.end(), element) != read.end())
                return kAudioUnitErr_InvalidPropertyValue;
            read.push_back(element);
            for (UInt32 i = 0; i < count; ++i, pos += 8) {
                const UInt32 bits = readBigEndian(bytes + pos + 4);
                AudioUnitParameterValue value;
                // The value's bits are copied into the float unchanged instead of being converted
                // as a number.
                std::memcpy(&value, &bits, sizeof value);
                values.push_back(RestoredValue{element, scope, elementNumber, readBigEndian(bytes + pos), value});
            }
        }
    }
    CFTypeRef name = CFDictionaryGetValue(dictionary, CFSTR("name"));
    if (name && CFGetTypeID(name) != CFStringGetTypeID())
        return kAudioUnitErr_InvalidPropertyValue;
    CFTypeRef subclass = CFDictionaryGetValue(dictionary, CFSTR("SpecificSubclassData"));
    // A save without a preset of its own writes the default name: it names no preset either, so a
    // state saved again restores as it did the first time.
    CFStringRef presetName = static_cast<CFStringRef>(name);
    // A state with no name and one with the default name both give the subclass a null presetName.
    if (presetName && CFStringCompare(presetName, DefaultPresetName(), 0) == kCFCompareEqualTo)
        presetName = nullptr;

    // Takes its own reference to the previous name so the rollback can hand it back to
    // SetCurrentPreset; the reference is released on both the success and the throw path.
    const AUPreset previous = mCurrentPreset;
    if (previous.presetName)
        CFRetain(previous.presetName);
    SetCurrentPreset(-1, name ? static_cast<CFStringRef>(name) : DefaultPresetName());
    try {
        // Subclass data that is missing or is not a dictionary is skipped without error.
        if (subclass && CFGetTypeID(subclass) == CFDictionaryGetTypeID())
            RestoreSpecificSubclassData(static_cast<CFDictionaryRef>(subclass), presetName);
    } catch (...) {
        // A throwing subclass restore puts the previous preset back and lets the exception go on;
        // no parameter has been set yet at that point.
        SetCurrentPreset(previous.presetNumber, previous.presetName);
        if (previous.presetName)
            CFRelease(previous.presetName);
        throw;
    }
    if (previous.presetName)
        CFRelease(previous.presetName);

    // Values are applied only after the subclass data has been accepted, each through SetParameter
    // at offset 0. Ids the element no longer has are skipped silently.
    for (const RestoredValue& v : values)
        if (v.element->HasParameterID(v.id))
            SetParameter(v.id, v.scope, v.elementNumber, v.value, 0);
    // 32-bit hosts still follow the older current-preset property.
    if (sizeof(void*) == 4)
        PropertyChanged(kAudioUnitProperty_CurrentPreset, kAudioUnitScope_Global, 0);
    // Listeners hear of the new preset only after the parameters have been set.
    PropertyChanged(kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0);
    return noErr;
}
