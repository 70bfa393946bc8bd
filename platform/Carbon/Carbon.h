#pragma once
// Carbon stand-in: the subset of Carbon events and the HIToolbox that the Carbon view component uses.

#include "platform/Carbon/CarbonEvents.h"
#include "platform/Carbon/CarbonTypes.h"
#include "platform/Carbon/HIToolbox.h"
