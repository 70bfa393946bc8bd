#pragma once
// The x86 instruction-set level a kernel build is compiled for. Every block that depends on the build is
// templated on it, so the copies that translation units compile with different flags stay apart.

namespace Brevane {

enum MachineAcceleration : int {
    kMachineAccelerationX87 = 0,  // x87 unit only (32-bit deliverable)
    kMachineAccelerationSSE = 1,  // floats on SSE, doubles on the x87 unit
    kMachineAccelerationSSE2 = 2,
    kMachineAccelerationSSE3 = 3,
};

}
