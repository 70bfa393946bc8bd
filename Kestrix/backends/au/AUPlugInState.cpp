// The effect's own part of the class-info state: its program memories under "SpecificSubclassData".
#include <algorithm>
#include <stdexcept>
#include <vector>

#include "Kestrix/backends/au/AUPlugIn.h"

namespace Brevane {

namespace {

CFStringRef macRomanString(const std::string& text)
{
    return CFStringCreateWithCString(kCFAllocatorDefault, text.c_str(), kCFStringEncodingMacRoman);
}

// The text of a CFString as UTF-8; false for a string that cannot be had or is longer than the longest
// archive read, which is told by its length before anything is sized from it.
bool utf8Text(CFStringRef string, std::string& text)
{
    if (!string || CFGetTypeID(string) != CFStringGetTypeID())
        return false;
    const CFIndex length = CFStringGetLength(string);
    if (length < 0 || static_cast<size_t>(length) > kMaxProgramArchiveText)
        return false;
    const CFIndex size = CFStringGetMaximumSizeForEncoding(length, kCFStringEncodingUTF8) + 1;
    if (size <= 0 || static_cast<size_t>(size) > 4 * kMaxProgramArchiveText + 1)
        return false;
    std::vector<char> buffer(static_cast<size_t>(size));
    if (!CFStringGetCString(string, buffer.data(), size, kCFStringEncodingUTF8))
        return false;
    text.assign(buffer.data());
    return true;
}

}

void AUPlugIn::SaveSpecificSubclassData(CFMutableDictionaryRef dictionary)
{
    if (!m_constructed)
        return;
    storeCurrentProgram();
    const SInt32 version = 1;
    CFNumberRef number = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &version);
    if (!number)
        throw std::bad_alloc();
    CFDictionarySetValue(dictionary, CFSTR("version"), number);
    CFRelease(number);
    std::string text;
    if (!writeProgramArchive(m_programs, text))
        return;
    if (CFStringRef data = macRomanString(text)) {
        CFDictionarySetValue(dictionary, CFSTR("data"), data);
        CFRelease(data);
    }
}

void AUPlugIn::RestoreSpecificSubclassData(CFDictionaryRef dictionary, CFStringRef presetName)
{
    CFTypeRef version = CFDictionaryGetValue(dictionary, CFSTR("version"));
    SInt32 number = 0;
    if (!version || CFGetTypeID(version) != CFNumberGetTypeID()
        || !CFNumberGetValue(static_cast<CFNumberRef>(version), kCFNumberSInt32Type, &number) || number != 1)
        return;
    CFTypeRef data = CFDictionaryGetValue(dictionary, CFSTR("data"));
    if (!data || CFGetTypeID(data) != CFStringGetTypeID())
        return;
    std::string text;
    if (!utf8Text(static_cast<CFStringRef>(data), text))
        throw std::runtime_error("Bad program archive");
    ProgramMemories loaded;
    readProgramArchive(text, loaded);
    // Memories are applied later: keep them inside the ranges they will be applied to.
    for (auto& memory : loaded) {
        for (auto& value : memory.second.first) {
            for (const PlugIn::ParameterInfo& info : m_parameter_info) {
                if (value.first == info.m_name) {
                    value.second = std::min(info.m_max, std::max(info.m_min, value.second));
                    break;
                }
            }
        }
    }

    int current = 0;
    std::string name;
    if (presetName && utf8Text(presetName, name)) {
        for (int i = 0; i < m_plug_in->programCount(); ++i) {
            if (programName(i) == name) {
                current = i;
                break;
            }
        }
    }
    m_programs.swap(loaded);
    m_current_program = current;
    if (presetName)
        if (const AUPreset* preset = presetOfNumber(current))
            SetAFactoryPresetAsCurrent(*preset);
    m_ui_values = m_programs[programName(current)].second;
    // Open editors refresh their UI values here; their parameters follow the present-preset announcement.
    pushUIValuesToViews();
}

}
