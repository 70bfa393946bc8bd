// A loadable module that answers bundlePath() as seen from its own code.
#include "Kestrix/util/Files.h"

extern "C" __attribute__((visibility("default"))) const char* probeBundlePath()
{
    return bundlePath();
}
