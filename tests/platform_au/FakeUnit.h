#pragma once
// A tiny effect unit for the AudioToolbox tests, reachable through a factory and a Component Manager
// entry: output = input × gain (parameter 0) + offset (parameter 1), or the input while bypassed (21).
// Two factory presets ("Unity": gain 1, "Half": gain 0.5), a class-info dictionary {"gain", "offset"},
// property listeners, and the refusals a host meets (uninitialized render, too many frames, format
// change while initialized).

#include <AudioToolbox/AudioToolbox.h>

extern "C" {
AudioComponentPlugInInterface* FakeUnitFactory(const AudioComponentDescription* description);
ComponentResult FakeUnitEntry(ComponentParameters* params, Handle storage);
}

namespace FakeUnit {

constexpr OSType kSubType = 0x46616B65;  // 'Fake'
constexpr OSType kMaker = 0x54657374;    // 'Test'

// Number of unit objects alive in this image.
int liveObjects();
// The next opens in this image fail with this status (after the object is made); 0: they succeed.
void failNextOpens(OSStatus status);

}
