// The update window as a user meets it. This program lies in a bundle whose resources hold the nib, as
// the Cocoa deliverables do.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/optional.hpp>
#include <boost/optional/optional_io.hpp>
#include <boost/property_tree/ptree.hpp>
#include <gtest/gtest.h>

#include "AppKit/NSApplication.h"
#include "AppKit/NSButton.h"
#include "AppKit/NSGraphicsContext.h"
#include "AppKit/NSTextField.h"
#include "AppKit/NSTextView.h"
#include "AppKit/NSWindow.h"
#include "CoreFoundation/CFRunLoopTesting.h"
#include "CoreGraphics/CGStandIn.h"
#include "CoreGraphics/CGWindowLevel.h"
#include "Kestrix/util/Files.h"
#include "LaunchServices/LaunchServices.h"
#include "tests/platform_appkit_dialogs/WindowEvents.h"
#include "update/UpdateDecision.h"
#include "update/UpdateDialog.h"
#include "update/UpdateFiles.h"

namespace {

constexpr int kProductId = 164;
const char kNotes[] = "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl\\f0\\fswiss Helvetica;}\\f0\\fs24 "
                      "{\\b Lumivo 1.3.9}\\par\\par"
                      "\\bullet  Meters fall back with smoother ballistics.\\par"
                      "\\bullet  The A/B toggle keeps the editor\\rquote s values.\\par"
                      "\\bullet  Fixes a click when \\ldblquote Phase\\rdblquote  is switched during playback.}";

struct Dialog {
    NSWindow* window = nullptr;
    NSTextField* header = nullptr;
    NSTextView* details = nullptr;
    NSButton* install = nullptr;
    NSButton* later = nullptr;
    NSButton* skip = nullptr;
};

void record(const char* address, void* context) { static_cast<std::vector<std::string>*>(context)->push_back(address); }

class CocoaDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_windowsBefore = NSApp->windows().size();
        // Each test starts with no choice made.
        char* folder = supportDirectoryPath(kProductId);
        ASSERT_TRUE(folder);
        std::remove((std::string(folder) + "/" + kSkipFileName).c_str());
        std::free(folder);
        CFRunLoopTestSetClock(1000.0);
        setUpdateClockForTesting(&m_now);
        LSSetOpenURLHandlerForTesting(record, &m_opened);
    }

    void TearDown() override
    {
        LSSetOpenURLHandlerForTesting(nullptr, nullptr);
        setUpdateClockForTesting(nullptr);
        CFRunLoopTestUseSystemClock();
        // Every dialog is gone, and with it every window it made.
        EXPECT_EQ(NSApp->windows().size(), m_windowsBefore);
    }

    static void offer(const char* message = "Lumivo 1.3.9 is available.",
                      const char* url = "https://example.invalid/dl")
    {
        showUpdateDialog(kProductId, "1.3.9", "Lumivo 1.3.9", message, kNotes, static_cast<int>(sizeof kNotes - 1),
                         url);
    }

    // The parts of the dialog window at the front.
    static Dialog front()
    {
        Dialog d;
        d.window = NSApp->keyWindow();
        if (!d.window)
            return d;
        for (NSView* view : d.window->contentView()->subviews()) {
            if (NSButton* button = dynamic_cast<NSButton*>(view)) {
                NSButton*& slot = button->action() == "installClicked:" ? d.install
                                  : button->action() == "laterClicked:" ? d.later
                                                                        : d.skip;
                slot = button;
            } else if (NSTextField* field = dynamic_cast<NSTextField*>(view)) {
                d.header = field;
            } else if (NSTextView* text = dynamic_cast<NSTextView*>(view)) {
                d.details = text;
            }
        }
        return d;
    }

    static void advance(double seconds)
    {
        CFRunLoopTestAdvanceClock(seconds);
        CFRunLoopTestPump();
    }

    size_t m_windowsBefore = 0;
    boost::posix_time::ptime m_now = boost::posix_time::time_from_string("2026-12-14 10:00:00");
    std::vector<std::string> m_opened;
};

TEST_F(CocoaDialogTest, AnOfferShowsTheMessageAndTheNotesInFront)
{
    offer();
    Dialog d = front();
    ASSERT_TRUE(d.window);
    ASSERT_TRUE(d.header && d.details && d.install && d.later && d.skip);
    EXPECT_TRUE(d.window->isVisible());
    EXPECT_EQ(d.window->level(), CGWindowLevelForKey(kCGFloatingWindowLevelKey));
    EXPECT_EQ(d.header->stringValue(), "Lumivo 1.3.9 is available."); // the message, not the title
    EXPECT_EQ(d.details->string().substr(0, 13), "Lumivo 1.3.9\n");
    EXPECT_NE(d.details->string().find("editor\xE2\x80\x99s values"), std::string::npos);
    // Centred on the main screen's visible area, 128 points below its top.
    const NSRect frame = d.window->frame();
    EXPECT_EQ(frame.origin.x, 1440 / 2 - frame.size.width / 2);
    EXPECT_EQ(frame.origin.y + frame.size.height, 878 - 128);

    d.window->display();
    const std::string png = std::string(LUMIVO_TEST_OUTPUT_DIR) + "/update-window.png";
    EXPECT_TRUE(CGBitmapContextWritePNG(d.window->graphicsContext()->CGContext(), png.c_str()));
    TestSupport::click(d.later);
}

TEST_F(CocoaDialogTest, TheEditorsDecisionOpensTheWindowWithTheStoredAnswer)
{
    boost::property_tree::ptree answer;
    answer.put("productId", "164");
    answer.put("version", "1.3.9");
    answer.put("title", "Lumivo 1.3.9");
    answer.put("message", "Version 1.3.9 is ready.");
    answer.put("changes", kNotes);
    answer.put("url", "https://example.invalid/lumivo");
    ASSERT_TRUE(saveAnswerFile(kProductId, answer));
    checkForUpdates(kProductId, Brevane::PlugIn::VersionInfo{1, 3, 8, 0, "test"});
    Dialog d = front();
    ASSERT_TRUE(d.header);
    EXPECT_EQ(d.header->stringValue(), "Version 1.3.9 is ready.");
    TestSupport::click(d.skip);

    // The skip choice holds the same offer back.
    checkForUpdates(kProductId, Brevane::PlugIn::VersionInfo{1, 3, 8, 0, "test"});
    EXPECT_EQ(NSApp->keyWindow(), nullptr);
}

TEST_F(CocoaDialogTest, EachButtonClosesTheWindowAndActs)
{
    struct Case {
        const char* button;
        std::vector<std::string> opened;
        boost::optional<std::string> skipped;
        bool postponed;
    };
    const Case cases[] = {
        {"install", {"https://example.invalid/dl"}, boost::none, false},
        {"later", {}, boost::none, true},
        {"skip", {}, std::string("1.3.9"), false},
    };
    for (const Case& c : cases) {
        m_opened.clear();
        writeUpdateSkipFile(kProductId, std::string("0.0.1"), boost::none);
        offer();
        Dialog d = front();
        ASSERT_TRUE(d.window) << c.button;
        const std::string name = c.button;
        NSButton* button = name == "install" ? d.install : name == "later" ? d.later : d.skip;
        TestSupport::click(button);
        EXPECT_EQ(NSApp->keyWindow(), nullptr) << c.button;
        EXPECT_EQ(NSApp->windows().size(), m_windowsBefore) << c.button;
        EXPECT_EQ(m_opened, c.opened) << c.button;
        boost::optional<std::string> skipped;
        boost::optional<boost::posix_time::ptime> postponed;
        ASSERT_TRUE(readUpdateSkipFile(kProductId, skipped, postponed)) << c.button;
        if (name == "install") {
            EXPECT_EQ(skipped, std::string("0.0.1")); // install writes no choice
        } else {
            EXPECT_EQ(skipped, c.skipped) << c.button;
            EXPECT_EQ(postponed, c.postponed ? boost::make_optional(m_now) : boost::none) << c.button;
        }
        // The raise timer went with the dialog.
        advance(1.0);
        EXPECT_EQ(NSApp->keyWindow(), nullptr) << c.button;
    }
}

TEST_F(CocoaDialogTest, InstallOpensOnlyWebAddresses)
{
    for (const char* url : {"file:///Applications/Calculator.app", "javascript:alert(1)", "ftp://example.invalid/x",
                            "-a Terminal", "", "https://exa mple.invalid/"}) {
        offer("An update", url);
        Dialog d = front();
        ASSERT_TRUE(d.install) << url;
        TestSupport::click(d.install);
        EXPECT_EQ(NSApp->keyWindow(), nullptr) << url;
    }
    EXPECT_TRUE(m_opened.empty());
}

TEST_F(CocoaDialogTest, TheWindowComesBackToTheFrontOnceAfterHalfASecond)
{
    offer();
    Dialog d = front();
    ASSERT_TRUE(d.window);
    // The host reacts to its editor opening by bringing its own window forward, at the same level.
    NSWindow* host = new NSWindow(NSMakeRect(0, 0, 400, 300), NSTitledWindowMask, NSBackingStoreBuffered, false);
    host->setLevel(d.window->level());
    host->makeKeyAndOrderFront(nullptr);
    advance(0.4);
    EXPECT_EQ(NSApp->keyWindow(), host);
    advance(0.1);
    EXPECT_EQ(NSApp->keyWindow(), d.window);
    EXPECT_EQ(NSApp->orderedWindows().front(), d.window);

    host->makeKeyAndOrderFront(nullptr);
    advance(5.0);
    EXPECT_EQ(NSApp->keyWindow(), host) << "raised only once";
    EXPECT_TRUE(d.window->isVisible()) << "and still open";
    d.window->makeKeyAndOrderFront(nullptr);
    TestSupport::click(d.skip);
    host->release();
}

TEST_F(CocoaDialogTest, AWindowClosedAnotherWayIsNotRaisedAgainAndTakesTheDialogWithIt)
{
    // Closed by the user before the raise, ordered out by someone else, closed after the raise.
    for (int way = 0; way < 3; ++way) {
        offer();
        Dialog d = front();
        ASSERT_TRUE(d.window) << way;
        if (way == 2)
            advance(0.5);
        if (way == 1)
            d.window->orderOut(nullptr);
        else
            d.window->close();
        advance(1.0);
        EXPECT_EQ(NSApp->keyWindow(), nullptr) << way;
        EXPECT_EQ(NSApp->windows().size(), m_windowsBefore) << way;
    }
    EXPECT_TRUE(m_opened.empty());
    boost::optional<std::string> skipped;
    boost::optional<boost::posix_time::ptime> postponed;
    EXPECT_FALSE(readUpdateSkipFile(kProductId, skipped, postponed)) << "closing is no choice";
}

TEST_F(CocoaDialogTest, TwoOffersOpenTwoWindowsEachClosedByItsOwnButtons)
{
    offer("first", "https://example.invalid/1");
    Dialog first = front();
    offer("second", "https://example.invalid/2");
    Dialog second = front();
    ASSERT_TRUE(first.window && second.window);
    EXPECT_NE(first.window, second.window);
    EXPECT_EQ(first.header->stringValue(), "first");
    EXPECT_EQ(second.header->stringValue(), "second");
    first.window->makeKeyAndOrderFront(nullptr); // the user brings the first one forward
    TestSupport::click(first.install);
    EXPECT_TRUE(second.window->isVisible());
    EXPECT_EQ(m_opened, std::vector<std::string>{"https://example.invalid/1"});
    TestSupport::click(second.install);
    EXPECT_EQ(m_opened, (std::vector<std::string>{"https://example.invalid/1", "https://example.invalid/2"}));
}

TEST_F(CocoaDialogTest, MalformedTextIsShownLossily)
{
    offer("caf\xC3 \xFF ok");
    Dialog d = front();
    ASSERT_TRUE(d.header);
    EXPECT_EQ(d.header->stringValue(), "caf\xEF\xBF\xBD \xEF\xBF\xBD ok");
    TestSupport::click(d.later);

    // Release notes that are not RTF leave the nib's text; missing ones too.
    showUpdateDialog(kProductId, "1.3.9", "t", "m", "<html>notes</html>", 18, "https://example.invalid/");
    d = front();
    ASSERT_TRUE(d.details);
    const std::string nibText = d.details->string();
    EXPECT_EQ(nibText, "No release notes.");
    TestSupport::click(d.later);
    showUpdateDialog(kProductId, "1.3.9", "t", "m", nullptr, 100, "https://example.invalid/");
    d = front();
    ASSERT_TRUE(d.details);
    EXPECT_EQ(d.details->string(), nibText);
    TestSupport::click(d.later);
}

}
