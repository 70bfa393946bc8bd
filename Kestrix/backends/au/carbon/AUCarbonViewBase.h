#pragma once
// The root of a Carbon view component's object: it keeps the unit being edited and the host's window,
// makes the pane in the host's window, lets the subclass fill it (CreateUI) and sizes it to the point
// the subclass leaves in mBottomRight. Main thread only.

#include <AudioToolbox/AudioUnitUtilities.h>
#include <AudioUnit/AudioUnitCarbonView.h>

#include "Kestrix/backends/au/base/ComponentBase.h"
#include "platform/Carbon/HIToolbox.h"

class AUCarbonViewBase : public ComponentBase {
public:
    // Makes the kit's parameter listener on the current run loop with that interval and granularity.
    explicit AUCarbonViewBase(AudioUnitCarbonView instance, Float32 notificationInterval = 0.1f);
    ~AUCarbonViewBase() override;

    // The create-view call: a pane in parent at location (compositing windows: in the parent's space, with
    // offsets 0; others: in the port's space, with the location as offsets), then CreateUI. A second
    // call on the same view is refused: hosts make one view per instance.
    OSStatus CreateCarbonView(AudioUnit unit, WindowRef window, ControlRef parent, const Float32Point& location,
                              const Float32Point& size, ControlRef& outPane);
    // Fills the pane and sets mBottomRight (pane size plus offsets).
    virtual OSStatus CreateUI(Float32 xOffset, Float32 yOffset) = 0;

    void SetEventListener(AudioUnitCarbonViewEventListener listener, void* userData)
    {
        mEventListener = listener;
        mEventListenerUserData = userData;
    }

    AudioUnit GetEditAudioUnit() const { return mEditAudioUnit; }
    WindowRef GetCarbonWindow() const { return mCarbonWindow; }
    ControlRef GetCarbonPane() const { return mCarbonPane; }

    // The Component Manager dispatch of the view selectors (create-view, set-listener, can-do, version).
    static OSStatus ComponentEntryDispatch(ComponentParameters* params, AUCarbonViewBase* view);

protected:
    Point mBottomRight{0, 0};

private:
    static void ParameterListener(void* refCon, void* object, const AudioUnitEvent* event, UInt64 hostTime,
                                  AudioUnitParameterValue value);

    AudioUnit mEditAudioUnit = nullptr;
    WindowRef mCarbonWindow = nullptr;
    ControlRef mCarbonPane = nullptr;
    Float32 mXOffset = 0;
    Float32 mYOffset = 0;
    AudioUnitCarbonViewEventListener mEventListener = nullptr;
    void* mEventListenerUserData = nullptr;
    AUEventListenerRef mParameterListener = nullptr;
};
