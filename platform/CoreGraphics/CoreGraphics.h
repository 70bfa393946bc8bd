#pragma once
// CoreGraphics stand-in over cairo: the subset of the platform's drawing interface the system calls.

#include "platform/CoreGraphics/CGBitmapContext.h"
#include "platform/CoreGraphics/CGContext.h"
#include "platform/CoreGraphics/CGGeometry.h"
#include "platform/CoreGraphics/CGImage.h"
#include "platform/CoreGraphics/CGWindowLevel.h"
