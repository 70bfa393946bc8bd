#pragma once
// Umbrella header of the CoreAudio stand-in: only the base types (no hardware interface here).

#include "CoreAudio/CoreAudioTypes.h"
