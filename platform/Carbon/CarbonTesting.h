#pragma once
// Test controls of the Carbon stand-in (not part of the platform's interface): the user's mouse and keys,
// drawing a window, and what a window was asked to redraw.

#include <cstddef>
#include <vector>

#include "platform/Carbon/HIToolbox.h"

// A mouse press at a point of the window's port (its content, y down) with the modifier keys: the deepest
// visible view there is hit-tested and, when it answers a part, clicked and tracked as the Control Manager
// does (a button sends its command to the window when released inside). Answers the view, or null.
HIViewRef CarbonTestClick(WindowRef window, Point portPoint, UInt32 clickCount, UInt32 modifiers);
// The next answer of TrackMouseLocation: a global point and a result. With nothing queued it answers
// kMouseTrackingMouseUp at the last point.
void CarbonTestQueueTracking(Point global, MouseTrackingResult result, UInt32 modifiers);
void CarbonTestSetKeyModifiers(UInt32 modifiers);
// Presses the window's close box: the close event, whose default disposes the window.
void CarbonTestPressCloseBox(WindowRef window);

// Draws every visible view of the window into its port's pixels (compositing: a y-down context per view
// and the invalid shape; otherwise the port) and forgets the invalid area.
void CarbonTestDrawWindow(WindowRef window);
// The port's pixels as a bitmap context (for PNG output); owned by the window.
CGContextRef CarbonTestWindowBitmap(WindowRef window);
// The rectangles invalidated since the last call or drawing: root-view space in compositing windows,
// port space otherwise.
std::vector<CGRect> CarbonTestTakeInvalidRects(WindowRef window);

// The bytes of a text view's MLTE object and their type.
std::vector<UInt8> CarbonTestTextViewData(HIViewRef view, TXNDataType* type);
// What laying out and drawing a text view's text has cost: layouts begun (a new text or width), words and
// blanks measured over all of them, and lines with text drawn by the last draw. Zeros for other views.
struct CarbonTestTextWork {
    size_t layouts;
    size_t piecesMeasured;
    size_t linesDrawn;
};
CarbonTestTextWork CarbonTestTextViewWork(HIViewRef view);

int CarbonTestRegisteredClassCount(void);
int CarbonTestLiveObjectCount(void);
int CarbonTestEventLoopTimerCount(void);
