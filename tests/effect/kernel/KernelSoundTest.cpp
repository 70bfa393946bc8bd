#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>

#include "effect/tables/GainTables.h"
#include "tests/effect/kernel/KernelTestHost.h"
#include "tests/effect/kernel/KernelTestSignals.h"

namespace Brevane {
namespace {

constexpr size_t kWindow = 8192;

// Magnitudes of the bins of a real signal of kWindow samples (iterative radix-2 transform).
std::vector<double> spectrum(const std::vector<double>& x)
{
    std::vector<std::complex<double>> a(x.begin(), x.end());
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> w = std::polar(1.0, -2.0 * M_PI / double(len));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> wk = 1;
            for (size_t k = 0; k < len / 2; ++k, wk *= w) {
                const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * wk;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
    std::vector<double> mag(n / 2);
    for (size_t k = 0; k < n / 2; ++k)
        mag[k] = std::abs(a[k]) * 2.0 / double(n);
    return mag;
}

double tableGain(const double* table, double a, double b, bool parallel)
{
    const double y = 146.0 * a, z = 146.0 * b;
    const size_t a0 = size_t(y), a1 = size_t(std::ceil(y)), b0 = size_t(z), b1 = size_t(std::ceil(z));
    if (!parallel)
        return std::min(table[b0], table[b1]);
    auto at = [&](size_t i3, size_t i2) { return table[i3 * kGainTableSteps + i2]; };
    return std::min(std::min(at(b0, a0), at(b0, a1)), std::min(at(b1, a0), at(b1, a1)));
}

// The stages as formulas, with the gains the tables give.
double stages(double x, double a, double b, bool parallel)
{
    if (parallel)
        return (x + a / 2 * x * x + b / 4 * (3 * x - 4 * x * x * x)) *
               tableGain(harmonicGain<double>(), a, b, true);
    const double y = (x + a / 2 * x * x) / (1 + a / 2);
    return (y + b / 4 * (3 * y - 4 * y * y * y)) * tableGain(thirdHarmonicGain<double>(), a, b, false);
}

// A sine through the kernel has its harmonics at the levels the stage formulas and gains give, and no
// other component above the filters' rejection in the audio band.
template <class T>
void checkHarmonics(int build, double floorDb)
{
    const double rate = 48000.0;
    const size_t cycles = 171;  // a whole number of periods in the window: no leakage
    const double amplitude = 0.5;
    struct Case {
        bool parallel;
        float second;
        float third;
    };
    const Case cases[] = {{false, 0.5f, 0.0f}, {false, 0.0f, 0.5f}, {false, 1.0f, 1.0f}, {false, 0.3f, 0.7f},
                          {true, 0.5f, 0.0f},  {true, 0.0f, 0.6f},  {true, 1.0f, 1.0f},  {true, 0.25f, 0.8f}};
    for (const Case& c : cases) {
        KernelTestHost host(48000.0f, 512);
        host.m_backend.set(kParamSerial, c.parallel ? 0.0f : 1.0f);
        host.m_backend.set(kParamSecond, c.second);
        host.m_backend.set(kParamThird, c.third);
        auto kernel = host.make<T>(build);
        const size_t settle = 1024;
        std::vector<T> in(settle + kWindow);
        for (size_t i = 0; i < in.size(); ++i)
            in[i] = T(amplitude * std::sin(2 * M_PI * double(cycles) * double(i) / double(kWindow)));
        const std::vector<T> out = KernelTestHost::run(*kernel, in, 512);

        std::vector<double> got(kWindow), want(kWindow);
        for (size_t i = 0; i < kWindow; ++i) {
            got[i] = double(out[settle + i]);
            want[i] = stages(amplitude * std::sin(2 * M_PI * double(cycles) * double(i) / double(kWindow)),
                             c.second, c.third, c.parallel);
        }
        const std::vector<double> g = spectrum(got), w = spectrum(want);
        const double floor = w[cycles] * std::pow(10.0, floorDb / 20.0);
        SCOPED_TRACE(testing::Message() << "build " << build << (c.parallel ? " parallel " : " series ") << c.second
                                        << " " << c.third);
        const size_t audioBand = size_t(20000.0 / rate * double(kWindow));
        for (size_t k = 1; k <= audioBand; ++k) {
            if (k % cycles == 0) {
                // Passband ripple of the up and down filters: well under 0.05 dB.
                EXPECT_NEAR(g[k], w[k], w[k] * 0.006 + floor) << "harmonic " << k / cycles;
            } else {
                EXPECT_LT(g[k], floor) << "bin " << k;
            }
        }
        EXPECT_GT(w[2 * cycles] + w[3 * cycles], floor * 1000);
    }
}

TEST(KernelSound, HarmonicsFollowTheStageFormulas)
{
    checkHarmonics<double>(2, -110.0);
    checkHarmonics<float>(3, -110.0);
}

// A full-scale sine never comes out above full scale by more than the passband ripple, while its
// harmonics stay in the audio band, nor, when the input gain clips it, by more than the filters'
// overshoot on the clipped corners (Gibbs: about 9 % of the clipped step).
TEST(KernelSound, FullScaleSineStaysAtFullScale)
{
    struct Case {
        bool parallel;
        float second;
        float third;
        float inputGain;
        double bound;
    };
    const Case cases[] = {
        {false, 0.0f, 0.0f, 0.0f, 1.005}, {false, 1.0f, 0.0f, 0.0f, 1.005}, {false, 0.0f, 1.0f, 0.0f, 1.005},
        {false, 1.0f, 1.0f, 0.0f, 1.005}, {true, 1.0f, 1.0f, 0.0f, 1.005},  {true, 0.4f, 0.9f, 0.0f, 1.005},
        {false, 1.0f, 1.0f, 6.0f, 1.1},  {true, 0.0f, 0.0f, 6.0f, 1.1},   {true, 0.7f, 0.2f, 6.0f, 1.1},
    };
    for (const Case& c : cases) {
        // Up to the 6th harmonic below 20 kHz without clipping; clipped sines up to 5 kHz.
        for (double frequency : {50.0, 997.0, c.inputGain > 0 ? 4999.0 : 2999.0}) {
            KernelTestHost host(44100.0f, 512);
            host.m_backend.set(kParamSerial, c.parallel ? 0.0f : 1.0f);
            host.m_backend.set(kParamSecond, c.second);
            host.m_backend.set(kParamThird, c.third);
            host.m_backend.set(kParamInputGain, c.inputGain);
            auto kernel = host.make<double>(2);
            const std::vector<double> out = KernelTestHost::run(*kernel, sine<double>(22050, frequency, 44100, 1.0), 512);
            // After the filters have settled on the sine's abrupt start.
            double peak = 0;
            for (size_t i = 2048; i < out.size(); ++i)
                peak = std::max(peak, std::fabs(out[i]));
            EXPECT_LE(peak, c.bound) << frequency << " Hz, " << (c.parallel ? "parallel " : "series ") << c.second << " "
                                     << c.third << " " << c.inputGain << " dB";
            EXPECT_GT(peak, 0.9);
        }
    }
}

}
}
