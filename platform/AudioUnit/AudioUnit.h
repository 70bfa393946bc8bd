#pragma once
// Umbrella header of the AudioUnit stand-in (the calls themselves live in the AudioToolbox library).

#include "AudioUnit/Components.h"
#include "AudioUnit/AudioComponent.h"
#include "AudioUnit/AUComponent.h"
#include "AudioUnit/AudioUnitProperties.h"
