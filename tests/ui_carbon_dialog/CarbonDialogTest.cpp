// The Carbon update window as a user meets it. This program lies in a bundle whose resources hold the
// nib, as the Carbon component does.

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/optional.hpp>
#include <boost/optional/optional_io.hpp>
#include <gtest/gtest.h>

#include "CoreFoundation/CFRunLoopTesting.h"
#include "CoreGraphics/CGBitmapContext.h"
#include "CoreGraphics/CGStandIn.h"
#include "Kestrix/util/Files.h"
#include "LaunchServices/LaunchServices.h"
#include "platform/Carbon/Carbon.h"
#include "platform/Carbon/CarbonTesting.h"
#include "update/UpdateDialog.h"
#include "update/UpdateFiles.h"

namespace {

// The support folder and the skip file are keyed by this id; SetUp, offer() and every skip-file
// call use it.
constexpr int kProductId = 165;
// Rich-text notes with a bold heading and one paragraph; the first test expects two drawn lines
// from them.
const char kNotes[] = "{\\rtf1\\ansi{\\b Lumivo 1.3.9}\\par Smoother meters.}";

// Open-URL hook: appends each address to the vector passed as context, so nothing is really opened
// and tests can compare the list.
void record(const char* address, void* context) { static_cast<std::vector<std::string>*>(context)->push_back(address); }

// Finds a view in the window by a four-character signature with id 0; the result stays null when
// nothing matches.
HIViewRef part(WindowRef window, const char* signature)
{
    HIViewRef view = nullptr;
    // Copies the four characters into a NUL-terminated array for CarbonFourCC.
    HIViewFindByID(HIViewGetRoot(window), HIViewID{CarbonFourCC({signature[0], signature[1], signature[2], signature[3], 0}), 0},
                   &view);
    return view;
}

std::string textOf(HIViewRef view)
{
    // HIViewCopyText returns a new reference, which is released once its bytes are copied.
    CFStringRef text = HIViewCopyText(view);
    std::string out(CFStringGetCStringPtr(text, kCFStringEncodingUTF8));
    CFRelease(text);
    return out;
}

class CarbonDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Removes any skip file left by an earlier run, so every test starts with no recorded
        // choice.
        char* folder = supportDirectoryPath(kProductId);
        ASSERT_TRUE(folder);
        std::remove((std::string(folder) + "/" + kSkipFileName).c_str());
        // The folder path is owned by the caller and is freed with free.
        std::free(folder);
        CFRunLoopTestSetClock(1000.0);
        // Pins the update clock to m_now, so a postponement is stamped with that time; the
        // run-loop clock is pinned too, so timers fire only when advance() moves it.
        setUpdateClockForTesting(&m_now);
        LSSetOpenURLHandlerForTesting(record, &m_opened);
    }

    void TearDown() override
    {
        // Undoes SetUp's hooks in reverse order.
        LSSetOpenURLHandlerForTesting(nullptr, nullptr);
        setUpdateClockForTesting(nullptr);
        CFRunLoopTestUseSystemClock();
        // Every dialog is gone, and with it its window, its views and its timer.
        EXPECT_EQ(FrontWindow(), nullptr);
        EXPECT_EQ(CarbonTestLiveObjectCount(), 0);
        EXPECT_EQ(CarbonTestEventLoopTimerCount(), 0);
    }

    static void offer(const char* message = "Lumivo 1.3.9 is available.", const char* url = "https://example.invalid/dl")
    {
        // Passes the notes' length without the terminating NUL, since sizeof kNotes counts it.
        showUpdateDialog(kProductId, "1.3.9", "Lumivo 1.3.9", message, kNotes, static_cast<int>(sizeof kNotes - 1), url);
    }

    // The bundle's resource folder, where the nib and the images the dialog loads are kept.
    static std::string resources() { return std::string(bundlePath()) + "/Contents/Resources/"; }

    // Presses a button of the window (the front one by default) and lets it go inside.
    static void press(const char* signature, WindowRef window = FrontWindow())
    {
        HIViewRef button = part(window, signature);
        HIRect f{};
        HIViewGetFrame(button, &f);
        ::Rect content{};
        GetWindowBounds(window, kWindowContentRgn, &content);
        // Takes the button's centre in window-local coordinates; the tracking event queued at the
        // same point in global coordinates (content origin added) makes the click's tracking loop
        // see the release inside the button.
        const SInt16 h = SInt16(f.origin.x + f.size.width / 2), v = SInt16(f.origin.y + f.size.height / 2);
        CarbonTestQueueTracking(::Point{SInt16(content.top + v), SInt16(content.left + h)}, kMouseTrackingMouseUp, 0);
        // The click is given in window-local coordinates, vertical first.
        CarbonTestClick(window, ::Point{v, h}, 1, 0);
    }

    static void advance(double seconds)
    {
        // Moves the test clock, then pumps the run loop so that timers due by then fire.
        CFRunLoopTestAdvanceClock(seconds);
        CFRunLoopTestPump();
    }

    // The fixed time the update clock reports; the postponement written by the Later button must
    // equal it.
    boost::posix_time::ptime m_now = boost::posix_time::time_from_string("2026-12-14 10:00:00");
    // Addresses caught by record().
    std::vector<std::string> m_opened;
};

// Pixels of a part darker than the window's grey and the text view's white: its text, its border.
int darkPixels(WindowRef window, HIViewRef view)
{
    HIRect f{};
    HIViewGetFrame(view, &f);
    CGContextRef bitmap = CarbonTestWindowBitmap(window);
    const auto* pixels = static_cast<const UInt8*>(CGBitmapContextGetData(bitmap));
    const size_t row = CGBitmapContextGetBytesPerRow(bitmap);
    int dark = 0;
    // Skips two pixels on each side, then counts pixels whose second byte, of four per pixel, is
    // below 128; rows are stepped by the bitmap's bytes per row, so row padding is respected.
    for (int y = int(f.origin.y) + 2; y < int(f.origin.y + f.size.height) - 2; ++y) {
        for (int x = int(f.origin.x) + 2; x < int(f.origin.x + f.size.width) - 2; ++x)
            dark += pixels[size_t(y) * row + size_t(x) * 4 + 1] < 128;
    }
    return dark;
}

TEST_F(CarbonDialogTest, AnOfferShowsTheMessageTheNotesTheImagesAndTheButtons)
{
    // Passes a message with bytes outside ASCII to check how they are decoded.
    offer("Caf\xC3\xA9 1.3.9");
    WindowRef window = FrontWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(IsWindowVisible(window));
    // The message's bytes read as Mac OS Roman: ASCII unchanged, 0xC3 and 0xA9 as their Roman characters.
    EXPECT_EQ(textOf(part(window, "text")), "Caf\xE2\x88\x9A\xC2\xA9 1.3.9");
    TXNDataType type = 0;
    // Reads back the raw data the text view holds, together with its format tag.
    const std::vector<UInt8> notes = CarbonTestTextViewData(part(window, "detl"), &type);
    EXPECT_EQ(type, kTXNRichTextFormatData);
    EXPECT_EQ(std::string(notes.begin(), notes.end()), kNotes);
    // The component's own images, each the size of its place in the window.
    for (const char* signature : {"head", "hwid", "icon", "updt"}) {
        SCOPED_TRACE(signature);
        // The view returns a retained image, which is released at the end of each pass.
        CGImageRef image = HIImageViewCopyImage(part(window, signature));
        ASSERT_NE(image, nullptr);
        HIRect f{};
        HIViewGetFrame(part(window, signature), &f);
        EXPECT_EQ(CGImageGetWidth(image), size_t(f.size.width));
        EXPECT_EQ(CGImageGetHeight(image), size_t(f.size.height));
        CGImageRelease(image);
    }

    // Renders the window into its test bitmap, which both the PNG written below and the pixel
    // counts read.
    CarbonTestDrawWindow(window);
    EXPECT_TRUE(CGBitmapContextWritePNG(CarbonTestWindowBitmap(window),
                                        (std::string(LUMIVO_TEST_OUTPUT_DIR) + "/carbon-update-window.png").c_str()));
    // The notes are read as rich text and drawn: the heading and the paragraph.
    EXPECT_EQ(CarbonTestTextViewWork(part(window, "detl")).linesDrawn, 2u);
    // The message, the notes and each button's title show (the window behind them is a light grey).
    for (const char* signature : {"text", "detl", "inst", "late", "skip"})
        EXPECT_GT(darkPixels(window, part(window, signature)), 20) << signature;
    // Closing the dialog lets TearDown find no window, object or timer left.
    CarbonTestPressCloseBox(window);
}

TEST_F(CarbonDialogTest, AnImageMissingOrNotPNGKeepsTheNibsContents)
{
    const std::string header = resources() + "header.png", icon = resources() + "icon.png";
    // header.png is moved away and icon.png is replaced by bytes that are not a PNG, so both image
    // views keep what the nib gave them, which here is no image.
    ASSERT_EQ(std::rename(header.c_str(), (header + ".away").c_str()), 0);
    ASSERT_EQ(std::rename(icon.c_str(), (icon + ".away").c_str()), 0);
    std::FILE* junk = std::fopen(icon.c_str(), "wb");
    std::fputs("not a png", junk);
    std::fclose(junk);

    offer();
    WindowRef window = FrontWindow();
    EXPECT_EQ(HIImageViewCopyImage(part(window, "head")), nullptr);
    EXPECT_EQ(HIImageViewCopyImage(part(window, "icon")), nullptr);
    // The wide header's file is untouched, so its image still loads.
    CGImageRef wide = HIImageViewCopyImage(part(window, "hwid"));
    EXPECT_NE(wide, nullptr);
    CGImageRelease(wide);
    CarbonTestPressCloseBox(window);

    // Restores the resources for later tests: the junk icon is removed before the real one is
    // moved back.
    std::remove(icon.c_str());
    EXPECT_EQ(std::rename((header + ".away").c_str(), header.c_str()), 0);
    EXPECT_EQ(std::rename((icon + ".away").c_str(), icon.c_str()), 0);
}

TEST_F(CarbonDialogTest, EachButtonActsAndClosesTheWindow)
{
    const struct {
        const char* button;
        std::vector<std::string> opened;
        boost::optional<std::string> skipped;
        bool postponed;
    } cases[] = {
        {"inst", {"https://example.invalid/dl"}, std::string("0.0.1"), false},
        {"late", {}, boost::none, true},
        {"skip", {}, std::string("1.3.9"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        m_opened.clear();
        // Each case starts from a skip file naming 0.0.1 with no postponement, so the table shows
        // what each button changes: Install keeps 0.0.1, Later clears it and stamps m_now, and
        // Skip replaces it with 1.3.9.
        writeUpdateSkipFile(kProductId, std::string("0.0.1"), boost::none);
        offer();
        press(c.button);
        // Every button closes the window.
        EXPECT_EQ(FrontWindow(), nullptr);
        EXPECT_EQ(m_opened, c.opened);
        boost::optional<std::string> skipped;
        boost::optional<boost::posix_time::ptime> postponed;
        // Fills both optionals from the file; the assertion ends the case if the file cannot be
        // read.
        ASSERT_TRUE(readUpdateSkipFile(kProductId, skipped, postponed));
        EXPECT_EQ(skipped, c.skipped);
        EXPECT_EQ(postponed, c.postponed ? boost::make_optional(m_now) : boost::none);
    }
}

TEST_F(CarbonDialogTest, InstallOpensOnlyWebAddressesAndStillCloses)
{
    // Of these four, only the upper-case HTTP address is opened, since the scheme check ignores
    // case; the file, javascript and empty addresses are not passed on, and the window closes each
    // time.
    for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "", "HTTP://example.invalid/x"}) {
        offer("Lumivo", url);
        press("inst");
        EXPECT_EQ(FrontWindow(), nullptr) << url;
    }
    EXPECT_EQ(m_opened, (std::vector<std::string>{"HTTP://example.invalid/x"}));
}

TEST_F(CarbonDialogTest, TheCloseBoxAndStrayCommandsRecordNothing)
{
    offer();
    WindowRef window = FrontWindow();
    // A command from a menu, or from a control of another window, does nothing.
    WindowRef other = nullptr;
    const ::Rect bounds{10, 10, 50, 50};
    // A second window with a push button of its own supplies a control from outside the dialog.
    CreateNewWindow(kDocumentWindowClass, kWindowCompositingAttribute, &bounds, &other);
    HIViewRef foreign = nullptr;
    HIPushButtonCreate(CFSTR("x"), &foreign);
    HIViewAddSubview(HIViewGetRoot(other), foreign);
    // Sends a skip command once marked as coming from a menu and once as coming from the foreign
    // control; neither may close the dialog or write the skip file.
    for (UInt32 from : {UInt32(kHICommandFromMenu), UInt32(kHICommandFromControl)}) {
        HICommandExtended command{from, CarbonFourCC("skip"), {}};
        command.source.control = foreign;
        EventRef e = nullptr;
        CreateEvent(nullptr, kEventClassCommand, kEventCommandProcess, GetCurrentEventTime(), 0, &e);
        SetEventParameter(e, kEventParamDirectObject, typeHICommand, sizeof command, &command);
        SendEventToEventTarget(e, GetWindowEventTarget(window));
        ReleaseEvent(e);
    }
    // Drops the creation reference, leaving the other window's root to own the button until
    // DisposeWindow.
    HIObjectRelease(foreign);
    DisposeWindow(other);
    EXPECT_TRUE(IsWindowVisible(window));

    CarbonTestPressCloseBox(window);
    boost::optional<std::string> skipped;
    boost::optional<boost::posix_time::ptime> postponed;
    // SetUp removed the skip file, so the read fails only if closing wrote none.
    EXPECT_FALSE(readUpdateSkipFile(kProductId, skipped, postponed)) << "closing is no choice";
}

TEST_F(CarbonDialogTest, TheWindowComesBackToTheFrontOnceAfterASecond)
{
    offer();
    WindowRef dialog = FrontWindow();
    WindowRef other = nullptr;
    const ::Rect bounds{10, 10, 50, 50};
    CreateNewWindow(kDocumentWindowClass, 0, &bounds, &other);
    // Another window is brought in front of the dialog after it shows.
    SelectWindow(other);
    // Half a second in, the other window is still in front; at one second the dialog's timer
    // raises the dialog once and is then gone.
    advance(0.5);
    EXPECT_EQ(FrontWindow(), other);
    advance(0.5);
    EXPECT_EQ(FrontWindow(), dialog);
    EXPECT_EQ(CarbonTestEventLoopTimerCount(), 0);

    // A choice within the first second prevents the raise.
    offer();
    WindowRef second = FrontWindow();
    SelectWindow(other);
    press("late", second);
    EXPECT_EQ(CarbonTestEventLoopTimerCount(), 0);
    // The other window and the first dialog, still open, are closed so that TearDown finds
    // nothing.
    DisposeWindow(other);
    CarbonTestPressCloseBox(dialog);
}

TEST_F(CarbonDialogTest, RefusedOffersLeaveNoDialog)
{
    // A negative notes length is refused with std::runtime_error before any window appears.
    EXPECT_THROW(showUpdateDialog(kProductId, "1.3.9", "t", "m", kNotes, -1, "https://example.invalid/"),
                 std::runtime_error);
    EXPECT_EQ(FrontWindow(), nullptr);
    // Without its nib the dialog can never show or close: it goes at once.
    const std::string nib = resources() + "HostDialogsCarbon.nib";
    ASSERT_EQ(std::rename(nib.c_str(), (nib + ".away").c_str()), 0);
    offer();
    EXPECT_EQ(FrontWindow(), nullptr);
    // Puts the nib back for later tests.
    ASSERT_EQ(std::rename((nib + ".away").c_str(), nib.c_str()), 0);
}

}
