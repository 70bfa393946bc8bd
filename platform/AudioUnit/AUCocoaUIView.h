#pragma once
// Stand-in for the protocol a Cocoa view factory of an Audio Unit adopts. The host makes an object of
// the factory class its unit names (property kAudioUnitProperty_CocoaUI), checks that it adopts this
// protocol (here: dynamic_cast from NSObject) and asks it for views. Main thread only.

#include "AppKit/NSView.h"
#include "AudioUnit/AUComponent.h"
#include "CoreFoundation/CFString.h"
#include "Foundation/NSGeometry.h"

class AUCocoaUIBase {
public:
    // The version of this protocol the factory implements (0).
    virtual unsigned interfaceVersion() = 0;
    // The view's name for the host's menus, owned by the factory (NSString stands in as CFString).
    virtual CFStringRef description() = 0;
    // A new view for the unit, autoreleased (the caller retains what it keeps), or null.
    virtual NSView* uiViewForAudioUnit_withSize(AudioUnit unit, NSSize preferredSize) = 0;

protected:
    ~AUCocoaUIBase() = default;
};
