#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "tests/effect/kernel/KernelTestHost.h"
#include "tests/effect/kernel/KernelTestSignals.h"

namespace Brevane {
namespace {

template <class T>
using KernelPtr = std::unique_ptr<PlugInInstanceBase::Kernel<T>>;

// Runs in through the kernel block by block; before(block index, first sample) sets the parameters and
// the bypass state the block is to read.
template <class T>
std::vector<T> drive(PlugInInstanceBase::Kernel<T>& kernel, const std::vector<T>& in,
                     const std::vector<unsigned>& blocks, const std::function<void(size_t, size_t)>& before)
{
    std::vector<T> out(in.size());
    size_t at = 0;
    for (size_t b = 0; b < blocks.size() && at < in.size(); ++b) {
        const unsigned frames = unsigned(std::min<size_t>(blocks[b], in.size() - at));
        before(b, at);
        kernel.process(in.data() + at, out.data() + at, frames, 1);
        at += frames;
    }
    out.resize(at);
    return out;
}

// How many of count samples from a[aFrom] and b[bFrom] on agree (to within tolerance) before the first
// that does not.
template <class T>
size_t firstDifference(const std::vector<T>& a, size_t aFrom, const std::vector<T>& b, size_t bFrom, size_t count,
                       double tolerance = 0)
{
    for (size_t i = 0; i < count; ++i)
        if (!(std::fabs(double(a[aFrom + i]) - double(b[bFrom + i])) <= tolerance))
            return i;
    return count;
}

// The same processing at another position in the stream: the FIR sums may then be formed in another
// order (it follows the alignment), which changes the last bits only.
template <class T>
constexpr double kReordered = std::is_same<T, float>::value ? 2e-6 : 1e-14;

// Every kernel build in both precisions; f(build) for float, then for double.
template <class F>
void forEachKernel(F&& f)
{
    for (int build = 0; build <= 3; ++build) {
        f(build, float());
        f(build, double());
    }
}

// ---------------------------------------------------------------------------------------------------
// Bypass during a fade. A periodic input lets a kernel that was bypassed for K samples (a multiple of the
// period) be compared with one that never was, shifted by K: if the fade stood still while bypassed and
// went on from there, the two agree once the filters hold the processed signal again.

struct Switch {
    unsigned parameter;
    float from, to;
};

struct BypassCase {
    const char* what;
    float rate;
    unsigned dryDelay;             // the latency rounded to whole samples
    std::vector<Switch> switches;  // all thrown at once; their fades are under way when bypass goes on
    bool serial;
    float second, third;
    unsigned fadeBlocks;    // blocks of the fade before bypass goes on
    unsigned bypassBlocks;
    unsigned settle;        // samples after bypass until the filter histories hold processed samples only
};

constexpr unsigned kBypassBlock = 256;

template <class T>
void checkBypassDuringFade(const BypassCase& c, int build)
{
    SCOPED_TRACE(testing::Message() << c.what << ", build " << build << ", " << sizeof(T) * 8 << "-bit");
    unsigned fadeLength = 0;
    for (const Switch& s : c.switches)
        fadeLength = std::max(fadeLength, unsigned(std::lround((s.parameter == kParamPhase ? 0.5 : 0.25) * c.rate)));
    const size_t switchAt = 4 * kBypassBlock;
    const size_t bypassFrom = switchAt + c.fadeBlocks * kBypassBlock;
    const size_t shift = c.bypassBlocks * kBypassBlock;
    const size_t bypassTo = bypassFrom + shift;
    // Past the end of the fade as the bypassed kernel sees it, and a few blocks beyond.
    const size_t total = (switchAt + fadeLength + shift) / kBypassBlock * kBypassBlock + 4 * kBypassBlock;

    const std::vector<T> period = noise<T>(kBypassBlock, 0.4, 31);
    std::vector<T> in(total);
    for (size_t i = 0; i < total; ++i)
        in[i] = period[i % kBypassBlock];
    const std::vector<unsigned> blocks(total / kBypassBlock, kBypassBlock);

    KernelTestHost host(c.rate, kBypassBlock);
    FakeBackend& backend = host.m_backend;
    backend.set(kParamSerial, c.serial ? 1.0f : 0.0f);
    backend.set(kParamSecond, c.second);
    backend.set(kParamThird, c.third);
    // Output gain keeps the processed and the dry signal apart during an In crossfade; it acts after the
    // filters, so bypass leaves their histories as processing would.
    backend.set(kParamOutputGain, 6.0f);
    const auto throwSwitches = [&](size_t at) {
        for (const Switch& s : c.switches)
            backend.set(s.parameter, at >= switchAt ? s.to : s.from);
    };
    throwSwitches(0);
    KernelPtr<T> bypassed = host.make<T>(build);
    KernelPtr<T> steady = host.make<T>(build);

    const std::vector<T> a = drive<T>(*bypassed, in, blocks, [&](size_t, size_t at) {
        throwSwitches(at);
        backend.m_bypassed = at >= bypassFrom && at < bypassTo;
    });
    backend.m_bypassed = false;
    const std::vector<T> b = drive<T>(*steady, std::vector<T>(in.begin(), in.end() - shift),
                                      std::vector<unsigned>(blocks.begin(), blocks.end() - c.bypassBlocks),
                                      [&](size_t, size_t at) { throwSwitches(at); });

    EXPECT_EQ(firstDifference(a, 0, b, 0, bypassFrom), bypassFrom) << "before bypass";
    for (size_t i = bypassFrom; i < bypassTo; ++i)
        ASSERT_EQ(a[i], in[i - c.dryDelay]) << "bypassed, sample " << i;
    const size_t from = bypassTo + c.settle;
    EXPECT_EQ(firstDifference(a, from, b, from - shift, total - from, kReordered<T>), total - from)
        << "after bypass (offset from sample " << from << ")";
}

TEST(KernelEdgeBypass, FadesStandStillWhileBypassedAndGoOnAfter)
{
    const BypassCase cases[] = {
        // Amounts 0: the stages pass the signal unchanged, so bypass leaves every history as processing
        // would and the fade must go on exactly from the first sample after it.
        {"In fading in, series", 44100.0f, 77, {{kParamIn, 0, 1}}, true, 0.0f, 0.0f, 10, 8, 0},
        {"In fading out, parallel", 48000.0f, 57, {{kParamIn, 1, 0}}, false, 0.0f, 0.0f, 20, 4, 0},
        // Bypass feeds the filters without polarity or window: one block to flush them.
        {"Phase, bypass before the midpoint", 44100.0f, 77, {{kParamPhase, 0, 1}}, true, 0.5f, 0.3f, 16, 8, 256},
        {"Phase off again, bypass after the midpoint", 48000.0f, 57, {{kParamPhase, 1, 0}}, false, 0.4f, 0.7f, 60,
         4, 256},
        {"In and Phase together", 88200.0f, 28, {{kParamIn, 0, 1}, {kParamPhase, 0, 1}}, true, 0.2f, 0.9f, 30, 12,
         256},
    };
    for (const BypassCase& c : cases) {
        forEachKernel([&](int build, auto sample) { checkBypassDuringFade<decltype(sample)>(c, build); });
    }
}

// ---------------------------------------------------------------------------------------------------
// The series second-harmonic gain after a glide of "2nd". Gliding blocks multiply by approximate
// reciprocals (float kernels of the vector builds). A glide that ends inside a block leaves its last,
// approximate gain in use; one that ends exactly at a block's end leaves a last amount one increment
// short of the target, so the next static block must divide exactly again. Compared with a kernel made
// at the target (whose static gain is the correctly rounded quotient): once the down filters hold only
// post-glide samples, the first must match it bit for bit, the second only to within the reciprocal's
// error, as one constant factor.

struct GlideCase {
    const char* what;
    float rate;
    float from;
    double length;                      // the glide in input samples: target = from + length steps
    std::vector<unsigned> glideBlocks;  // block lengths from the block that reads the new target on
    bool endsAtBlockEnd;
    float third;                        // 0 where the output must be proportional to the second gain
};

constexpr unsigned kGlideBlock = 256;

template <class T>
void checkGainAfterGlide(const GlideCase& c, int build)
{
    SCOPED_TRACE(testing::Message() << c.what << ", build " << build << ", " << sizeof(T) * 8 << "-bit");
    const float target = float(double(c.from) + c.length * double(float(1.0 / double(c.rate))));
    std::vector<unsigned> blocks(4, kGlideBlock);
    const size_t glideFrom = 4 * kGlideBlock;
    size_t glideTo = glideFrom;
    for (unsigned frames : c.glideBlocks) {
        blocks.push_back(frames);
        glideTo += frames;
    }
    blocks.insert(blocks.end(), 10, kGlideBlock);
    size_t total = 0;
    for (unsigned frames : blocks)
        total += frames;
    const std::vector<T> in = noise<T>(total, 0.7, 37);

    KernelTestHost host(c.rate, kGlideBlock);
    FakeBackend& backend = host.m_backend;
    backend.set(kParamSerial, 1.0f);
    backend.set(kParamThird, c.third);
    backend.set(kParamSecond, target);
    KernelPtr<T> fixed = host.make<T>(build);
    backend.set(kParamSecond, c.from);
    KernelPtr<T> gliding = host.make<T>(build);
    const std::vector<T> a = drive<T>(*gliding, in, blocks, [&](size_t, size_t at) {
        backend.set(kParamSecond, at >= glideFrom ? target : c.from);
    });
    const std::vector<T> b = drive<T>(*fixed, in, blocks, [](size_t, size_t) {});

    // The down filters reach back well under 128 input samples.
    const size_t from = glideTo + 128;
    const bool approximate = std::is_same<T, float>::value && !c.endsAtBlockEnd;
    if (!approximate) {
        EXPECT_EQ(firstDifference(a, from, b, from, total - from), total - from) << "from sample " << from;
        return;
    }
    // One factor (1 + e) throughout, with e the reciprocal's error: the same gain in every later block.
    double ab = 0, bb = 0;
    for (size_t i = from; i < total; ++i) {
        ab += double(a[i]) * double(b[i]);
        bb += double(b[i]) * double(b[i]);
    }
    const double factor = ab / bb;
    EXPECT_NE(factor, 1.0);
    EXPECT_LE(std::fabs(factor - 1.0), 1.5 * std::ldexp(1.0, -12));
    double worst = 0;
    for (size_t i = from; i < total; ++i)
        worst = std::max(worst, std::fabs(double(a[i]) - factor * double(b[i])));
    EXPECT_LT(worst, 1e-6);
}

TEST(KernelEdgeGlide, SeriesSecondGainAfterAGlide)
{
    // An eighth of a sample short of a whole number: the last increment passes the target by half an
    // increment, so the float ramp's rounding cannot move the glide's end. At 32768 Hz the step is 2^-15
    // and every glide value is exact.
    const GlideCase cases[] = {
        {"up 7 samples in one block of 7", 48000.0f, 0.5f, 7 - 0.125, {7}, true, 0.35f},
        {"up 7 samples in a block of 8", 48000.0f, 0.5f, 7 - 0.125, {8}, false, 0.0f},
        {"down 12 samples over blocks of 5 and 7", 44100.0f, 0.8f, -(12 - 0.125), {5, 7}, true, 0.6f},
        {"down 12 samples over blocks of 5 and 8", 44100.0f, 0.8f, -(12 - 0.125), {5, 8}, false, 0.0f},
        {"up 1 sample in a block of 1", 96000.0f, 0.25f, 1 - 0.125, {1}, true, 0.0f},
        {"up 96 samples over three blocks of 32", 32768.0f, 0.5f, 96, {32, 32, 32}, true, 1.0f},
        {"up 96 samples over blocks of 64 and 64", 32768.0f, 0.5f, 96, {64, 64}, false, 0.0f},
    };
    for (const GlideCase& c : cases) {
        for (int build = 1; build <= 3; ++build)
            checkGainAfterGlide<float>(c, build);
        // Exact division throughout in double (build 1 rounds its x87 quotients differently).
        for (int build = 2; build <= 3; ++build)
            checkGainAfterGlide<double>(c, build);
    }
}

// ---------------------------------------------------------------------------------------------------
// Latency of the processed path. With the amounts at 0 the stages pass the signal unchanged, so the
// output is the input band-limited by the linear-phase filters and delayed: by the series latency in
// series, and in parallel by the parallel latency plus the whole-sample delay that lines it up with the
// series path (a quarter sample short of it). The delay is measured per tone from the phase and checked
// in the time domain against the input delayed by the expected amount.

struct LatencyCase {
    float rate;
    double series;    // the four steps' delays, in samples at the host rate
    double parallel;  // the parallel path's two steps plus its whole-sample input delay
};

constexpr size_t kLatencyWindow = 8192;
constexpr size_t kLatencySettle = 1024;

struct Tone {
    size_t bin;  // whole periods in the window: the tones are orthogonal over it
    double amplitude;
    double phase;
};
// Up to about 8 kHz at 44.1 kHz (18 kHz at 96 kHz), inside every filter's flat band; the lowest has a
// period longer than twice any latency, which makes the measured delay unambiguous.
const Tone kTones[] = {{13, 0.2, 0.3}, {157, 0.2, 1.1}, {613, 0.2, 2.0}, {1531, 0.2, 2.9}};

double toneAt(const Tone& tone, double t)
{
    return tone.amplitude * std::sin(2 * M_PI * double(tone.bin) * t / double(kLatencyWindow) + tone.phase);
}

template <class T>
void checkLatency(const LatencyCase& c, bool serial, int build)
{
    const double expected = serial ? c.series : c.parallel;
    SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << (serial ? "series" : "parallel") << ", build " << build
                                    << ", " << sizeof(T) * 8 << "-bit, expected delay " << expected);
    std::vector<T> in(kLatencySettle + kLatencyWindow);
    for (size_t i = 0; i < in.size(); ++i) {
        double v = 0;
        for (const Tone& tone : kTones)
            v += toneAt(tone, double(i));
        in[i] = T(v);
    }
    KernelTestHost host(c.rate, 512);
    host.m_backend.set(kParamSerial, serial ? 1.0f : 0.0f);
    KernelPtr<T> kernel = host.make<T>(build);
    const std::vector<T> out = KernelTestHost::run(*kernel, in, 512);

    double lowest = 0;
    for (const Tone& tone : kTones) {
        const double w = 2 * M_PI * double(tone.bin) / double(kLatencyWindow);
        std::complex<double> sum = 0;
        for (size_t i = kLatencySettle; i < out.size(); ++i)
            sum += double(out[i]) * std::polar(1.0, -w * double(i));
        // The window holds sin(w (t - D) + phase) scaled by the filters' gain: D from the phase, modulo
        // the period, taken nearest the lowest tone's.
        const double period = double(kLatencyWindow) / double(tone.bin);
        double delay = (tone.phase - std::arg(sum) - M_PI / 2) / w;
        if (&tone == &kTones[0])
            lowest = delay = delay - std::floor(delay / period) * period;
        else
            delay -= std::round((delay - lowest) / period) * period;
        EXPECT_NEAR(delay, expected, 0.001) << "tone at bin " << tone.bin;
        // Passed at full level: the filters' gains and ripple stay within about 0.1 dB here.
        EXPECT_NEAR(std::abs(sum) * 2 / double(kLatencyWindow), tone.amplitude, tone.amplitude * 0.015)
            << "tone at bin " << tone.bin;
    }
    double worst = 0;
    for (size_t i = kLatencySettle; i < out.size(); ++i) {
        double delayed = 0;
        for (const Tone& tone : kTones)
            delayed += toneAt(tone, double(i) - expected);
        worst = std::max(worst, std::fabs(double(out[i]) - delayed));
    }
    // The filters' gains and ripple: under 1 % of the signal's 0.8 peak. A quarter sample off is 0.06.
    EXPECT_LT(worst, 0.008);
}

TEST(KernelEdgeLatency, ProcessedPathsLineUpWithTheLatency)
{
    const LatencyCase cases[] = {
        {44100.0f, 76.75, 66.5 + 10},
        {48000.0f, 56.75, 47.5 + 9},
        {88200.0f, 27.75, 20.5 + 7},
        {96000.0f, 25.75, 18.5 + 7},
    };
    for (const LatencyCase& c : cases) {
        for (bool serial : {true, false}) {
            forEachKernel([&](int build, auto sample) { checkLatency<decltype(sample)>(c, serial, build); });
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// "Serial" switched mid-stream. The arrangement not selected does not run, so each path resumes from the
// filter histories of its own last block, while the parallel path's input delay advances in every block.
// Expected: the output of each stretch is that of a kernel held in the one arrangement that is fed only
// the input that path consumed (for the parallel path, the input delayed by its whole-sample delay at
// the points where the path ran), and a stretch matches a kernel that never switched once the chains
// have been refilled.

struct SwitchCase {
    float rate;
    unsigned parallelDelay;
    unsigned block;
    std::vector<unsigned> stretches;  // blocks per stretch, parallel first, then alternating
    unsigned refill;                  // samples after a switch until the chains hold the current signal only
};

template <class T>
void checkSerialSwitch(const SwitchCase& c, int build)
{
    SCOPED_TRACE(testing::Message() << c.rate << " Hz, blocks of " << c.block << ", build " << build << ", "
                                    << sizeof(T) * 8 << "-bit");
    struct Stretch {
        size_t from, to;
        bool serial;
    };
    std::vector<Stretch> stretches;
    size_t total = 0;
    for (size_t s = 0; s < c.stretches.size(); ++s) {
        stretches.push_back({total, total + c.stretches[s] * c.block, s % 2 == 1});
        total += c.stretches[s] * c.block;
    }
    const std::vector<T> in = noise<T>(total, 0.8, 41);
    const std::vector<unsigned> blocks(total / c.block, c.block);

    KernelTestHost host(c.rate, c.block);
    FakeBackend& backend = host.m_backend;
    backend.set(kParamSecond, 0.6f);
    backend.set(kParamThird, 0.3f);
    backend.set(kParamInputGain, 3.0f);
    backend.set(kParamOutputGain, -2.0f);
    KernelPtr<T> switching = host.make<T>(build);
    KernelPtr<T> seriesOnly = host.make<T>(build);
    KernelPtr<T> parallelOnly = host.make<T>(build);
    KernelPtr<T> seriesResumed = host.make<T>(build);
    KernelPtr<T> parallelResumed = host.make<T>(build);

    const std::vector<T> out = drive<T>(*switching, in, blocks, [&](size_t, size_t at) {
        for (const Stretch& s : stretches)
            if (at >= s.from && at < s.to)
                backend.set(kParamSerial, s.serial ? 1.0f : 0.0f);
    });

    // What each path consumed: the input of its stretches, joined. The parallel path reads the input
    // delayed by d from a line that runs in every block, so it took in[from - d .. to - d) per stretch;
    // its reference is fed that sequence without its first d samples (its own delay puts them back as the
    // zeros a fresh line holds, which is what the input before the first stretch was).
    const size_t d = c.parallelDelay;
    std::vector<T> seriesIn, parallelIn;
    std::vector<size_t> seriesAt, parallelAt;  // where each stretch starts in the joined sequence
    for (const Stretch& s : stretches) {
        std::vector<T>& joined = s.serial ? seriesIn : parallelIn;
        (s.serial ? seriesAt : parallelAt).push_back(joined.size());
        for (size_t i = s.from; i < s.to; ++i)
            joined.push_back(s.serial ? in[i] : i >= d ? in[i - d] : T(0));
    }
    ASSERT_EQ(stretches.front().from, 0u);
    parallelIn.erase(parallelIn.begin(), parallelIn.begin() + d);
    parallelIn.insert(parallelIn.end(), d, T(0));

    backend.set(kParamSerial, 1.0f);
    const std::vector<T> seriesExpected = KernelTestHost::run(*seriesResumed, seriesIn, c.block);
    const std::vector<T> seriesSteady = KernelTestHost::run(*seriesOnly, in, c.block);
    backend.set(kParamSerial, 0.0f);
    const std::vector<T> parallelExpected = KernelTestHost::run(*parallelResumed, parallelIn, c.block);
    const std::vector<T> parallelSteady = KernelTestHost::run(*parallelOnly, in, c.block);

    size_t seriesIndex = 0, parallelIndex = 0;
    for (const Stretch& s : stretches) {
        SCOPED_TRACE(testing::Message() << (s.serial ? "series" : "parallel") << " stretch from sample " << s.from);
        const size_t length = s.to - s.from;
        const size_t at = s.serial ? seriesAt[seriesIndex++] : parallelAt[parallelIndex++];
        const std::vector<T>& expected = s.serial ? seriesExpected : parallelExpected;
        EXPECT_EQ(firstDifference(out, s.from, expected, at, length, kReordered<T>), length);
        if (s.from == 0)
            continue;
        // The transient is the older signal leaving the chains: there at the switch, over within the
        // refill time.
        const std::vector<T>& steady = s.serial ? seriesSteady : parallelSteady;
        EXPECT_NE(out[s.from], steady[s.from]);
        if (length > c.refill) {
            EXPECT_EQ(firstDifference(out, s.from + c.refill, steady, s.from + c.refill, length - c.refill),
                      length - c.refill);
        }
    }
}

TEST(KernelEdgeSerialSwitch, EachPathResumesFromItsOwnHistories)
{
    // The chains reach back at most 76 + 10 + 10 + 56 input samples (series, 44.1 kHz) plus the parallel
    // path's delay.
    const SwitchCase cases[] = {
        {44100.0f, 10, 256, {8, 6, 5, 7}, 256},
        {96000.0f, 7, 100, {12, 3, 9, 10, 4}, 200},
        {48000.0f, 9, 64, {5, 1, 1, 6, 3}, 192},
    };
    for (const SwitchCase& c : cases) {
        forEachKernel([&](int build, auto sample) { checkSerialSwitch<decltype(sample)>(c, build); });
    }
}

}
}
