#include "effect/dsp/DelayLine.h"
#include "tests/effect/dsp/DspTestBuild.h"

namespace Brevane {
namespace {

BUILD_TYPED_TEST_SUITE(DelayLine);

// Blocks shorter and longer than the delay, some not written: every written block is the stream delayed
// by D, without a gap after unwritten blocks, which leave their destination untouched.
BUILD_TYPED_TEST(DelayLine, DelaysTheStreamAcrossBlocks)
{
    using T = TypeParam;
    for (uint32_t D : {0u, 1u, 10u, 77u}) {
        DelayLine<T, kBuild> line(D);
        EXPECT_EQ(line.delay(), D);
        const uint32_t lengths[] = {5, 100, 1, 77, 78, 3, 64, 200, 9};
        uint32_t position = 0;
        uint32_t block = 0;
        for (uint32_t n : lengths) {
            AlignedBuffer<T> src(n), dst(n);
            for (uint32_t i = 0; i < n; ++i)
                src[i] = T(position + i + 1);
            for (uint32_t i = 0; i < n; ++i)
                dst[i] = T(-7);
            const bool write = block % 3 != 1;
            line.process(src, dst, write);
            for (uint32_t i = 0; i < n; ++i) {
                const int64_t source = int64_t(position) + i - D;
                const T expected = !write ? T(-7) : source < 0 ? T(0) : T(source + 1);
                ASSERT_EQ(dst[i], expected) << "D " << D << " block " << block << " i " << i;
            }
            position += n;
            ++block;
        }
        line.reset();
        AlignedBuffer<T> src(D + 1), dst(D + 1);
        src[0] = T(5);
        line.process(src, dst, true);
        for (uint32_t i = 0; i < D; ++i)
            EXPECT_EQ(dst[i], T(0));
        EXPECT_EQ(dst[D], T(5));
    }
}

}
}
