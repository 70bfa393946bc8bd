/*
 * Maps each window level key to a fixed level number; windows of a higher level stand in front of
 * those of a lower one.
 */
#include "platform/CoreGraphics/CGWindowLevel.h"

#include <climits>

CGWindowLevel CGWindowLevelForKey(CGWindowLevelKey key)
{
    switch (key) {
    // The base level is the lowest int32 value and the maximum lies 16 below the highest one.
    case kCGBaseWindowLevelKey: return INT32_MIN;
    case kCGMinimumWindowLevelKey: return INT32_MIN + 1;
    case kCGDesktopWindowLevelKey: return INT32_MIN + 20;
    case kCGBackstopMenuLevelKey: return -20;
    // Floating windows and torn-off menus share level 3.
    case kCGFloatingWindowLevelKey: return 3;
    case kCGTornOffMenuWindowLevelKey: return 3;
    case kCGModalPanelWindowLevelKey: return 8;
    case kCGUtilityWindowLevelKey: return 19;
    case kCGDockWindowLevelKey: return 20;
    case kCGMainMenuWindowLevelKey: return 24;
    case kCGStatusWindowLevelKey: return 25;
    case kCGPopUpMenuWindowLevelKey: return 101;
    case kCGOverlayWindowLevelKey: return 102;
    case kCGHelpWindowLevelKey: return 200;
    case kCGDraggingWindowLevelKey: return 500;
    case kCGScreenSaverWindowLevelKey: return 1000;
    case kCGMaximumWindowLevelKey: return INT32_MAX - 16;
    // kCGNormalWindowLevelKey and any unknown key fall here, giving level 0.
    default: return 0;
    }
}
