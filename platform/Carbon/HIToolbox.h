#pragma once
// Carbon stand-in: HIObject classes, the HIView tree, windows with their ports, QuickDraw-to-CG contexts,
// shapes, text, image and button views, and windows from nibs. Main thread only.
//
// Every object here is an HIObject with a retain count: HIObjectCreate and the Create calls answer one
// reference for the caller (HIObjectRelease stands in for CFRelease of it); a superview holds one for each
// subview; the last release sends the destruct event to the object's handlers. In a compositing window a
// view's frame is in its superview's space; in other windows it is in the window's port space. Both
// spaces have y growing downwards.

#include "platform/Carbon/CarbonEvents.h"
#include "platform/CoreGraphics/CGContext.h"

typedef struct OpaqueHIObjectRef* HIObjectRef;
typedef HIObjectRef HIViewRef;
typedef HIViewRef ControlRef;
typedef struct OpaqueHIObjectClassRef* HIObjectClassRef;
typedef struct OpaqueWindowPtr* WindowRef;
typedef struct OpaqueGrafPtr* CGrafPtr;
typedef struct OpaqueIBNibRef* IBNibRef;
typedef CGrafPtr GrafPtr;
typedef const struct OpaqueHIShapeRef* HIShapeRef;
typedef struct OpaqueTXNObject* TXNObject;

typedef CGPoint HIPoint;
typedef CGRect HIRect;
typedef SInt16 ControlPartCode;
typedef UInt32 OptionBits;
typedef UInt32 WindowAttributes;
typedef UInt32 WindowClass;
typedef UInt16 WindowRegionCode;
typedef OSType ResType;
typedef UInt32 MouseTrackingResult;

enum : ControlPartCode { kControlNoPart = 0, kControlButtonPart = 10 };
enum : WindowAttributes {
    kWindowNoAttributes = 0,
    kWindowCloseBoxAttribute = 1u << 0,
    kWindowCompositingAttribute = 1u << 19,
};
enum : WindowClass { kDocumentWindowClass = 6, kMovableModalWindowClass = 4 };
enum : WindowRegionCode { kWindowStructureRgn = 32, kWindowContentRgn = 33 };
enum : MouseTrackingResult {
    kMouseTrackingMouseDown = 1,
    kMouseTrackingMouseUp = 2, // the button went up: tracking ends
    kMouseTrackingMouseDragged = 5,
    kMouseTrackingKeyModifiersChanged = 6,
};
constexpr SInt16 kWindowTitleBarHeight = 22; // the structure above the content

// HICommandExtended: a command and what sent it.
enum : UInt32 { kHICommandFromMenu = 1, kHICommandFromControl = 2, kHICommandFromWindow = 4 };
struct HICommandExtended {
    UInt32 attributes;
    UInt32 commandID;
    union {
        ControlRef control;
        WindowRef window;
    } source;
};

struct HIViewID {
    OSType signature;
    SInt32 id;
};

// HIObject classes. The base class must be registered; "com.apple.hiview" always is. The construct
// handler gets the construct event (its user data is the class's), sets the instance data as the event's
// kEventParamHIObjectInstance of typeVoidPtr, and receives every listed event of each instance with that
// instance data as user data; what it passes on goes to the base class.
OSStatus HIObjectRegisterSubclass(CFStringRef classID, CFStringRef baseClassID, OptionBits options,
                                  EventHandlerUPP constructProc, ItemCount numEvents, const EventTypeSpec* events,
                                  void* constructData, HIObjectClassRef* outClassRef);
// hiObjectClassHasInstancesErr while an instance lives.
OSStatus HIObjectUnregisterClass(HIObjectClassRef classRef);
// Constructs an instance and sends it initEvent (which may be null) as its initialise event.
OSStatus HIObjectCreate(CFStringRef classID, EventRef initEvent, HIObjectRef* outObject);
Boolean HIObjectIsOfClass(HIObjectRef object, CFStringRef classID);
HIObjectRef HIObjectRetain(HIObjectRef object);
void HIObjectRelease(HIObjectRef object);
EventTargetRef HIObjectGetEventTarget(HIObjectRef object);
EventTargetRef GetControlEventTarget(ControlRef control);

// The view tree.
HIViewRef HIViewGetRoot(WindowRef window);
OSStatus HIViewAddSubview(HIViewRef parent, HIViewRef child);
OSStatus HIViewRemoveFromSuperview(HIViewRef view);
HIViewRef HIViewGetSuperview(HIViewRef view);
// Non-compositing form of adding a subview.
OSErr EmbedControl(ControlRef control, ControlRef container);
// Takes the view out of its window and drops the window's reference.
void DisposeControl(ControlRef control);
WindowRef GetControlOwner(ControlRef control);
WindowRef HIViewGetWindow(HIViewRef view);
OSStatus HIViewSetFrame(HIViewRef view, const HIRect* frame);
OSStatus HIViewGetFrame(HIViewRef view, HIRect* frame);
// (0, 0, width, height).
OSStatus HIViewGetBounds(HIViewRef view, HIRect* bounds);
void SetControlBounds(ControlRef control, const Rect* bounds);
Rect* GetControlBounds(ControlRef control, Rect* bounds);
OSStatus HIViewSetVisible(HIViewRef view, Boolean visible);
Boolean HIViewIsVisible(HIViewRef view);
// Converts a point from one view's space to another's in the same compositing window.
OSStatus HIViewConvertPoint(HIPoint* point, HIViewRef from, HIViewRef to);
OSStatus HIViewSetNeedsDisplayInRect(HIViewRef view, const HIRect* rect, Boolean needsDisplay);
OSStatus HIViewFindByID(HIViewRef start, HIViewID id, HIViewRef* outView);
OSStatus SetControlID(ControlRef control, const HIViewID* id);
// Sends the control a get-data event; actualSize receives the size the handler reports.
OSErr GetControlData(ControlRef control, ControlPartCode part, ResType tag, ByteCount bufferSize, void* buffer,
                     ByteCount* actualSize);

// Views of the platform's classes.
OSStatus HIStaticTextViewCreate(HIViewRef* outView);               // "com.apple.HIStaticTextView"
OSStatus HITextViewCreate(HIViewRef* outView);                     // "com.apple.HITextView", with an MLTE object
OSStatus HIImageViewCreate(CGImageRef image, HIViewRef* outView);  // "com.apple.HIImageView"
OSStatus HIPushButtonCreate(CFStringRef title, HIViewRef* outView); // "com.apple.HIPushButton"
OSStatus HIViewSetText(HIViewRef view, CFStringRef text);         // static text views and buttons
CFStringRef HIViewCopyText(HIViewRef view);
OSStatus HIViewSetCommandID(HIViewRef view, UInt32 command);
OSStatus HIViewGetCommandID(HIViewRef view, UInt32* command);
OSStatus HIImageViewSetImage(HIViewRef view, CGImageRef image);    // the view retains the image
CGImageRef HIImageViewCopyImage(HIViewRef view);
TXNObject HITextViewGetTXNObject(HIViewRef view);

// MLTE: a text object's data, kept as the bytes of the format it was set in.
typedef UInt32 TXNOffset;
typedef OSType TXNDataType;
enum : TXNDataType { kTXNTextData = CarbonFourCC("TEXT"), kTXNRichTextFormatData = CarbonFourCC("RTF ") };
// Replaces the range [start, end) (end clamped to the data) with the new bytes.
OSStatus TXNSetData(TXNObject object, TXNDataType type, const void* data, ByteCount size, TXNOffset start,
                    TXNOffset end);

// Shapes: sets of rectangles, enumerated as the platform does.
enum : int { kHIShapeEnumerateInit = 1, kHIShapeEnumerateRect = 2, kHIShapeEnumerateTerminate = 3 };
typedef OSStatus (*HIShapeEnumerateProcPtr)(int message, HIShapeRef shape, const CGRect* rect, void* refcon);
OSStatus HIShapeEnumerate(HIShapeRef shape, OptionBits options, HIShapeEnumerateProcPtr proc, void* refcon);
HIRect* HIShapeGetBounds(HIShapeRef shape, HIRect* bounds);

// Windows, with the content rectangle in global coordinates. A compositing window's root view covers the
// structure (title bar above the content); the content view is its child.
OSStatus CreateNewWindow(WindowClass windowClass, WindowAttributes attributes, const Rect* contentBounds,
                         WindowRef* outWindow);
// Sends the closed event to the window's handlers, releases its views and frees it.
void DisposeWindow(WindowRef window);
OSStatus GetWindowAttributes(WindowRef window, WindowAttributes* attributes);
OSStatus GetWindowBounds(WindowRef window, WindowRegionCode region, Rect* bounds);
EventTargetRef GetWindowEventTarget(WindowRef window);
void ShowWindow(WindowRef window);
void HideWindow(WindowRef window);
Boolean IsWindowVisible(WindowRef window);
// Brings the window to the front.
void SelectWindow(WindowRef window);
WindowRef FrontWindow(void);
CGrafPtr GetWindowPort(WindowRef window);
// Marks a rectangle of the port for redrawing.
OSStatus InvalWindowRect(WindowRef window, const Rect* bounds);

// A CG context over the port's pixels: origin at the content's bottom-left, y up.
OSStatus QDBeginCGContext(CGrafPtr port, CGContextRef* outContext);
OSStatus QDEndCGContext(CGrafPtr port, CGContextRef* context);

// The mouse while a click is tracked, in global coordinates (CarbonTesting.h scripts it).
OSStatus TrackMouseLocation(GrafPtr port, Point* outPoint, MouseTrackingResult* outResult);

// Nibs: "<name>.nib" among the bundle's resources (<bundle>/Contents/Resources), in our own text format:
//
//   # comment
//   window <name> frame=x,y,width,height [compositing] [closebox]      content rectangle, global space
//   <view class> in=<window> sig=<four characters> id=<n> frame=x,y,width,height [text=...] [title=...]
//       [command=<four characters>]
//
// with the view classes HIStaticTextView (text=), HITextView, HIImageView and HIPushButton (title=,
// command=); a view's frame is in the content's space (y down) and it is made visible. Values with blanks
// are written in double quotes, in which a backslash escapes a quote or a backslash. Loading is strict: an
// unknown word, class, key or window, a repeated key or window, a bad number or code, or a bound exceeded
// refuses the whole nib (nibResourceNotFound, as a missing file).
OSStatus CreateNibReferenceWithCFBundle(CFBundleRef bundle, CFStringRef nibName, IBNibRef* outNib);
// nibWindowNotFound when the nib has no window of that name.
OSStatus CreateWindowFromNib(IBNibRef nib, CFStringRef name, WindowRef* outWindow);
void DisposeNibReference(IBNibRef nib);
