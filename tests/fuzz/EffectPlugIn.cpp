// The libFuzzer programs restore states into the real effect, as a host would.
#include "effect/OrvekPlugIn.h"

Brevane::PlugIn* createPlugIn() { return new Brevane::OrvekPlugIn(); }
