/*
 * Checks the aligned storage and element-wise kernels that the DSP code builds on. AlignedBuffer
 * must start on a 16-byte boundary and begin zeroed, and its views must alias its storage. FirTaps
 * keeps shifted, aligned copies of the coefficients. Each VectorOps operation must match
 * BuildArithmetic's scalar result bit for bit, whether operands are aligned alike (grouped) or
 * not, at any start offset. Further tests cover clipUnit on edge values, the reciprocal's
 * head/group/tail split, and moveWithin on overlapping ranges.
 */
#include <cmath>
#include <limits>

#include "effect/dsp/AlignedBuffer.h"
#include "effect/dsp/FirTaps.h"
#include "effect/dsp/VectorOps.h"
#include "tests/effect/dsp/DspTestBuild.h"

namespace Brevane {
namespace {

BUILD_TYPED_TEST_SUITE(VectorOps);

BUILD_TYPED_TEST(VectorOps, BuffersAreAlignedZeroedAndViewed)
{
    using T = TypeParam;
    for (uint32_t count : {0u, 1u, 3u, 17u, 1000u}) {
        AlignedBuffer<T> buffer(count);
        // Alignment is required even for an empty buffer.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.data()) % 16, 0u);
        for (uint32_t i = 0; i < count; ++i)
            EXPECT_EQ(buffer[i], T(0));
    }
    AlignedBuffer<T> buffer(10);
    buffer[7] = T(3);
    const BufferView<T> view = buffer.view(5, 4);
    EXPECT_EQ(view.count, 4u);
    EXPECT_EQ(view[2], T(3));
    buffer.clear();
    // The view aliases the buffer, so clearing the buffer shows through it.
    EXPECT_EQ(view[2], T(0));
}

BUILD_TYPED_TEST(VectorOps, TapCopiesAreShiftedAndAligned)
{
    using T = TypeParam;
    const std::vector<T> h = randomSamples<T>(29, 1);
    FirTaps<T> taps(h.data(), 29);
    ASSERT_EQ(taps.count(), 29u);
    // Copy s holds the taps shifted left by s, with zeros filling the end. For example, copy 1 has
    // h[28] at index 27 and 0 at index 28.
    for (uint32_t s = 0; s < FirTaps<T>::kCopies; ++s) {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(taps.copy(s)) % 16, 0u);
        for (uint32_t j = 0; j < 29; ++j)
            EXPECT_EQ(taps.copy(s)[j], j + s < 29 ? h[j + s] : T(0)) << s << " " << j;
    }
}

// Every operation on views whose operands are aligned alike (grouped) and not alike (one by one), at
// every start offset: the values must agree element by element with the build's scalar arithmetic.
BUILD_TYPED_TEST(VectorOps, GroupedAndScalarElementsAgree)
{
    using T = TypeParam;
    using Ops = VectorOps<T, kBuild>;
    using A = BuildArithmetic<T, kBuild>;
    const std::vector<T> a = randomSamples<T>(64, 2, T(3));
    const std::vector<T> b = randomSamples<T>(64, 3, T(3));
    const T k = T(0.7310585786300049);
    AlignedBuffer<T> x(64), y(64), out(64);
    for (uint32_t xOffset = 0; xOffset < 4; ++xOffset) {
        // y starts either at x's offset (same alignment) or one element later modulo 4 (different
        // alignment).
        for (uint32_t yOffset : {xOffset, (xOffset + 1) % 4}) {
            // The counts cover empty, shorter-than-a-group and several-group views.
            for (uint32_t count : {0u, 1u, 5u, 9u, 30u}) {
                const BufferView<T> xv = x.view(xOffset, count);
                const BufferView<T> yv = y.view(yOffset, count);
                const BufferView<T> ov = out.view(xOffset, count);
                auto load = [&] {
                    for (uint32_t i = 0; i < count; ++i) {
                        xv[i] = a[i];
                        yv[i] = b[i];
                    }
                };
                auto check = [&](const char* name, auto expected) {
                    for (uint32_t i = 0; i < count; ++i)
                        ASSERT_TRUE(sameBits(ov[i], T(expected(i))))
                            << name << " offsets " << xOffset << "/" << yOffset << " count " << count << " i " << i;
                };
                load();
                Ops::scaleInto(ov, xv, k);
                check("scaleInto", [&](uint32_t i) { return A::multiply(a[i], k); });
                Ops::copyFrom(ov, xv);
                Ops::scale(ov, k);
                check("scale", [&](uint32_t i) { return A::multiply(a[i], k); });
                Ops::multiplyInto(ov, xv, yv);
                check("multiplyInto", [&](uint32_t i) { return A::multiply(a[i], b[i]); });
                Ops::copyFrom(ov, xv);
                Ops::multiply(ov, yv);
                check("multiply", [&](uint32_t i) { return A::multiply(a[i], b[i]); });
                Ops::copyFrom(ov, xv);
                Ops::addScalar(ov, k);
                check("addScalar", [&](uint32_t i) { return A::add(a[i], k); });
                Ops::copyFrom(ov, xv);
                Ops::add(ov, yv);
                check("add", [&](uint32_t i) { return A::add(a[i], b[i]); });
                // This operation reads yv, so ov needs no reload before it.
                Ops::subtractScalarInto(ov, yv, k);
                check("subtractScalarInto", [&](uint32_t i) { return A::subtract(b[i], k); });
                Ops::copyFrom(ov, xv);
                Ops::clipUnit(ov);
                check("clipUnit", [&](uint32_t i) { return a[i] >= 1 ? T(1) : a[i] <= -1 ? T(-1) : a[i]; });
            }
        }
    }
}

BUILD_TYPED_TEST(VectorOps, ClipUnitMapsEdgeValues)
{
    using T = TypeParam;
    const T nan = std::numeric_limits<T>::quiet_NaN();
    const T inf = std::numeric_limits<T>::infinity();
    const struct {
        T in, out;
    } cases[] = {{T(1.5), T(1)}, {T(-3), T(-1)}, {T(0.25), T(0.25)}, {nan, T(1)},      {T(1), T(1)},
                 {T(-1), T(-1)}, {inf, T(1)},    {-inf, T(-1)},      {T(-0.0), T(-0.0)}, {T(0.999), T(0.999)}};
    // Each case at every position: head, aligned groups and tail of a view starting one element in.
    AlignedBuffer<T> buffer(16);
    // The view starts at element 1 and holds 11 elements, so positions 1 to 11 pass through its
    // unaligned head, its aligned groups and its tail.
    for (uint32_t position = 1; position < 12; ++position) {
        for (const auto& c : cases) {
            buffer.clear();
            buffer[position] = c.in;
            VectorOps<T, kBuild>::clipUnit(buffer.view(1, 11));
            EXPECT_TRUE(sameBits(buffer[position], c.out)) << c.in << " at " << position;
        }
    }
}

// Single precision: elements in the view's head and tail divide exactly, whole aligned groups take the
// approximate reciprocal (builds 1 to 3); build 0 and double precision divide exactly everywhere.
BUILD_TYPED_TEST(VectorOps, ReciprocalSplitsHeadGroupsAndTail)
{
    using T = TypeParam;
    // A 16-byte group holds 4 floats or 2 doubles.
    constexpr uint32_t kWidth = 16 / sizeof(T);
    AlignedBuffer<T> buffer(3 + 4 * kWidth);
    const BufferView<T> view = buffer.view(1, 2 + 4 * kWidth);
    VectorOps<T, kBuild>::fill(view, T(2));
    VectorOps<T, kBuild>::reciprocal(view);
    const bool approximate = std::is_same_v<T, float> && kBuild != kMachineAccelerationX87;
    for (uint32_t i = 0; i < view.count; ++i) {
        // The view starts one element past a boundary, so kWidth - 1 elements precede the first
        // group. For float: 18 elements, head 3, groups cover 3 to 14, tail 15 to 17.
        const uint32_t head = kWidth - 1;
        const bool inGroup = i >= head && i < head + (view.count - head) / kWidth * kWidth;
        if (approximate && inGroup)
            EXPECT_NEAR(view[i], 0.5, 0.5 * 1.5 * std::ldexp(1.0, -12)) << i;
        else
            EXPECT_EQ(view[i], T(0.5)) << i;
    }
}

BUILD_TYPED_TEST(VectorOps, MoveWithinHandlesOverlap)
{
    using T = TypeParam;
    AlignedBuffer<T> buffer(10);
    for (uint32_t i = 0; i < 10; ++i)
        buffer[i] = T(i);
    // Moves 7 elements from index 3 down to 0. The ranges overlap with the source ahead of the
    // destination.
    VectorOps<T, kBuild>::moveWithin(buffer, 3, 0, 7);
    for (uint32_t i = 0; i < 7; ++i)
        EXPECT_EQ(buffer[i], T(i + 3));
    // Moves 7 elements from index 0 up to 2. Here the destination is ahead, so a naive forward
    // copy would overwrite source elements before reading them.
    VectorOps<T, kBuild>::moveWithin(buffer, 0, 2, 7);
    for (uint32_t i = 0; i < 7; ++i)
        EXPECT_EQ(buffer[i + 2], T(i + 3));
}

}
}
