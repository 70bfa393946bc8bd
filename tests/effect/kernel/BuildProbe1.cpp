// Probes of kernel build 1, compiled with its flags.

#include "tests/effect/kernel/BuildProbes.inl"

namespace Brevane {
BREVANE_INSTANTIATE_BUILD_PROBES(MachineAcceleration(1))
}
