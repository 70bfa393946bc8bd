/*
 * Registers a test subclass of com.apple.hiview and checks view lifetime, hit testing and
 * tracking, commands from push buttons, drawing in a compositing window, and text-view layout
 * cost. classHandler serves every instance: on construct it allocates a Peer and hands it back as
 * the instance data, after which each event arrives with that Peer as data, is recorded and
 * answered. The fixture creates a window and registers the class before each test, then disposes
 * the window, unregisters the class and requires that no objects remain. create passes a refuse
 * flag through the initialize event; peerOf reads the Peer back through GetControlData.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Carbon/Carbon.h"
#include "platform/Carbon/CarbonTesting.h"
#include "platform/CoreGraphics/CGBitmapContext.h"

namespace {

// A view subclass whose instances record the events they receive and answer data requests.
struct Peer {
    HIViewRef view = nullptr;
    // Kinds of every event after construction, in arrival order.
    std::vector<UInt32> kinds;
    bool destructed = false;
    // Number of track events the instance received.
    int clicks = 0;
};

struct ClassData {
    // Shared across instances; only construct events see it.
    int constructed = 0;
};

// The events the subclass handler is registered for; any it does not answer goes on to the
// superclass.
const EventTypeSpec kEvents[] = {
    {kEventClassHIObject, kEventHIObjectConstruct}, {kEventClassHIObject, kEventHIObjectInitialize},
    {kEventClassHIObject, kEventHIObjectDestruct},  {kEventClassControl, kEventControlHitTest},
    {kEventClassControl, kEventControlDraw},        {kEventClassControl, kEventControlTrack},
    {kEventClassControl, kEventControlGetData},     {kEventClassControl, kEventControlOwningWindowChanged},
};

OSStatus classHandler(EventHandlerCallRef next, EventRef event, void* data)
{
    if (GetEventClass(event) == kEventClassHIObject && GetEventKind(event) == kEventHIObjectConstruct) {
        ++static_cast<ClassData*>(data)->constructed;
        // The instance owns this Peer until its destruct event deletes it.
        auto* peer = new Peer;
        GetEventParameter(event, kEventParamHIObjectInstance, typeHIObjectRef, nullptr, sizeof peer->view, nullptr,
                          &peer->view);
        // Replacing the instance parameter with the Peer pointer makes that pointer the data of
        // every later event for this instance, which is why the code below casts data to Peer*.
        return SetEventParameter(event, kEventParamHIObjectInstance, typeVoidPtr, sizeof peer, &peer);
    }
    auto* peer = static_cast<Peer*>(data);
    peer->kinds.push_back(GetEventKind(event));
    if (GetEventClass(event) == kEventClassHIObject && GetEventKind(event) == kEventHIObjectInitialize) {
        // The superclass initialises first; its failure wins over the refuse flag.
        const OSStatus status = CallNextEventHandler(next, event);
        SInt32 refuse = 0;
        // The flag is the one create stores in its initialize event; a missing parameter leaves
        // refuse at 0.
        GetEventParameter(event, CarbonFourCC("rfse"), typeSInt32, nullptr, sizeof refuse, nullptr, &refuse);
        // A nonzero flag turns an otherwise good initialisation into -1, which HIObjectCreate then
        // reports.
        return status != noErr ? status : refuse ? -1 : noErr;
    }
    if (GetEventClass(event) == kEventClassHIObject && GetEventKind(event) == kEventHIObjectDestruct) {
        // No further event reaches the Peer after this.
        delete peer;
        return noErr;
    }
    switch (GetEventKind(event)) {
    case kEventControlHitTest: {
        // Every point asked about is reported as part 1, so any click inside the view's frame
        // lands on it.
        const ControlPartCode part = 1;
        return SetEventParameter(event, kEventParamControlPart, typeControlPartCode, sizeof part, &part);
    }
    case kEventControlTrack:
        ++peer->clicks;
        return noErr;
    case kEventControlGetData: {
        Ptr buffer = nullptr;
        SInt32 size = 0;
        GetEventParameter(event, kEventParamControlDataBuffer, typePtr, nullptr, sizeof buffer, nullptr, &buffer);
        GetEventParameter(event, kEventParamControlDataBufferSize, typeSInt32, nullptr, sizeof size, nullptr, &size);
        // The pointer is written only into an exactly pointer-sized buffer, but the needed size is
        // reported either way.
        if (size == sizeof(Peer*))
            *reinterpret_cast<Peer**>(buffer) = peer;
        const SInt32 written = sizeof(Peer*);
        return SetEventParameter(event, kEventParamControlDataBufferSize, typeSInt32, sizeof written, &written);
    }
    case kEventControlDraw: {
        CGContextRef context = nullptr;
        GetEventParameter(event, kEventParamCGContextRef, typeCGContextRef, nullptr, sizeof context, nullptr, &context);
        CGContextSetRGBFillColor(context, 1, 0, 0, 1);
        // The draw test finds this 10 by 5 rectangle at the frame's top-left in the window bitmap.
        CGContextFillRect(context, CGRectMake(0, 0, 10, 5)); // the view's top-left corner in its y-down space
        return noErr;
    }
    }
    // OwningWindowChanged and any other kind go to the superclass after being recorded.
    return CallNextEventHandler(next, event);
}

class HIViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Top 100, left 50 also place the content in global coordinates, which the tracking test
        // adds to port points.
        const Rect content{100, 50, 200, 250}; // 200 wide, 100 high
        ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, kWindowCompositingAttribute, &content, &m_window), noErr);
        m_class_id = CFStringCreateWithCString(nullptr, "com.example.test.view", kCFStringEncodingMacRoman);
        ASSERT_EQ(HIObjectRegisterSubclass(m_class_id, CFSTR("com.apple.hiview"), 0, classHandler,
                                           sizeof kEvents / sizeof kEvents[0], kEvents, &m_class_data, &m_class),
                  noErr);
    }
    void TearDown() override
    {
        // A test that disposes the window itself sets m_window to null.
        if (m_window)
            DisposeWindow(m_window);
        // Succeeds only when no instance of the class remains, so every view a test made must be
        // gone by now.
        EXPECT_EQ(HIObjectUnregisterClass(m_class), noErr);
        CFRelease(m_class_id);
        EXPECT_EQ(CarbonTestLiveObjectCount(), 0);
    }

    HIViewRef create(bool refuse = false)
    {
        EventRef init = nullptr;
        // The initialize event carries the refuse flag to classHandler; it is released right after
        // creation, so it only needs to last through HIObjectCreate.
        CreateEvent(nullptr, kEventClassHIObject, kEventHIObjectInitialize, GetCurrentEventTime(), 0, &init);
        const SInt32 r = refuse;
        SetEventParameter(init, CarbonFourCC("rfse"), typeSInt32, sizeof r, &r);
        HIObjectRef object = nullptr;
        // The status is kept for tests that check why creation failed; object stays null on
        // failure.
        m_create_status = HIObjectCreate(m_class_id, init, &object);
        ReleaseEvent(init);
        return object;
    }

    Peer* peerOf(HIViewRef view)
    {
        Peer* peer = nullptr;
        ByteCount size = 0;
        // The handler ignores part and tag; it answers with the Peer pointer and reports its size.
        EXPECT_EQ(GetControlData(view, 1, CarbonFourCC("fcls"), sizeof peer, &peer, &size), noErr);
        EXPECT_EQ(size, sizeof peer);
        return peer;
    }

    WindowRef m_window = nullptr;
    CFStringRef m_class_id = nullptr;
    HIObjectClassRef m_class = nullptr;
    ClassData m_class_data;
    OSStatus m_create_status = noErr;
};

TEST_F(HIViewTest, SubclassInstancesLiveUntilTheLastReferenceGoes)
{
    HIObjectClassRef again = nullptr;
    // Registering the same class ID again is refused while the first registration stands.
    EXPECT_EQ(HIObjectRegisterSubclass(m_class_id, CFSTR("com.apple.hiview"), 0, classHandler, 0, nullptr, nullptr, &again),
              hiObjectClassExistsErr);
    // Snapshot so the count can be compared after all instances are gone.
    const int classes = CarbonTestRegisteredClassCount();

    HIViewRef view = create();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(m_class_data.constructed, 1);
    // Instances also count as their superclass.
    EXPECT_TRUE(HIObjectIsOfClass(view, CFSTR("com.apple.hiview")));
    Peer* peer = peerOf(view);
    ASSERT_NE(peer, nullptr);
    EXPECT_EQ(peer->view, view);
    // The class cannot be unregistered while an instance exists.
    EXPECT_EQ(HIObjectUnregisterClass(m_class), hiObjectClassHasInstancesErr);

    // The window holds its own reference: the view goes with the window, after its creator let go.
    ASSERT_EQ(HIViewAddSubview(HIViewGetRoot(m_window), view), noErr);
    EXPECT_EQ(GetControlOwner(view), m_window);
    // Joining a window's hierarchy sends the view OwningWindowChanged as its latest event.
    EXPECT_EQ(peer->kinds.back(), kEventControlOwningWindowChanged);
    HIObjectRelease(view);
    // The creator's reference is gone, but the window's hierarchy still keeps three objects alive.
    EXPECT_EQ(CarbonTestLiveObjectCount(), 3); // root, content and the view
    DisposeWindow(m_window);
    m_window = nullptr;
    EXPECT_EQ(CarbonTestLiveObjectCount(), 0);
    // Instances going away does not unregister the class.
    EXPECT_EQ(CarbonTestRegisteredClassCount(), classes);

    // A failed initialisation destroys the half-made instance.
    EXPECT_EQ(create(true), nullptr);
    // -1 is the status classHandler returns for a refused initialisation; TearDown's live-object
    // check confirms the half-made instance is gone.
    EXPECT_EQ(m_create_status, -1);
    EXPECT_EQ(HIObjectCreate(CFSTR("com.example.missing"), nullptr, &view), hiObjectClassNotFoundErr);
}

TEST_F(HIViewTest, ClicksTrackInTheViewAndButtonsSendTheirCommand)
{
    HIViewRef view = create();
    const HIRect frame = CGRectMake(10, 20, 50, 40);
    HIViewSetFrame(view, &frame);
    HIViewSetVisible(view, true);
    HIViewAddSubview(HIViewGetRoot(m_window), view);
    HIObjectRelease(view);

    HIViewRef button = nullptr;
    ASSERT_EQ(HIPushButtonCreate(CFSTR("OK"), &button), noErr);
    // Root y 60 less the 22 between root and content gives the 38.
    const HIRect buttonFrame = CGRectMake(100, 60, 80, 20); // root space: 38 into the content
    HIViewSetFrame(button, &buttonFrame);
    HIViewSetVisible(button, true);
    HIViewSetCommandID(button, CarbonFourCC("ok  "));
    HIViewAddSubview(HIViewGetRoot(m_window), button);
    HIObjectRelease(button);

    struct Commands {
        std::vector<HICommandExtended> received;
    } commands;
    const EventTypeSpec spec{kEventClassCommand, kEventCommandProcess};
    // A capture-less lambda converts to the handler function pointer; the handler reference is not
    // kept.
    InstallEventHandler(
        GetWindowEventTarget(m_window),
        [](EventHandlerCallRef, EventRef event, void* data) -> OSStatus {
            HICommandExtended c{};
            GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof c, nullptr, &c);
            static_cast<Commands*>(data)->received.push_back(c);
            return noErr;
        },
        1, &spec, &commands, nullptr);

    // Port (10, 0) is root (10, 22), inside the view.
    EXPECT_EQ(CarbonTestClick(m_window, Point{0, 10}, 1, 0), view);
    EXPECT_EQ(peerOf(view)->clicks, 1);

    // Released inside the button: its command, from a control; released outside: nothing.
    const Point inside{SInt16(100 + 45), SInt16(50 + 110)};
    // The queued release is in global coordinates: content top 100 and left 50 plus port (110,
    // 45), which is root (110, 67), inside the button's x 100..180, y 60..80.
    CarbonTestQueueTracking(inside, kMouseTrackingMouseUp, 0);
    EXPECT_EQ(CarbonTestClick(m_window, Point{45, 110}, 1, 0), button);
    ASSERT_EQ(commands.received.size(), 1u);
    EXPECT_EQ(commands.received[0].commandID, UInt32(CarbonFourCC("ok  ")));
    EXPECT_EQ(commands.received[0].attributes, UInt32(kHICommandFromControl));
    EXPECT_EQ(commands.received[0].source.control, button);
    // Port (110, 10) is root (110, 32), above the button, so the release falls outside and no
    // command is sent.
    CarbonTestQueueTracking(Point{SInt16(100 + 45), SInt16(50 + 10)}, kMouseTrackingMouseUp, 0);
    // The press itself is the same as before, inside the button.
    CarbonTestClick(m_window, Point{45, 110}, 1, 0);
    EXPECT_EQ(commands.received.size(), 1u);
}

TEST_F(HIViewTest, CompositingViewsDrawInTheirOwnYDownSpace)
{
    HIViewRef view = create();
    const HIRect frame = CGRectMake(30, 40, 50, 40); // root space: 18 below the content's top
    HIViewSetFrame(view, &frame);
    HIViewSetVisible(view, true);
    HIViewAddSubview(HIViewGetRoot(m_window), view);
    HIObjectRelease(view);

    const HIRect dirty = CGRectMake(1, 2, 3, 4);
    HIViewSetNeedsDisplayInRect(view, &dirty, true);
    const std::vector<CGRect> invalid = CarbonTestTakeInvalidRects(m_window);
    ASSERT_EQ(invalid.size(), 1u);
    // The view-local dirty origin (1, 2) is offset by the frame origin (30, 40) into root space.
    EXPECT_EQ(invalid[0].origin.x, 31);
    EXPECT_EQ(invalid[0].origin.y, 42);

    CarbonTestDrawWindow(m_window);
    CGContextRef bitmap = CarbonTestWindowBitmap(m_window);
    const auto* pixels = static_cast<const UInt8*>(CGBitmapContextGetData(bitmap));
    const size_t row = CGBitmapContextGetBytesPerRow(bitmap);
    // Reads byte 2 of each 4-byte pixel, the one the test treats as red.
    auto red = [&](int x, int y) { return pixels[size_t(y) * row + size_t(x) * 4 + 2]; };
    // (30, 18) is the frame's top-left in content space and the first red pixel; (39, 22) is the
    // last, for 10 wide and 5 high.
    EXPECT_EQ(red(30, 18), 255);
    EXPECT_EQ(red(39, 22), 255);
    const UInt8 background = 238; // the window's grey
    // One pixel right of, below, and left of the rectangle is window background.
    EXPECT_EQ(red(40, 18), background);
    EXPECT_EQ(red(30, 23), background);
    EXPECT_EQ(red(29, 18), background);
}

}

namespace {

// The release notes' MLTE view: its data is read once, laid out once per text and width, and a draw costs
// what the visible lines cost, however long the notes.
TEST_F(HIViewTest, TextViewsLayOutOnceAndDrawOnlyWhatTheyShow)
{
    HIViewRef view = nullptr;
    ASSERT_EQ(HITextViewCreate(&view), noErr);
    const HIRect frame = CGRectMake(10, 30, 180, 60);
    HIViewSetFrame(view, &frame);
    HIViewSetVisible(view, true);
    HIViewAddSubview(HIViewGetRoot(m_window), view);
    HIObjectRelease(view);
    // The window's hierarchy keeps the view alive after the release above, so the view and its
    // text object stay usable.
    TXNObject text = HITextViewGetTXNObject(view);

    // Repeats one short paragraph until the RTF passes a million bytes, so any work proportional
    // to the whole text would show in the counts.
    std::string notes = "{\\rtf1\\ansi {\\b Lumivo 1.3.9}\\par ";
    while (notes.size() < 1000000)
        notes += "Smoother meters and steadier gain changes.\\par ";
    notes += "}";
    ASSERT_EQ(TXNSetData(text, kTXNRichTextFormatData, notes.data(), notes.size(), 0, 0), noErr);
    CarbonTestDrawWindow(m_window);
    const CarbonTestTextWork first = CarbonTestTextViewWork(view);
    // 52 points of 12-point lines (15 high) hold 3 lines; the layout goes one line further.
    EXPECT_EQ(first.layouts, 1u);
    EXPECT_EQ(first.linesDrawn, 3u);
    // The bound allows 16 pieces for each of the four lines the layout reaches.
    EXPECT_LE(first.piecesMeasured, 4u * 16u) << "of some 300000 words and blanks";
    CarbonTestDrawWindow(m_window);
    // Drawing unchanged text again reuses the layout.
    EXPECT_EQ(CarbonTestTextViewWork(view).piecesMeasured, first.piecesMeasured) << "a redraw measures nothing";
    EXPECT_EQ(CarbonTestTextViewWork(view).layouts, 1u);

    // New data, plain text and data that is not RTF are read again; the last shows nothing.
    const struct {
        TXNDataType type;
        std::string data;
        size_t lines;
    } cases[] = {
        {kTXNRichTextFormatData, "{\\rtf1 one\\par two}", 2},
        {kTXNTextData, "plain\nand more", 2},
        {kTXNRichTextFormatData, "not rtf", 0},
    };
    size_t layouts = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        // The range from 0 to the largest TXNOffset makes each case replace the previous text.
        TXNSetData(text, c.type, c.data.data(), c.data.size(), 0, ~TXNOffset(0));
        CarbonTestDrawWindow(m_window);
        // Pre-increment: each case adds one layout, so the expected counts are 2, 3 and 4.
        EXPECT_EQ(CarbonTestTextViewWork(view).layouts, ++layouts);
        // Text marked as RTF that does not parse gives no lines.
        EXPECT_EQ(CarbonTestTextViewWork(view).linesDrawn, c.lines);
    }
}

}
