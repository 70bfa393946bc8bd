// A plug-in made for the one-copy test: it works on the host's NSView and the main run loop through the
// frameworks it links, as a deliverable does, and defines a class its bundle makes known.

#include "AppKit/AppKit.h"
#include "CoreFoundation/CFRunLoop.h"

namespace {

int g_firings = 0;

void fired(CFRunLoopTimerRef, void*) { ++g_firings; }

class ProbeView : public NSView {
public:
    ProbeView() : NSView(NSMakeRect(0, 0, 10, 10)) {}
};

}

NS_REGISTER_CLASS(ProbeView);

extern "C" {

// Adds a subview to host and schedules a one-shot timer on the main run loop after seconds.
NSView* probeAttach(NSView* host, double seconds)
{
    NSView* view = new NSView(NSMakeRect(5, 5, 20, 20));
    host->addSubview(view);
    view->release();
    CFRunLoopTimerRef timer =
        CFRunLoopTimerCreate(kCFAllocatorDefault, CFAbsoluteTimeGetCurrent() + seconds, 0, 0, 0, fired, nullptr);
    CFRunLoopAddTimer(CFRunLoopGetMain(), timer, kCFRunLoopCommonModes);
    CFRelease(timer);
    return view;
}

int probeFirings() { return g_firings; }

CFRunLoopRef probeMainLoop() { return CFRunLoopGetMain(); }

bool probeIsMainThread() { return NSThread::isMainThread(); }

}
