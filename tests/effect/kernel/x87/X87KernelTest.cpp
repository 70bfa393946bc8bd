// The x87 kernel build (build 0) in a self-contained program, for the 32-bit build under qemu-i386:
// no test framework, a closing line "N passed, M failed" and a non-zero exit on any failure.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "effect/OrvekPlugInInstance.h"
#include "effect/kernel/KernelBuilds.h"
#include "tests/effect/kernel/BuildProbes.inl"
#include "tests/effect/kernel/FakeBackend.h"

namespace {

using namespace Brevane;

// Every check adds to one of these counters; main prints both and takes its exit status from
// g_failed.
int g_passed = 0;
int g_failed = 0;

// Counts a pass silently. A failure prints the label and both figures to 17 significant digits,
// enough to tell doubles apart; checks with no figures print zeros.
void check(bool ok, const char* what, double got = 0, double expected = 0)
{
    if (ok) {
        ++g_passed;
        return;
    }
    ++g_failed;
    std::printf("FAILED: %s (got %.17g, expected %.17g)\n", what, got, expected);
}

// The backend is set up before the instance is made and activated, because activate reads its
// channel count. Members are destroyed in reverse order, so the instance, which holds a pointer to
// backend, goes before it.
struct Host {
    explicit Host(float rate, unsigned maxFrames = 256)
    {
        backend.m_sample_rate = rate;
        backend.m_max_frames = maxFrames;
        instance = std::make_unique<OrvekPlugInInstance>(nullptr, &backend);
        instance->activate();
    }
    template <class T>
    std::unique_ptr<PlugInInstanceBase::Kernel<T>> make(unsigned channel = 0)
    {
        // Builds the x87 kernel (build 0) for the given channel at the backend's rate and maximum
        // block size; the caller owns it.
        return std::unique_ptr<PlugInInstanceBase::Kernel<T>>(newOrvekKernel<T, kMachineAccelerationX87>(
            instance.get(), static_cast<T>(backend.m_sample_rate), backend.m_max_frames, channel));
    }
    FakeBackend backend;
    std::unique_ptr<OrvekPlugInInstance> instance;
};

// A linear congruential sequence from the fixed seed 7. state / 2^32 lies in [0, 1), so every
// value lies in [-0.5, 0.5) and each call repeats the same samples.
template <class T>
std::vector<T> noise(size_t count)
{
    std::vector<T> out(count);
    uint32_t state = 7;
    for (T& v : out) {
        state = state * 1664525u + 1013904223u;
        v = static_cast<T>(static_cast<double>(state) / 4294967296.0 - 0.5);
    }
    return out;
}

// Bypass and "In" off: the input delayed by the rounded latency at every rate class.
template <class T>
void dryPathDelays()
{
    // The expected whole-sample delay at each rate, as the dry path applies it.
    const struct {
        float rate;
        unsigned delay;
    } cases[] = {{44100.0f, 77}, {48000.0f, 57}, {88200.0f, 28}, {96000.0f, 26}};
    for (const auto& c : cases) {
        for (bool bypass : {true, false}) {
            Host host(c.rate);
            // In is on when bypassed and off otherwise, so this covers both ways onto the dry
            // path: bypass, and In off.
            host.backend.set(kParamIn, bypass ? 1.0f : 0.0f);
            host.backend.set(kParamSecond, 1.0f);
            host.backend.m_bypassed = bypass;
            auto kernel = host.make<T>();
            const std::vector<T> in = noise<T>(600);
            std::vector<T> out(in.size());
            // Three blocks of 200 frames, within the host's default maximum of 256.
            for (size_t at = 0; at < in.size(); at += 200)
                kernel->process(in.data() + at, out.data() + at, 200, 1);
            bool same = true;
            for (size_t i = 0; i < out.size(); ++i)
                same = same && out[i] == (i < c.delay ? T(0) : in[i - c.delay]);
            check(same, "dry path is the input delayed by the rounded latency", c.rate, c.delay);
        }
    }
}

// The processed path: finite, within full scale plus the filters' overshoot, and blocks of 1 frame
// agree with whole blocks to the last bits.
template <class T>
void processedPath()
{
    for (bool serial : {true, false}) {
        // A maximum block of 128 matches the whole-block size used below.
        Host host(48000.0f, 128);
        host.backend.set(kParamSerial, serial ? 1.0f : 0.0f);
        host.backend.set(kParamSecond, 0.6f);
        host.backend.set(kParamThird, 0.8f);
        // Both kernels come from the same instance and settings, so only the block size differs
        // between them.
        auto whole = host.make<T>();
        auto single = host.make<T>();
        std::vector<T> in(1024);
        for (size_t i = 0; i < in.size(); ++i)
            in[i] = static_cast<T>(std::sin(0.05 * static_cast<double>(i)));
        std::vector<T> a(in.size()), b(in.size());
        for (size_t at = 0; at < in.size(); at += 128)
            whole->process(in.data() + at, a.data() + at, 128, 1);
        for (size_t at = 0; at < in.size(); ++at)
            single->process(in.data() + at, b.data() + at, 1, 1);
        double worst = 0, peak = 0;
        for (size_t i = 0; i < in.size(); ++i) {
            worst = std::fmax(worst, std::fabs(double(a[i]) - double(b[i])));
            peak = std::fmax(peak, std::fabs(double(a[i])));
        }
        // The tolerance follows the sample type: about a float's last bits, or a double's.
        const double tolerance = sizeof(T) == 4 ? 1e-6 : 1e-14;
        check(worst <= tolerance, "blocks of 1 frame agree with blocks of 128", worst, tolerance);
        // The lower bound rules out a silent output, and the upper bound limits the filters'
        // overshoot on a peak of 1.
        check(std::isfinite(peak) && peak > 0.5 && peak < 1.1, "processed full-scale sine stays near full scale",
              peak, 1.0);
    }
}

// The figures of the x87 arithmetic: window midpoints at extended precision in both sample types, the
// residue at the window's zero, the In fade's ends, exact reciprocals and exact glide gains.
void x87Figures()
{
    // At each rate the window is half the rate long. The expected midpoint is given directly and
    // is not always length / 2: at 44100 it is 11024, not 11025.
    const struct {
        float rate;
        uint32_t length;
        uint32_t midpoint;
    } cases[] = {{44100, 22050, 11024}, {48000, 24000, 12000},  {88200, 44100, 22049},
                 {96000, 48000, 23999}, {176400, 88200, 44100}, {192000, 96000, 48000}};
    for (const auto& c : cases) {
        const FadeFacts<float> f = fadeFacts<float, kMachineAccelerationX87>(c.rate);
        const FadeFacts<double> d = fadeFacts<double, kMachineAccelerationX87>(c.rate);
        check(f.windowLength == c.length && d.windowLength == c.length, "window length", f.windowLength, c.length);
        check(f.midpoint == c.midpoint, "float window midpoint", f.midpoint, c.midpoint);
        check(d.midpoint == c.midpoint, "double window midpoint", d.midpoint, c.midpoint);
    }
    const FadeFacts<float> f = fadeFacts<float, kMachineAccelerationX87>(44100.0f);
    check(f.windowAtHalf > 1e-17f && f.windowAtHalf < 1e-16f, "float window entry 11025 holds the residue",
          f.windowAtHalf, 5.6e-17);
    // At 44.1 kHz the In fade is 11025 samples, so its last entries sit one step of 1/11025 from
    // the ends.
    check(f.inFadeLength == 11025, "In fade length", f.inFadeLength, 11025);
    check(f.lastFadeOut == float(1.0 / 11025.0), "last fadeOut entry", f.lastFadeOut, 1.0 / 11025.0);
    check(f.lastFadeIn == float(1.0 - 1.0 / 11025.0), "last fadeIn entry", f.lastFadeIn, 1.0 - 1.0 / 11025.0);
    check(reciprocalOfTwoInGroup<kMachineAccelerationX87>() == 0.5f, "reciprocal of 2 in a group",
          reciprocalOfTwoInGroup<kMachineAccelerationX87>(), 0.5);
    const SecondGainFacts g = secondGainFacts<kMachineAccelerationX87>();
    // The static gain for a second amount of 0.25 above 1 must equal the correctly rounded 1/1.25,
    // which is 0.8.
    check(g.staticGain == 1.0f / 1.25f, "static second-harmonic gain", g.staticGain, 0.8);
    check(g.glideExact, "every glide gain divides exactly");
    check(g.glideEndedInsideBlock && g.gainAfterGlide == 1.0f / 1.5f, "gain after the glide", g.gainAfterGlide,
          1.0 / 1.5);
}

// A stride of 2 must throw a runtime_error with exactly this message, and out[0] still being 0
// shows nothing was written first.
void strideTwoThrows()
{
    Host host(44100.0f);
    auto kernel = host.make<float>();
    float in[4] = {1, 2, 3, 4}, out[4] = {};
    bool threw = false;
    try {
        kernel->process(in, out, 2, 2);
    } catch (const std::runtime_error& e) {
        threw = std::strcmp(e.what(), "stride != 1 is not allowed") == 0;
    }
    check(threw && out[0] == 0.0f, "stride 2 throws before touching anything");
}

}

// Runs every test in a fixed order, prints the totals, and exits with 1 if any check failed.
int main()
{
    dryPathDelays<float>();
    dryPathDelays<double>();
    processedPath<float>();
    processedPath<double>();
    strideTwoThrows();
    x87Figures();
    std::printf("%d passed, %d failed\n", g_passed, g_failed);
    return g_failed == 0 ? 0 : 1;
}
