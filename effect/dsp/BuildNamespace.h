#pragma once
// The inline namespace that holds everything the blocks define, named after the translation unit's
// instruction-set flags. The linker merges inline functions of the same name; with the name of the
// build in every symbol, a copy compiled for one build (say with SSE3 moves) can never stand in for
// another build's copy, whether or not a function is templated on the build. Users still name
// Brevane::AlignedBuffer and so on. MachineAcceleration stays outside: the builds' entry points share it.

#define BREVANE_DSP_CAT2(a, b, c, d) a##b##c##d
#define BREVANE_DSP_CAT(a, b, c, d) BREVANE_DSP_CAT2(a, b, c, d)

#if defined(__SSE3__)
#define BREVANE_DSP_LEVEL 3
#elif defined(__SSE2__)
#define BREVANE_DSP_LEVEL 2
#elif defined(__SSE__)
#define BREVANE_DSP_LEVEL 1
#else
#define BREVANE_DSP_LEVEL 0
#endif

// Which arithmetic runs on SSE: float and double (2), float only (1), none (0, all on the x87 unit).
#if defined(__SSE2_MATH__)
#define BREVANE_DSP_MATH 2
#elif defined(__SSE_MATH__)
#define BREVANE_DSP_MATH 1
#else
#define BREVANE_DSP_MATH 0
#endif

#define BREVANE_DSP_BUILD BREVANE_DSP_CAT(Level, BREVANE_DSP_LEVEL, Math, BREVANE_DSP_MATH)
