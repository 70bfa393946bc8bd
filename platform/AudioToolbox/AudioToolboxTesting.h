#pragma once
// Test controls of the AudioToolbox stand-in (not part of the platform's interface).

#include "AudioUnit/AudioComponent.h"

extern "C" {

// Forgets the installed components found so far, so the next search reads the bundles again (a test
// that installs a bundle after the first search). Open instances and in-process registrations stay.
void AudioComponentTestRescanInstalled(void);
// Number of instances open in the process (leak checks).
UInt32 AudioComponentTestOpenInstanceCount(void);

}  // extern "C"
