/*
 * Builds a Carbon view component's pane in the host's window and routes both entry paths to the
 * same object. ComponentEntryDispatch unpacks the Component Manager's argument block, and Lookup
 * hands out CreateView and SetViewEventListener; both paths end in CreateCarbonView or
 * SetEventListener. CreateCarbonView records the unit, window and pane, and calls the subclass's
 * CreateUI with the offsets. If CreateUI left the pane empty, it then sizes the pane from
 * mBottomRight.
 */
#include "Kestrix/backends/au/carbon/AUCarbonViewBase.h"
#include "Kestrix/backends/au/carbon/AUCarbonViewEntry.h"

#include <cstring>

#include "CoreFoundation/CFRunLoop.h"

AUCarbonViewBase::AUCarbonViewBase(AudioUnitCarbonView instance, Float32 notificationInterval)
    : ComponentBase(instance)
{
    // The kit's own controls would listen here; a view without them still runs without it.
    if (AUEventListenerCreate(ParameterListener, this, CFRunLoopGetCurrent(), kCFRunLoopDefaultMode,
                              notificationInterval, notificationInterval, &mParameterListener) != noErr)
        mParameterListener = nullptr;
}

AUCarbonViewBase::~AUCarbonViewBase()
{
    // Null when creation failed in the constructor, so there is nothing to dispose.
    if (mParameterListener)
        AUListenerDispose(mParameterListener);
}

void AUCarbonViewBase::ParameterListener(void*, void*, const AudioUnitEvent*, UInt64, AudioUnitParameterValue) {}

OSStatus AUCarbonViewBase::CreateCarbonView(AudioUnit unit, WindowRef window, ControlRef parent,
                                            const Float32Point& location, const Float32Point&, ControlRef& outPane)
{
    // One pane per object: once a pane is recorded, every later call returns -1 without touching
    // the window.
    if (mCarbonPane)
        return -1;
    WindowAttributes attributes = 0;
    GetWindowAttributes(window, &attributes);
    const bool compositing = (attributes & kWindowCompositingAttribute) != 0;

    HIViewRef pane = nullptr;
    OSStatus result = HIObjectCreate(CFSTR("com.apple.hiview"), nullptr, &pane);
    if (result != noErr)
        return result;
    // The pane starts with zero size at the location; its real size is set after CreateUI, unless
    // CreateUI already gave it one.
    const HIRect frame = CGRectMake(location.x, location.y, 0, 0);
    HIViewSetFrame(pane, &frame);
    // A compositing window takes the pane as an HIView subview; any other window takes it through
    // EmbedControl.
    result = compositing ? HIViewAddSubview(parent, pane) : static_cast<OSStatus>(EmbedControl(pane, parent));
    // The parent holds the pane from here on (or nothing does, when embedding failed).
    HIObjectRelease(pane);
    if (result != noErr)
        return result;
    HIViewSetVisible(pane, true);

    mEditAudioUnit = unit;
    mCarbonWindow = window;
    mCarbonPane = pane;
    // In a compositing window controls are placed from the pane's own origin, so the offsets are
    // 0; otherwise CreateUI gets the location, e.g. x 20 and y 30, and adds it itself.
    mXOffset = compositing ? 0 : location.x;
    mYOffset = compositing ? 0 : location.y;
    // Reset so the size computed below comes only from what CreateUI leaves here.
    mBottomRight = Point{0, 0};
    result = CreateUI(mXOffset, mYOffset);
    if (result != noErr)
        return result;

    HIRect made{};
    HIViewGetFrame(pane, &made);
    // Example: offsets 20 and 30 with mBottomRight at (220, 130) give a 200 by 100 pane; a frame
    // CreateUI already sized is kept.
    if (made.size.width == 0 && made.size.height == 0) {
        const HIRect sized = CGRectMake(made.origin.x, made.origin.y, mBottomRight.h - mXOffset,
                                        mBottomRight.v - mYOffset);
        HIViewSetFrame(pane, &sized);
    }
    // outPane is written only on success.
    outPane = pane;
    return noErr;
}

namespace {

// Argument `index` of a call of `count` arguments, packed last first, one long slot each.
template <class T>
T viewArgument(const ComponentParameters* params, int count, int index)
{
    // Slots run last argument first: with 6 arguments, index 0 reads params[5] and index 5 reads
    // params[0]; the first sizeof(T) bytes of that slot are copied into a zeroed T.
    T value{};
    std::memcpy(&value, &params->params[count - 1 - index], sizeof(T));
    return value;
}

}

OSStatus AUCarbonViewBase::ComponentEntryDispatch(ComponentParameters* params, AUCarbonViewBase* view)
{
    if (!params || !view)
        return badComponentInstance;
    // A selector's arguments are read only when paramSize is exactly n long slots, e.g. 6 longs
    // for create-view.
    const auto count = [&](int n) { return params->paramSize == n * static_cast<int>(sizeof(long)); };
    return AUGuard([&]() -> OSStatus {
        switch (params->what) {
        case kAudioUnitCarbonViewCreateSelect: {
            if (!count(6))
                return paramErr;
            const auto unit = viewArgument<AudioUnit>(params, 6, 0);
            const auto window = viewArgument<WindowRef>(params, 6, 1);
            const auto parent = viewArgument<ControlRef>(params, 6, 2);
            const auto* location = viewArgument<const Float32Point*>(params, 6, 3);
            const auto* size = viewArgument<const Float32Point*>(params, 6, 4);
            auto* outControl = viewArgument<ControlRef*>(params, 6, 5);
            // Any null argument is refused before CreateCarbonView dereferences location, size and
            // outControl.
            if (!unit || !window || !parent || !location || !size || !outControl)
                return paramErr;
            return view->CreateCarbonView(unit, window, parent, *location, *size, *outControl);
        }
        case kAudioUnitCarbonViewSetEventListenerSelect:
            if (!count(2))
                return paramErr;
            view->SetEventListener(viewArgument<AudioUnitCarbonViewEventListener>(params, 2, 0),
                                   viewArgument<void*>(params, 2, 1));
            return noErr;
        case kComponentVersionSelect:
            return static_cast<OSStatus>(view->Version());
        // Answers 1 for the six listed selectors and 0 for any other.
        case kComponentCanDoSelect:
            if (!count(1))
                return paramErr;
            switch (viewArgument<SInt16>(params, 1, 0)) {
            case kComponentOpenSelect:
            case kComponentCloseSelect:
            case kComponentCanDoSelect:
            case kComponentVersionSelect:
            case kAudioUnitCarbonViewCreateSelect:
            case kAudioUnitCarbonViewSetEventListenerSelect:
                return 1;
            default:
                return 0;
            }
        default:
            return badComponentSelector;
        }
    });
}

namespace {

AUCarbonViewBase* viewOf(void* self)
{
    auto* block = static_cast<AUCarbonViewPlugInInstance*>(self);
    // The instance block must hold a constructed object; otherwise this throws
    // badComponentInstance inside the caller's AUGuard.
    if (!block || !block->mObject)
        ThrowAUError(badComponentInstance);
    return block->mObject;
}

OSStatus CreateView(void* self, AudioUnit unit, WindowRef window, ControlRef parent, const Float32Point* location,
                    const Float32Point* size, ControlRef* outControl)
{
    // Checked here because the lambda dereferences these pointers.
    if (!unit || !window || !parent || !location || !size || !outControl)
        return paramErr;
    return AUGuard([&] { return viewOf(self)->CreateCarbonView(unit, window, parent, *location, *size, *outControl); });
}

OSStatus SetViewEventListener(void* self, AudioUnitCarbonViewEventListener listener, void* userData)
{
    return AUGuard([&] {
        viewOf(self)->SetEventListener(listener, userData);
        return OSStatus(noErr);
    });
}

}

// Only the two view selectors get a method, and any other selector gets null. Each function is
// first cast to its exact proc type, so its signature is checked.
AudioComponentMethod AUCarbonViewLookup::Lookup(SInt16 selector)
{
    switch (selector) {
    case kAudioUnitCarbonViewCreateSelect:
        return reinterpret_cast<AudioComponentMethod>(static_cast<AudioUnitCarbonViewCreateProc>(CreateView));
    case kAudioUnitCarbonViewSetEventListenerSelect:
        return reinterpret_cast<AudioComponentMethod>(
            static_cast<AudioUnitCarbonViewSetEventListenerProc>(SetViewEventListener));
    default:
        return nullptr;
    }
}
