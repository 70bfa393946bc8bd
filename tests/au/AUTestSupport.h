#pragma once
// The effect component as the end-to-end tests meet it: installed once per process in the test's HOME
// and opened through the Audio Unit test host, which drives it only through the AudioToolbox calls.

#include <memory>
#include <string>
#include <vector>

#include <AudioToolbox/AudioToolbox.h>
#include <CoreFoundation/CoreFoundation.h>

#include "tests/support/auhost/AuHost.h"

namespace Brevane::AUTest {

constexpr AudioUnitPropertyID kVersionProperty = 66000;
constexpr AudioUnitPropertyID kControllerProperty = 66001;

using TestSupport::canonicalFormat;
using TestSupport::Channels;
using TestSupport::stringOf;

// The effect's description: 'aufx', "Lmvo", "Brvn".
AudioComponentDescription effectDescription();
// The component bundle the tests install: the build's own (LUMIVO_AU_COMPONENT), or the one the
// environment's LUMIVO_AU_TEST_COMPONENT names (the 32-bit configuration runs a 64-bit host on the
// universal component).
std::string componentPath();
// Installs the component (once per process) and finds it; installedPath() is the installed copy.
AudioComponent installedComponent();
const std::string& installedPath();

// A test signal: channels of frames samples from sample index start on.
Channels testSignal(unsigned channels, unsigned frames, unsigned start = 0);

// One opened instance of the effect, with the shortcuts the tests use.
class Unit : public TestSupport::HostedUnit {
public:
    // The installed effect.
    explicit Unit(Opening opening = Opening::Factory);
    // The first component of that description, already registered.
    explicit Unit(const AudioComponentDescription& description);

    AudioUnit get() const { return unit(); }

    // The host's formats and input, remembered for renderAll.
    OSStatus setFormat(UInt32 channels, Float64 sampleRate = 44100.0, UInt32 maxFrames = 512);
    // setFormat, then AudioUnitInitialize; fails the test on an error.
    void start(unsigned channels, double sampleRate = 44100.0, unsigned maxFrames = 512);

    // `input` in blocks of blockSize frames: in place, into separate output buffers whose input the
    // host's callback hands over from its own memory (the unit reads one buffer and writes another),
    // or into the unit's own buffers. Fails the test on an error.
    enum class Mode { InPlace, SeparateBuffers, UnitBuffers };
    Channels renderAll(const Channels& input, unsigned blockSize, Mode mode = Mode::InPlace);
    // One render call of `frames` frames starting with `flags` (which receives the unit's); the status.
    OSStatus renderBlock(const Channels& input, Channels& output, unsigned frames,
                         AudioUnitRenderActionFlags* flags = nullptr);

    float parameter(AudioUnitParameterID id);
    SInt32 presentPreset(std::string* name = nullptr);
    OSStatus selectPreset(SInt32 number) { return setPresentPreset(number); }
    // The class-info dictionary (owned by the caller) and its restore.
    CFDictionaryRef classInfo();
    OSStatus restore(CFPropertyListRef state) { return setClassInfo(state); }

private:
    static OSStatus provideSeparateInput(void* refCon, AudioUnitRenderActionFlags* flags,
                                         const AudioTimeStamp* timeStamp, UInt32 bus, UInt32 frames,
                                         AudioBufferList* ioData);

    UInt32 m_channels = 0;
    Float64 m_sample_rate = 0.0;
    UInt32 m_max_frames = 0;
    const Channels* m_separate_input = nullptr;
    unsigned m_separate_offset = 0;
};

CFNumberRef number(SInt32 value);

// A retained reference released with the object.
struct CFHolder {
    CFTypeRef ref = nullptr;
    explicit CFHolder(CFTypeRef r = nullptr) : ref(r) {}
    ~CFHolder()
    {
        if (ref)
            CFRelease(ref);
    }
    CFHolder(const CFHolder&) = delete;
    CFHolder& operator=(const CFHolder&) = delete;
};

}
