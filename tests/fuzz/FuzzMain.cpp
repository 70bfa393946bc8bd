// libFuzzer entry of one fuzz program; LUMIVO_FUZZ_TARGET names the target it runs.
#include <cstdlib>
#include <string>

#include <stdlib.h>

#include "tests/fuzz/StateFuzzTargets.h"
#include "tests/support/TempDir.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The update files live under HOME: never the real one.
    static const std::string home = TestSupport::makeTempDir("lumivo-fuzz-home");
    setenv("HOME", home.c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return Brevane::Fuzz::LUMIVO_FUZZ_TARGET(data, size);
}
