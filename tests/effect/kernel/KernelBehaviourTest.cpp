#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <stdexcept>

#include "tests/effect/kernel/KernelTestHost.h"
#include "tests/effect/kernel/KernelTestSignals.h"

namespace Brevane {
namespace {

const int kBuilds[] = {0, 1, 2, 3};

struct RateCase {
    float rate;
    unsigned delay;
};
const RateCase kRates[] = {{44100.0f, 77}, {48000.0f, 57}, {88200.0f, 28}, {96000.0f, 26}};

template <class T>
void expectDelayedInput(const std::vector<T>& in, const std::vector<T>& out, unsigned delay, const char* what)
{
    for (size_t i = 0; i < out.size(); ++i) {
        const T expected = i < delay ? T(0) : in[i - delay];
        ASSERT_EQ(out[i], expected) << what << " sample " << i;
    }
}

// Bypass and "In" off both give the input delayed by the rounded latency, whatever else is set, and
// both meters show the delayed input's peak.
template <class T>
void checkDryPaths()
{
    for (const RateCase& r : kRates) {
        for (int build : kBuilds) {
            for (bool bypass : {true, false}) {
                KernelTestHost host(r.rate, 256);
                host.m_backend.set(kParamSecond, 0.7f);
                host.m_backend.set(kParamThird, 0.4f);
                host.m_backend.set(kParamInputGain, 6.0f);
                host.m_backend.set(kParamPhase, 1.0f);
                host.m_backend.set(kParamSerial, build % 2 ? 1.0f : 0.0f);
                host.m_backend.set(kParamIn, bypass ? 1.0f : 0.0f);
                host.m_backend.m_bypassed = bypass;
                auto kernel = host.make<T>(build, 1);
                const std::vector<T> in = noise<T>(1000, 0.9, build + 3);
                std::vector<T> out(in.size());
                kernel->process(in.data(), out.data(), 200, 1);
                kernel->process(in.data() + 200, out.data() + 200, 1, 1);
                kernel->process(in.data() + 201, out.data() + 201, 199, 1);
                kernel->process(in.data() + 400, out.data() + 400, 256, 1);
                kernel->process(in.data() + 656, out.data() + 656, 144, 1);
                host.m_instance->readMeter(0, 1);
                host.m_instance->readMeter(1, 1);
                // In place, as the Audio Unit host does.
                std::copy(in.begin() + 800, in.end(), out.begin() + 800);
                kernel->process(out.data() + 800, out.data() + 800, 200, 1);
                SCOPED_TRACE(testing::Message() << "rate " << r.rate << " build " << build << " bypass " << bypass);
                expectDelayedInput(in, out, r.delay, "dry");
                float peak = 0;
                for (size_t i = 800 - r.delay; i < 1000 - r.delay; ++i)
                    peak = std::max(peak, static_cast<float>(std::fabs(in[i])));
                EXPECT_EQ(host.m_instance->readMeter(0, 1), peak);
                EXPECT_EQ(host.m_instance->readMeter(1, 1), peak);
            }
        }
    }
}

TEST(KernelDryPath, BypassAndInOffDelayByTheRoundedLatency)
{
    checkDryPaths<float>();
    checkDryPaths<double>();
}

template <class T>
double largestStep(const std::vector<T>& x, size_t from, size_t to)
{
    double worst = 0;
    for (size_t i = from + 1; i < to; ++i)
        worst = std::max(worst, std::fabs(double(x[i]) - double(x[i - 1])));
    return worst;
}

// "In" switched on with +6 dB output gain: the output moves from the delayed input to the processed
// signal at +6 dB over 0.25 s, without a level step at either end; switched off again it moves back.
TEST(KernelInFade, CrossfadeWithOutputGainHasNoStep)
{
    for (int build : kBuilds) {
        KernelTestHost host(48000.0f, 256);
        host.m_backend.set(kParamIn, 0.0f);
        host.m_backend.set(kParamOutputGain, 6.0f);
        host.m_backend.set(kParamSecond, 0.3f);
        host.m_backend.set(kParamSerial, 1.0f);
        auto kernel = host.make<float>(build);
        // 93.75 Hz: at most 0.0123 per sample at +6 dB.
        const std::vector<float> in = sine<float>(256 * 187, 93.75, 48000, 0.5);
        std::vector<float> out(in.size());
        const size_t on = 4096;
        for (size_t at = 0; at < in.size(); at += 256) {
            host.m_backend.set(kParamIn, at >= on && at < 30720 ? 1.0f : 0.0f);
            kernel->process(in.data() + at, out.data() + at, 256, 1);
        }
        SCOPED_TRACE(build);
        const double slope = 2 * M_PI * 93.75 / 48000 * 0.5 * 2.0 * 1.01;
        EXPECT_LT(largestStep(out, 1, out.size()), slope);
        // Before: the delayed input; after the fade: the processed signal at about +6 dB.
        EXPECT_EQ(out[on - 1], in[on - 1 - 57]);
        double peak = 0;
        for (size_t i = on + 12000; i < 30720; ++i)
            peak = std::max(peak, std::fabs(double(out[i])));
        EXPECT_NEAR(peak, 2 * 0.5 * (1 + 0.3 / 2 * 0.5) / (1 + 0.3 / 2), 0.02);
        EXPECT_EQ(out.back(), in[in.size() - 1 - 57]);
    }
}

// A DC input through "Phase" switched on: the output falls to silence over a quarter second and comes
// back inverted over the next, in every build and precision.
template <class T>
void checkPolarityFade(int build)
{
    KernelTestHost host(44100.0f, 512);
    auto kernel = host.make<T>(build);
    const std::vector<T> in(44100, T(0.5));
    std::vector<T> out(in.size());
    const size_t on = 2048;
    for (size_t at = 0; at < in.size(); at += 512) {
        const unsigned frames = unsigned(std::min<size_t>(512, in.size() - at));
        host.m_backend.set(kParamPhase, at >= on ? 1.0f : 0.0f);
        kernel->process(in.data() + at, out.data() + at, frames, 1);
    }
    const double level = double(out[on]);
    const size_t latency = 77;
    SCOPED_TRACE(testing::Message() << "build " << build << " " << sizeof(T));
    EXPECT_NEAR(level, 0.5, 0.01);
    EXPECT_NEAR(double(out[on + latency + 5512]), level / 2, 0.002);
    EXPECT_NEAR(double(out[on + latency + 11025]), 0.0, 0.002);
    EXPECT_NEAR(double(out[on + latency + 16538]), -level / 2, 0.002);
    EXPECT_NEAR(double(out.back()), -level, 1e-6);
    // The window moves by 2/n per sample; the sample turned over just before the window's zero adds
    // one such increment on either side.
    EXPECT_LT(largestStep(out, on, out.size()), 3 * (2.0 / 22050 * 0.5));
}

TEST(KernelPolarityFade, FadesThroughSilenceInEveryBuild)
{
    for (int build : kBuilds) {
        checkPolarityFade<float>(build);
        checkPolarityFade<double>(build);
    }
}

// reset() during a "Phase" fade silences the filters but lets the fade go on: once the filters have
// refilled, the output is exactly that of a kernel that was not reset.
TEST(KernelPolarityFade, ResetLetsTheFadeGoOn)
{
    for (int build : kBuilds) {
        KernelTestHost host(48000.0f, 256);
        host.m_backend.set(kParamPhase, 0.0f);
        auto steady = host.make<double>(build);
        auto reset = host.make<double>(build);
        const std::vector<double> in = noise<double>(30000, 0.5, 5);
        std::vector<double> a(in.size()), b(in.size());
        const size_t resetAt = 256 * 20;
        for (size_t at = 0; at + 256 <= in.size(); at += 256) {
            host.m_backend.set(kParamPhase, at >= 256 * 4 ? 1.0f : 0.0f);
            if (at == resetAt)
                reset->reset();
            steady->process(in.data() + at, a.data() + at, 256, 1);
            reset->process(in.data() + at, b.data() + at, 256, 1);
        }
        for (size_t i = resetAt + 1024; i < 29952; ++i)
            ASSERT_EQ(a[i], b[i]) << "build " << build << " sample " << i;
        EXPECT_NE(a[resetAt + 10], b[resetAt + 10]);
    }
}

// A kernel for a channel the instance's meter table does not have processes normally and leaves the
// meters alone.
TEST(KernelMeters, ChannelPastTheChannelCount)
{
    KernelTestHost host(44100.0f, 128, 2);
    auto first = host.make<float>(2, 0);
    auto third = host.make<float>(2, 3);
    const std::vector<float> in = noise<float>(1024, 0.8, 9);
    const std::vector<float> a = KernelTestHost::run(*first, in, 128);
    for (unsigned meter : {0u, 1u})
        for (unsigned channel : {0u, 1u})
            host.m_instance->readMeter(meter, channel);
    EXPECT_EQ(KernelTestHost::run(*third, in, 128), a);
    for (unsigned meter : {0u, 1u})
        for (unsigned channel : {0u, 1u, 3u})
            EXPECT_EQ(host.m_instance->readMeter(meter, channel), 0.0f) << meter << " " << channel;
}

// The same input in blocks of 1 frame and of the largest block: the same output to the last bits (the
// order of summation in the FIR steps follows the alignment), also with input and output in one buffer.
template <class T>
void checkBlockSizes(int build, bool serial, double tolerance)
{
    KernelTestHost host(96000.0f, 512);
    host.m_backend.set(kParamSerial, serial ? 1.0f : 0.0f);
    host.m_backend.set(kParamSecond, 0.45f);
    host.m_backend.set(kParamThird, 0.8f);
    host.m_backend.set(kParamInputGain, 3.0f);
    auto whole = host.make<T>(build);
    auto single = host.make<T>(build);
    const std::vector<T> in = noise<T>(4096, 0.7, 13);
    const std::vector<T> a = KernelTestHost::run(*whole, in, 512);
    // In place, as an Audio Unit host may call.
    std::vector<T> b = in;
    for (size_t at = 0; at < b.size(); ++at)
        single->process(b.data() + at, b.data() + at, 1, 1);
    double worst = 0;
    for (size_t i = 0; i < a.size(); ++i)
        worst = std::max(worst, std::fabs(double(a[i]) - double(b[i])));
    EXPECT_LE(worst, tolerance) << "build " << build << (serial ? " series" : " parallel");
}

TEST(KernelBlocks, OneFrameBlocksMatchLargestBlocks)
{
    for (int build : kBuilds) {
        for (bool serial : {true, false}) {
            checkBlockSizes<float>(build, serial, 2e-6);
            checkBlockSizes<double>(build, serial, 1e-14);
        }
    }
}

// A refused call (stride 2) and an empty block leave no trace: not even the parameters they could have
// read (a "Phase" switch, a new amount) take effect through them.
TEST(KernelBlocks, RefusedAndEmptyCallsLeaveNoTrace)
{
    for (int build : kBuilds) {
        KernelTestHost host(44100.0f, 256);
        auto plain = host.make<float>(build);
        auto troubled = host.make<float>(build);
        const std::vector<float> in = noise<float>(2048, 0.6, 17);
        std::vector<float> a(in.size()), b(in.size());
        for (size_t at = 0; at < in.size(); at += 256) {
            host.m_backend.set(kParamPhase, at == 512 ? 1.0f : 0.0f);
            host.m_backend.set(kParamSecond, at == 768 ? 0.9f : 0.2f);
            std::vector<float> scratch(512, 3.0f);
            try {
                troubled->process(in.data() + at, scratch.data(), 256, 2);
                ADD_FAILURE() << "stride 2 accepted";
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "stride != 1 is not allowed");
            }
            troubled->process(nullptr, nullptr, 0, 1);
            EXPECT_EQ(scratch, std::vector<float>(512, 3.0f));
            host.m_backend.set(kParamPhase, 0.0f);
            host.m_backend.set(kParamSecond, 0.2f);
            plain->process(in.data() + at, a.data() + at, 256, 1);
            troubled->process(in.data() + at, b.data() + at, 256, 1);
        }
        EXPECT_EQ(a, b) << build;
    }
}

// Whatever a host sends is brought into range before it reaches the stages and gains.
TEST(KernelParameters, ValuesOutOfRangeAreClamped)
{
    struct Case {
        unsigned parameter;
        float sent;
        float meant;
    };
    const Case cases[] = {
        {kParamSecond, 7.0f, 1.0f},       {kParamSecond, -2.0f, 0.0f},      {kParamSecond, NAN, 0.0f},
        {kParamThird, 1e30f, 1.0f},       {kParamThird, NAN, 0.0f},         {kParamThird, -INFINITY, 0.0f},
        {kParamInputGain, 40.0f, 6.0f},   {kParamInputGain, NAN, 0.0f},     {kParamOutputGain, -90.0f, -6.0f},
        {kParamOutputGain, INFINITY, 6.0f}, {kParamOutputGain, NAN, 0.0f},
    };
    for (const Case& c : cases) {
        for (bool serial : {true, false}) {
            KernelTestHost host(44100.0f, 256);
            host.m_backend.set(kParamSerial, serial ? 1.0f : 0.0f);
            host.m_backend.set(kParamSecond, 0.5f);
            host.m_backend.set(kParamThird, 0.5f);
            auto sent = host.make<double>(3);
            auto meant = host.make<double>(3);
            const std::vector<double> in = noise<double>(3000, 0.9, 21);
            std::vector<double> a(in.size()), b(in.size());
            for (size_t at = 0; at < in.size(); at += 250) {
                host.m_backend.set(c.parameter, at >= 500 ? c.sent : 0.5f);
                sent->process(in.data() + at, a.data() + at, 250, 1);
                host.m_backend.set(c.parameter, at >= 500 ? c.meant : 0.5f);
                meant->process(in.data() + at, b.data() + at, 250, 1);
            }
            EXPECT_EQ(a, b) << c.parameter << " " << c.sent;
        }
    }
}

// The largest block is fixed at construction: one whose oversampled buffers could not be counted fails
// like an allocation; blocks beyond it are the caller's fault, caught in debug builds.
TEST(KernelBlocks, LargestBlockContract)
{
    KernelTestHost host(44100.0f, 64);
    try {
        delete newOrvekKernel<float, kMachineAccelerationSSE2>(host.m_instance.get(), 44100.0f, 0x40000000u, 0);
        ADD_FAILURE() << "no error for a block of 2^30 frames";
    } catch (const std::runtime_error&) {
    }
    std::unique_ptr<PlugInInstanceBase::Kernel<double>> none(
        newOrvekKernel<double, kMachineAccelerationSSE3>(host.m_instance.get(), 44100.0, 0, 0));
    none->process(nullptr, nullptr, 0, 1);
#ifndef NDEBUG
    auto kernel = host.make<float>(2);
    std::vector<float> buffer(65, 0.25f);
    EXPECT_DEATH(kernel->process(buffer.data(), buffer.data(), 65, 1), "frames <= m_max_frames");
#endif
}

// reset() ends an In crossfade where "In" stands: from then on the kernel behaves as one made with
// "In" on and reset at the same moment.
TEST(KernelInFade, ResetEndsTheCrossfade)
{
    KernelTestHost host(44100.0f, 256);
    host.m_backend.set(kParamSecond, 0.6f);
    host.m_backend.set(kParamIn, 0.0f);
    auto fading = host.make<double>(2);
    host.m_backend.set(kParamIn, 1.0f);
    auto on = host.make<double>(2);
    const std::vector<double> in = noise<double>(4096, 0.5, 23);
    std::vector<double> a(in.size()), b(in.size());
    for (size_t at = 0; at < in.size(); at += 256) {
        if (at == 2048) {
            fading->reset();
            on->reset();
        }
        fading->process(in.data() + at, a.data() + at, 256, 1);
        on->process(in.data() + at, b.data() + at, 256, 1);
    }
    EXPECT_NE(a[1000], b[1000]);
    EXPECT_TRUE(std::equal(a.begin() + 2048, a.end(), b.begin() + 2048));
}

// Meter "In" shows the delayed input after the input gain, meter "Out" the output.
TEST(KernelMeters, InputAndOutputPeaks)
{
    KernelTestHost host(48000.0f, 512);
    host.m_backend.set(kParamInputGain, 6.0f);
    host.m_backend.set(kParamOutputGain, -6.0f);
    host.m_backend.set(kParamSecond, 0.5f);
    auto kernel = host.make<float>(3, 1);
    const std::vector<float> in = noise<float>(1024, 0.4, 29);
    std::vector<float> out(in.size());
    kernel->process(in.data(), out.data(), 512, 1);
    host.m_instance->readMeter(0, 1);
    host.m_instance->readMeter(1, 1);
    kernel->process(in.data() + 512, out.data() + 512, 512, 1);
    const float gain = std::pow(10.0f, 6.0f / 20.0f);
    float inputPeak = 0, outputPeak = 0;
    for (size_t i = 512 - 57; i < 1024 - 57; ++i)
        inputPeak = std::max(inputPeak, std::fabs(gain * in[i]));
    for (size_t i = 512; i < 1024; ++i)
        outputPeak = std::max(outputPeak, std::fabs(out[i]));
    EXPECT_FLOAT_EQ(host.m_instance->readMeter(0, 1), inputPeak);
    EXPECT_EQ(host.m_instance->readMeter(1, 1), outputPeak);
}

}
}
