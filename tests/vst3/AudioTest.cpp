// The bundle's audio path end to end, with the product's kernels: both sample sizes, mono and stereo,
// bypass as a pure delay of the reported latency, blocks longer than the set-up maximum, meters.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Kestrix/backends/vst3/VST3Meter.h"
#include "tests/vst3/Vst3TestSupport.h"

namespace Brevane::Vst3Test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using TestHost::ParameterChanges;

// One of the four bus configurations each audio test repeats; name() labels assertion messages.
struct Layout {
    int32 sampleSize;
    bool stereo;
    std::string name() const
    {
        return std::string(sampleSize == kSample32 ? "32-bit " : "64-bit ") + (stereo ? "stereo" : "mono");
    }
};

const Layout kLayouts[] = {{kSample32, false}, {kSample32, true}, {kSample64, false}, {kSample64, true}};

// Each sample depends on its absolute frame start + i, so consecutive blocks form one continuous
// signal. Each channel gets a different frequency, so a swapped channel shows, and the sum of the
// two sines never exceeds 0.6 in magnitude.
template <class T>
std::vector<std::vector<T>> signal(unsigned channels, unsigned frames, unsigned start)
{
    std::vector<std::vector<T>> result(channels, std::vector<T>(frames));
    for (unsigned c = 0; c < channels; ++c)
        for (unsigned i = 0; i < frames; ++i)
            result[c][i] = static_cast<T>(0.5 * std::sin(0.01 * (start + i) * (c + 1)) + 0.1 * std::sin(0.37 * (start + i)));
    return result;
}

// Runs blocks of the given size through the instance and returns every output channel in one piece.
template <class T>
std::vector<std::vector<T>> run(TestHost::Instance& instance, unsigned channels, unsigned blocks, unsigned blockSize,
                                ParameterChanges* first = nullptr)
{
    std::vector<std::vector<T>> all(channels);
    for (unsigned b = 0; b < blocks; ++b) {
        auto in = signal<T>(channels, blockSize, b * blockSize);
        // Output buffers are prefilled with 7, a value the processor should never produce, so a
        // sample it failed to write stands out.
        std::vector<std::vector<T>> out(channels, std::vector<T>(blockSize, T(7)));
        // Parameter changes ride only on the first block; later blocks send none, so settings must
        // persist across calls.
        EXPECT_EQ(kResultOk, instance.process(in, out, b == 0 ? first : nullptr, nullptr));
        for (unsigned c = 0; c < channels; ++c)
            all[c].insert(all[c].end(), out[c].begin(), out[c].end());
    }
    return all;
}

// Bypass must be a pure delay: the first latency samples are exactly zero, and every later output
// equals the input from latency samples earlier, compared bit for bit.
template <class T>
void expectBypassDelay(const Layout& layout, unsigned maxBlock, unsigned blockSize)
{
    TestHost::Instance instance(module());
    instance.start(44100.0, static_cast<int32>(maxBlock), layout.sampleSize, layout.stereo);
    const uint32 latency = instance.processor()->getLatencySamples();
    // The bypass checks assume a reported latency of 77 samples, so any other value stops the test
    // here.
    ASSERT_EQ(77u, latency);
    ParameterChanges bypass;
    bypass.add(kBypassId, 1.0);
    const unsigned channels = layout.stereo ? 2 : 1;
    const auto out = run<T>(instance, channels, 6, blockSize, &bypass);
    const auto in = signal<T>(channels, 6 * blockSize, 0);
    for (unsigned c = 0; c < channels; ++c) {
        for (unsigned i = 0; i < latency; ++i)
            ASSERT_EQ(T(0), out[c][i]) << layout.name() << " channel " << c << " sample " << i;
        for (unsigned i = latency; i < out[c].size(); ++i)
            ASSERT_EQ(in[c][i - latency], out[c][i]) << layout.name() << " channel " << c << " sample " << i;
    }
}

TEST(Audio, BypassDelaysTheInputByTheReportedLatency)
{
    for (const Layout& layout : kLayouts) {
        if (layout.sampleSize == kSample32)
            expectBypassDelay<float>(layout, 256, 256);
        else
            expectBypassDelay<double>(layout, 256, 256);
    }
}

// Blocks of 300 and 1000 frames exceed the 64 and 100 given at start, yet the delayed output must
// stay continuous across them.
TEST(Audio, BlocksLongerThanTheMaximumAreSplit)
{
    expectBypassDelay<float>({kSample32, true}, 64, 300);
    expectBypassDelay<double>({kSample64, false}, 100, 1000);
}

template <class T>
void expectProcessedOutput(const Layout& layout)
{
    TestHost::Instance instance(module());
    instance.start(48000.0, 512, layout.sampleSize, layout.stereo);
    ParameterChanges changes;
    changes.add(4, 0.6);
    changes.add(5, 0.4);
    const unsigned channels = layout.stereo ? 2 : 1;
    const auto out = run<T>(instance, channels, 20, 512, &changes);
    for (unsigned c = 0; c < channels; ++c) {
        double energy = 0.0;
        for (T v : out[c]) {
            ASSERT_TRUE(std::isfinite(static_cast<double>(v))) << layout.name();
            ASSERT_NE(T(7), v) << layout.name();
            energy += static_cast<double>(v) * v;
        }
        // A mean square above 0.01 means the channel carries signal rather than silence or
        // near-silence.
        EXPECT_GT(energy / out[c].size(), 0.01) << layout.name() << " channel " << c;
    }
}

TEST(Audio, EveryLayoutProcesses)
{
    for (const Layout& layout : kLayouts) {
        if (layout.sampleSize == kSample32)
            expectProcessedOutput<float>(layout);
        else
            expectProcessedOutput<double>(layout);
    }
}

// With bypass on the output is the input delayed by the latency: a kernel that keeps its history
// continues the delayed signal, a reset one starts again with the latency's zeros.
TEST(Audio, SameSetupKeepsTheKernelsAndSecondActivationResetsThem)
{
    TestHost::Instance instance(module());
    instance.start(44100.0, 256);
    const unsigned latency = instance.processor()->getLatencySamples();
    ASSERT_EQ(77u, latency);
    ParameterChanges bypass;
    bypass.add(kBypassId, 1.0);
    const auto in = signal<float>(2, 3 * 256, 0);
    auto block = [&](unsigned b, ParameterChanges* changes) {
        std::vector<std::vector<float>> input(2), output(2, std::vector<float>(256, 7.0f));
        for (unsigned c = 0; c < 2; ++c)
            input[c].assign(in[c].begin() + b * 256, in[c].begin() + (b + 1) * 256);
        EXPECT_EQ(kResultOk, instance.process(input, output, changes, nullptr));
        return output;
    };
    // The first block switches bypass on, and the later blocks send no changes, so it stays on.
    block(0, &bypass);

    // A setup equal to the one given by start must keep the kernels, so block 1 continues the
    // delay: out[i] = in[256 + i - 77].
    ProcessSetup same{kRealtime, kSample32, 256, 44100.0};
    ASSERT_EQ(kResultOk, instance.processor()->setupProcessing(same));
    auto out = block(1, nullptr);
    for (unsigned c = 0; c < 2; ++c)
        for (unsigned i = 0; i < 256; ++i)
            ASSERT_EQ(in[c][256 + i - latency], out[c][i]) << "after setup, channel " << c << " sample " << i;

    // Activating again resets the kernels: the first 77 samples are zero, and sample 77 equals
    // in[512], the first input of this block.
    ASSERT_EQ(kResultOk, instance.component()->setActive(true));
    out = block(2, nullptr);
    for (unsigned c = 0; c < 2; ++c)
        for (unsigned i = 0; i < 256; ++i)
            ASSERT_EQ(i < latency ? 0.0f : in[c][512 + i - latency], out[c][i])
                << "after activation, channel " << c << " sample " << i;
}

TEST(Audio, MetersLeaveAsOutputParameterChanges)
{
    for (bool stereo : {false, true}) {
        TestHost::Instance instance(module());
        instance.start(44100.0, 512, kSample32, stereo);
        const unsigned channels = stereo ? 2 : 1;
        std::vector<std::vector<float>> in(channels, std::vector<float>(512, 0.0f));
        // Single impulses make each meter's expected peak known: 0.5 on channel 0 and 0.25 in
        // magnitude on channel 1.
        in[0][100] = 0.5f;
        if (stereo)
            in[1][200] = -0.25f;
        std::vector<std::vector<float>> out(channels, std::vector<float>(512, 0.0f));
        ParameterChanges meters;
        instance.process(in, out, nullptr, &meters);
        ASSERT_EQ(4, meters.getParameterCount());
        EXPECT_NEAR(meterNormalized(0.5f), meters.find(kFirstMeterId)->points()[0].value, 1e-6);
        // In mono, the second meter repeats the single channel's 0.5; in stereo, it shows channel
        // 1's peak.
        EXPECT_NEAR(meterNormalized(stereo ? 0.25f : 0.5f), meters.find(kFirstMeterId + 1)->points()[0].value, 1e-6);

        ParameterChanges next;
        std::vector<std::vector<float>> silence(channels, std::vector<float>(512, 0.0f));
        instance.process(silence, out, nullptr, &next);
        // After a silent block the meter reads 0, so a peak is not carried into the next block.
        EXPECT_DOUBLE_EQ(0.0, next.find(kFirstMeterId)->points()[0].value);
    }
}

}
}
