#pragma once
// Element-wise operations on sample buffers and views, for one sample type and kernel build. Each takes
// its count from its destination (or only) operand; sources hold at least that many elements. The
// elements before the destination's first 16-byte boundary are done one by one, then whole groups, then
// the rest; when the operands are not aligned alike, everything is done one by one. Every element gets
// the same value either way, except in the single-precision reciprocal. Audio thread; never throws.

#include <cassert>
#include <cstring>

#include "effect/dsp/AlignedBuffer.h"
#include "effect/dsp/BuildArithmetic.h"
#include "effect/dsp/BuildNamespace.h"
#include "effect/dsp/SimdGroup.h"

namespace Brevane {
inline namespace BREVANE_DSP_BUILD {

template <class T, MachineAcceleration N>
struct VectorOps {
    using Arithmetic = BuildArithmetic<T, N>;
    using Group = SimdGroup<T, N>;
    using View = BufferView<T>;
    using Source = BufferView<const T>;
    static_assert(!Arithmetic::kVector || Group::kAvailable,
                  "a build's blocks are compiled with that build's instruction-set flags");

    // dst[i] = src[i] * k
    static void scaleInto(View dst, Source src, T k)
    {
        assert(src.count >= dst.count);
        forEach(
            dst.count, [&](uint32_t i) { dst.data[i] = Arithmetic::multiply(src.data[i], k); },
            [&](auto group, auto i, auto kv) {
                using G = decltype(group);
                G::store(dst.data + i, G::multiply(G::load(src.data + i), kv));
            },
            k, dst.data, src.data);
    }
    // buf[i] = buf[i] * k
    static void scale(View buf, T k) { scaleInto(buf, buf, k); }
    // dst[i] = a[i] * b[i]
    static void multiplyInto(View dst, Source a, Source b)
    {
        assert(a.count >= dst.count && b.count >= dst.count);
        forEach(
            dst.count, [&](uint32_t i) { dst.data[i] = Arithmetic::multiply(a.data[i], b.data[i]); },
            [&](auto group, auto i, auto) {
                using G = decltype(group);
                G::store(dst.data + i, G::multiply(G::load(a.data + i), G::load(b.data + i)));
            },
            T(0), dst.data, a.data, b.data);
    }
    // buf[i] = buf[i] * other[i]
    static void multiply(View buf, Source other) { multiplyInto(buf, buf, other); }
    // buf[i] = buf[i] + k
    static void addScalar(View buf, T k)
    {
        forEach(
            buf.count, [&](uint32_t i) { buf.data[i] = Arithmetic::add(buf.data[i], k); },
            [&](auto group, auto i, auto kv) {
                using G = decltype(group);
                G::store(buf.data + i, G::add(G::load(buf.data + i), kv));
            },
            k, buf.data);
    }
    // buf[i] = buf[i] + other[i]
    static void add(View buf, Source other)
    {
        assert(other.count >= buf.count);
        forEach(
            buf.count, [&](uint32_t i) { buf.data[i] = Arithmetic::add(buf.data[i], other.data[i]); },
            [&](auto group, auto i, auto) {
                using G = decltype(group);
                G::store(buf.data + i, G::add(G::load(buf.data + i), G::load(other.data + i)));
            },
            T(0), buf.data, other.data);
    }
    // dst[i] = src[i] - k
    static void subtractScalarInto(View dst, Source src, T k)
    {
        assert(src.count >= dst.count);
        forEach(
            dst.count, [&](uint32_t i) { dst.data[i] = Arithmetic::subtract(src.data[i], k); },
            [&](auto group, auto i, auto kv) {
                using G = decltype(group);
                G::store(dst.data + i, G::subtract(G::load(src.data + i), kv));
            },
            k, dst.data, src.data);
    }
    // buf[i] = 1 / buf[i]. Single precision: aligned groups of four take the processor's approximate
    // reciprocal (relative error at most 1.5 * 2^-12), other elements an exact division; build 0 and
    // double precision divide exactly everywhere.
    static void reciprocal(View buf)
    {
        auto exact = [&](uint32_t i) { buf.data[i] = Arithmetic::divide(T(1), buf.data[i]); };
        if constexpr (std::is_same_v<T, float> && Arithmetic::kVector) {
            forEach(
                buf.count, exact,
                [&](auto group, auto i, auto) {
                    using G = decltype(group);
                    G::store(buf.data + i, G::approximateReciprocal(G::load(buf.data + i)));
                },
                T(0), buf.data);
        } else {
            for (uint32_t i = 0; i < buf.count; ++i)
                exact(i);
        }
    }
    // Every x becomes 1 when x >= 1 or NaN, -1 when x <= -1, else stays.
    static void clipUnit(View buf)
    {
        forEach(
            buf.count,
            [&](uint32_t i) {
                const T x = buf.data[i];
                buf.data[i] = x < T(1) ? (x > T(-1) ? x : T(-1)) : T(1);
            },
            [&](auto group, auto i, auto) {
                using G = decltype(group);
                G::store(buf.data + i, G::clipUnit(G::load(buf.data + i)));
            },
            T(0), buf.data);
    }
    // dst[i] = src[i] for dst.count elements; the two must not overlap.
    static void copyFrom(View dst, Source src)
    {
        assert(src.count >= dst.count);
        if (dst.count)
            std::memcpy(dst.data, src.data, size_t(dst.count) * sizeof(T));
    }
    // Moves count elements inside one buffer from index from to index to; the ranges may overlap.
    static void moveWithin(View buf, uint32_t from, uint32_t to, uint32_t count)
    {
        assert(from <= buf.count && count <= buf.count - from && to <= buf.count && count <= buf.count - to);
        if (count)
            std::memmove(buf.data + to, buf.data + from, size_t(count) * sizeof(T));
    }
    // dst[i] = k
    static void fill(View dst, T k)
    {
        for (uint32_t i = 0; i < dst.count; ++i)
            dst.data[i] = k;
    }

private:
    template <class Scalar, class Grouped, class... P>
    static void forEach(uint32_t count, Scalar scalar, Grouped grouped, T k, const T* dst, P... others)
    {
        uint32_t i = 0;
        if constexpr (Arithmetic::kVector) {
            const uintptr_t offset = reinterpret_cast<uintptr_t>(dst) & 15;
            if ((((reinterpret_cast<uintptr_t>(others) & 15) == offset) && ...)) {
                const uint32_t head = uint32_t(((16 - offset) & 15) / sizeof(T));
                for (; i < head && i < count; ++i)
                    scalar(i);
                const auto kv = Group::spread(k);
                const uint32_t groups = (count - i) / Group::kWidth;
                for (uint32_t g = 0; g < groups; ++g, i += Group::kWidth)
                    grouped(Group(), i, kv);
            }
        } else {
            (void)grouped;
            (void)k;
            (void)dst;
            ((void)others, ...);
        }
        for (; i < count; ++i)
            scalar(i);
    }
};

}
}
