/*
 * Hands out a newly allocated effect description on each call.
 */
#include "effect/OrvekPlugIn.h"

Brevane::PlugIn* createPlugIn()
{
    return new Brevane::OrvekPlugIn();
}
