// Probes of kernel build 0, compiled with its flags.

#include "tests/effect/kernel/BuildProbes.inl"

namespace Brevane {
BREVANE_INSTANTIATE_BUILD_PROBES(MachineAcceleration(0))
}
