#pragma once
// Umbrella header of the AppKit stand-in.

#include "AppKit/NSApplication.h"
#include "AppKit/NSBundle.h"
#include "AppKit/NSEvent.h"
#include "AppKit/NSGraphicsContext.h"
#include "AppKit/NSObjCRuntime.h"
#include "AppKit/NSResponder.h"
#include "AppKit/NSScreen.h"
#include "AppKit/NSView.h"
#include "AppKit/NSWindow.h"
#include "Foundation/Foundation.h"
