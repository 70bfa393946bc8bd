/*
 * Helpers for tests that host the effect unit. They install the component once per process, find
 * it, and build repeatable test signals. Unit wraps HostedUnit: it remembers the format it was
 * given and renders through in-place, unit-owned or host-owned buffers. Its getters record a
 * failed expectation instead of returning a status. The separate-buffer render swaps in its own
 * input callback for the duration, then restores the usual one by setting the remembered format
 * again.
 */
#include "tests/au/AUTestSupport.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <gtest/gtest.h>

namespace Brevane::AUTest {

AudioComponentDescription effectDescription()
{
    return AudioComponentDescription{kAudioUnitType_Effect, 0x4C6D766F /* Lmvo */, 0x4272766E /* Brvn */, 0, 0};
}

std::string componentPath()
{
    // A non-empty environment variable overrides the component path fixed at build time.
    const char* chosen = std::getenv("LUMIVO_AU_TEST_COMPONENT");
    return chosen && *chosen ? chosen : LUMIVO_AU_COMPONENT;
}

const std::string& installedPath()
{
    // Installs only on the first call; later calls return the same path. If installComponent
    // throws, the static stays unset and the next call tries again.
    static const std::string path = TestSupport::installComponent(componentPath());
    return path;
}

AudioComponent installedComponent()
{
    // Calls installedPath first so the component is installed before the search. The result is
    // cached even when the search finds nothing and returns null.
    static AudioComponent component = [] {
        installedPath();
        const AudioComponentDescription description = effectDescription();
        return AudioComponentFindNext(nullptr, &description);
    }();
    return component;
}

Channels testSignal(unsigned channels, unsigned frames, unsigned start)
{
    // Each sample depends on its absolute index start + i. Rendering frames 0 to 511 and then
    // starting at 512 therefore gives one continuous signal. Channel c's first sine runs c + 1
    // times faster, so channels differ. Each sample's magnitude stays within 0.6.
    Channels result(channels, std::vector<float>(frames));
    for (unsigned c = 0; c < channels; ++c)
        for (unsigned i = 0; i < frames; ++i)
            result[c][i] =
                static_cast<float>(0.5 * std::sin(0.01 * (start + i) * (c + 1)) + 0.1 * std::sin(0.37 * (start + i)));
    return result;
}

// The comma operator calls installedComponent only for its effect, installing and registering the
// component, before the description is passed on.
Unit::Unit(Opening opening) : HostedUnit((installedComponent(), effectDescription()), opening) {}

Unit::Unit(const AudioComponentDescription& description) : HostedUnit(description) {}

OSStatus Unit::setFormat(UInt32 channels, Float64 sampleRate, UInt32 maxFrames)
{
    // Remembered so that renderAll can restore the host's own input callback with the same format.
    m_channels = channels;
    m_sample_rate = sampleRate;
    m_max_frames = maxFrames;
    return HostedUnit::setFormat(channels, sampleRate, maxFrames);
}

void Unit::start(unsigned channels, double sampleRate, unsigned maxFrames)
{
    // ASSERT_EQ here returns from start only; the calling test goes on unless it checks for a
    // fatal failure.
    ASSERT_EQ(noErr, setFormat(channels, sampleRate, maxFrames));
    ASSERT_EQ(noErr, initialize());
}

OSStatus Unit::provideSeparateInput(void* refCon, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32,
                                    UInt32 frames, AudioBufferList* ioData)
{
    auto* self = static_cast<Unit*>(refCon);
    // Refuses when no separate-buffer render is in progress, or when the unit asks for a different
    // channel count than the input has.
    if (!self->m_separate_input || ioData->mNumberBuffers != self->m_separate_input->size())
        return kAudio_ParamError;
    for (UInt32 b = 0; b < ioData->mNumberBuffers; ++b) {
        // Points each buffer at the host's input from the offset that renderAll sets before every
        // render call.
        ioData->mBuffers[b].mData = const_cast<float*>((*self->m_separate_input)[b].data() + self->m_separate_offset);
        // The size is in bytes: frames times the size of one float.
        ioData->mBuffers[b].mDataByteSize = frames * sizeof(float);
    }
    return noErr;
}

Channels Unit::renderAll(const Channels& input, unsigned blockSize, Mode mode)
{
    Channels output;
    if (mode != Mode::SeparateBuffers) {
        EXPECT_EQ(noErr, render(input, output, blockSize,
                                mode == Mode::InPlace ? TestSupport::RenderMode::InPlace
                                                      : TestSupport::RenderMode::UnitBuffers));
        return output;
    }
    // The host's callback points the unit's input at the host's own memory.
    EXPECT_EQ(noErr, setProperty(kAudioUnitProperty_SetRenderCallback, AURenderCallbackStruct{provideSeparateInput, this},
                                 kAudioUnitScope_Input, 0));
    // Reads input[0], so input needs at least one channel, and every channel at least as long as
    // the first.
    const unsigned total = static_cast<unsigned>(input[0].size());
    output.assign(input.size(), std::vector<float>(total, 0.0f));
    m_separate_input = &input;
    for (unsigned done = 0; done < total; done += blockSize) {
        // The last block may be shorter. With 1000 frames and blocks of 256, the blocks are 256,
        // 256, 256 and 232.
        const unsigned frames = std::min(blockSize, total - done);
        TestSupport::BufferList list(static_cast<UInt32>(input.size()));
        // The unit writes straight into the matching slice of output.
        for (UInt32 c = 0; c < input.size(); ++c)
            list.set(c, output[c].data() + done, frames);
        m_separate_offset = done;
        AudioUnitRenderActionFlags flags = 0;
        AudioTimeStamp time{};
        const OSStatus status = AudioUnitRender(unit(), &flags, &time, 0, frames, list.get());
        EXPECT_EQ(noErr, status);
        // Stops at the first failed render, leaving the remaining output frames at zero.
        if (status != noErr)
            break;
    }
    // Cleared so that a later callback outside renderAll is refused.
    m_separate_input = nullptr;
    // The host's own input callback again (the formats are the same ones).
    EXPECT_EQ(noErr, HostedUnit::setFormat(m_channels, m_sample_rate, m_max_frames));
    return output;
}

OSStatus Unit::renderBlock(const Channels& input, Channels& output, unsigned frames, AudioUnitRenderActionFlags* flags)
{
    Channels block(input.size());
    // Copies the first frames samples of each channel, so every input channel must hold at least
    // that many.
    for (size_t c = 0; c < input.size(); ++c)
        block[c].assign(input[c].begin(), input[c].begin() + frames);
    // Flags passed in are applied before the render and replaced afterwards by the flags of that
    // render.
    if (flags)
        setRenderFlags(*flags);
    const OSStatus status = render(block, output, frames ? frames : 1, TestSupport::RenderMode::OutOfPlace);
    if (flags)
        *flags = lastRenderFlags();
    return status;
}

float Unit::parameter(AudioUnitParameterID id)
{
    // A value no parameter is expected to have, so a failed read also shows up in the returned
    // number.
    AudioUnitParameterValue value = -1000.0f;
    EXPECT_EQ(noErr, HostedUnit::parameter(id, value));
    return value;
}

SInt32 Unit::presentPreset(std::string* name)
{
    // Same idea as in parameter: a number that stands out if the read fails.
    SInt32 number = -100;
    EXPECT_EQ(noErr, HostedUnit::presentPreset(number, name));
    return number;
}

CFDictionaryRef Unit::classInfo()
{
    CFPropertyListRef state = nullptr;
    EXPECT_EQ(noErr, HostedUnit::classInfo(state));
    // The result is returned even when this check fails, so a caller may receive null.
    EXPECT_TRUE(state && CFGetTypeID(state) == CFDictionaryGetTypeID());
    return static_cast<CFDictionaryRef>(state);
}

CFNumberRef number(SInt32 value)
{
    // Follows the Create rule: the caller owns the number and must release it.
    return CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &value);
}

}
