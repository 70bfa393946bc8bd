// FIR and plain-path benchmarks of build 1, compiled with its flags.

#include "bench/kernel/FirBench.h"

namespace {
const bool kRegistered = (Brevane::registerFirBenchmarks<Brevane::MachineAcceleration(1)>(), true);
}
