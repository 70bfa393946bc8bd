// FIR and plain-path benchmarks of build 3, compiled with its flags.

#include "bench/kernel/FirBench.h"

namespace {
const bool kRegistered = (Brevane::registerFirBenchmarks<Brevane::MachineAcceleration(3)>(), true);
}
