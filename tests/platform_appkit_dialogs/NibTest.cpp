/*
 * Tests the nib reader and loader of the AppKit layer and the controls it makes. Each test parses
 * a text description with NSNib::initWithText, checks the parsed objects or refusal, then
 * instantiates it against an owner that receives outlets and actions. RecordingOwner accepts only
 * two outlets and one action, so any other outlet or action in a nib must make instantiation fail
 * with no window left behind. Windows come back only through the owner's retained outlets or the
 * caller's top-level list, and the tests count NSApp's windows to show that releasing those frees
 * everything.
 */
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AppKit/NSApplication.h"
#include "AppKit/NSButton.h"
#include "AppKit/NSNib.h"
#include "AppKit/NSTextField.h"
#include "AppKit/NSTextView.h"
#include "AppKit/NSWindow.h"
#include "tests/platform_appkit_dialogs/WindowEvents.h"

namespace {

// NSObject instances are reference counted, so the unique_ptr deleter releases the object instead
// of deleting it; initWithText's result is assumed to carry one reference for the caller.
struct Released {
    void operator()(NSObject* object) const { object->release(); }
};
using NibPtr = std::unique_ptr<NSNib, Released>;

// Four objects (one window, three views placed in it by in=w) and two outlets; the leading # line
// is a comment and yields no object.
const char kGoodNib[] = R"(# a window with one of each
window  w  frame=0,0,300,200
NSTextField  t  in=w frame=10,150,280,30 size=13 bold text="Say \"hi\" \\ there"
NSTextView   v  in=w frame=10,50,280,90
NSButton     b  in=w frame=200,10,90,28 title="Two words" action=okClicked: keyEquivalent=return
outlet window w
outlet text   t
)";

// Object order follows line order, so index 0 is the window, 1 the text field and 3 the button.
TEST(NibDescription, ReadsObjectsPropertiesAndOutlets)
{
    NibPtr nib(NSNib::initWithText(kGoodNib));
    ASSERT_TRUE(nib);
    ASSERT_EQ(nib->objects().size(), 4u);
    const NSNib::Object& window = nib->objects()[0];
    EXPECT_EQ(window.className, "window");
    EXPECT_TRUE(window.parent.empty());
    const NSNib::Object& field = nib->objects()[1];
    EXPECT_EQ(field.parent, "w");
    // Inside quotes, backslash-quote and double backslash are unescaped to a quote and a single
    // backslash; the "bad escape" case below shows any other escape is refused.
    EXPECT_EQ(*field.property("text"), "Say \"hi\" \\ there");
    ASSERT_TRUE(field.property("bold"));
    EXPECT_EQ(*nib->objects()[3].property("title"), "Two words");
    EXPECT_EQ(*nib->objects()[3].property("action"), "okClicked:");
    ASSERT_EQ(nib->outlets().size(), 2u);
    EXPECT_EQ(nib->outlets()[1].name, "text");
    EXPECT_EQ(nib->outlets()[1].object, "t");
}

// Each case is a single defect added to an otherwise valid one-window nib, so a failure names
// exactly which rule stopped being enforced.
TEST(NibDescription, RefusesMalformedDescriptions)
{
    const std::string window = "window w frame=0,0,100,100\n";
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"unknown class", window + "NSSlider s in=w frame=0,0,10,10\n"},
        {"unknown key", window + "NSButton b in=w frame=0,0,10,10 script=x\n"},
        {"repeated key", window + "NSButton b in=w frame=0,0,10,10 title=a title=b\n"},
        {"missing frame", window + "NSButton b in=w\n"},
        {"bad frame", window + "NSButton b in=w frame=0,0,10\n"},
        {"negative size", window + "NSButton b in=w frame=0,0,-10,10\n"},
        {"huge frame", window + "NSButton b in=w frame=0,0,1e300,10\n"},
        {"view without parent", window + "NSButton b frame=0,0,10,10\n"},
        {"parent made later", window + "NSButton b in=c frame=0,0,10,10\nNSButton c in=w frame=0,0,10,10\n"},
        {"own parent", window + "NSButton b in=b frame=0,0,10,10\n"},
        {"repeated id", window + "NSButton w in=w frame=0,0,10,10\n"},
        {"outlet to nothing", window + "outlet x missing\n"},
        {"outlet set twice", window + "outlet x w\noutlet x w\n"},
        {"outlet line too long", window + "outlet x w extra\n"},
        {"action without colon", window + "NSButton b in=w frame=0,0,10,10 action=go\n"},
        {"unknown key equivalent", window + "NSButton b in=w frame=0,0,10,10 keyEquivalent=escape\n"},
        {"font size out of range", window + "NSTextField t in=w frame=0,0,10,10 size=1000\n"},
        {"window with a parent", window + "window v in=w frame=0,0,1,1\n"},
        {"unterminated quote", window + "NSButton b in=w title=\"open frame=0,0,1,1\n"},
        {"bad escape", window + "NSButton b in=w title=\"a\\nb\" frame=0,0,1,1\n"},
        {"nul byte", std::string("window w frame=0,0,1,1\0", 24)},
        {"window without a name", "window \"\" frame=0,0,3,2"},
        {"window without an id", "window frame=0,0,3,2\n"},
        {"window without a frame", "window w\n"},
        {"view without a name", window + "NSButton \"\" in=w frame=0,0,10,10\n"},
        {"view without an id", window + "NSButton in=w frame=0,0,10,10\n"},
        {"empty parent", window + "NSButton b in= frame=0,0,10,10\n"},
        {"outlet without a name", window + "outlet \"\" w\n"},
        {"too long", window + std::string(NSNib::kMaxNibLength, '#')},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(NibPtr(NSNib::initWithText(c.text))) << c.name;

    // The window plus kMaxNibObjects - 1 buttons is exactly kMaxNibObjects objects and must load;
    // one more button must be refused, pinning the bound at its edge.
    std::string many = window;
    for (size_t k = 1; k < NSNib::kMaxNibObjects; ++k)
        many += "NSButton b" + std::to_string(k) + " in=w frame=0,0,10,10\n";
    EXPECT_TRUE(NibPtr(NSNib::initWithText(many)));
    EXPECT_FALSE(NibPtr(NSNib::initWithText(many + "NSButton last in=w frame=0,0,10,10\n")));
}

// An owner with the outlets "window" and "text" and the action "okClicked:", recording what reaches it.
class RecordingOwner : public NSNibOwner {
public:
    // Each stored outlet was retained in setNibOutlet, so the owner's destruction is what frees
    // the window once the nib itself holds nothing.
    ~RecordingOwner()
    {
        for (auto& outlet : outlets)
            outlet.second->release();
    }
    bool setNibOutlet(const std::string& name, NSObject* object) override
    {
        // Refusing any other outlet name is what lets a test show that an unknown outlet aborts
        // the whole instantiation.
        if (name != "window" && name != "text")
            return false;
        object->retain();
        outlets[name] = object;
        return true;
    }
    bool respondsToAction(const std::string& selector) const override { return selector == "okClicked:"; }
    void performAction(const std::string& selector, NSObject* sender) override
    {
        actions.push_back({selector, sender});
    }

    // Outlets are kept by name and retained; actions record selector and sender in arrival order
    // without retaining the sender.
    std::map<std::string, NSObject*> outlets;
    std::vector<std::pair<std::string, NSObject*>> actions;
};

// Returns the first NSButton among the content view's direct subviews, or null when none exists;
// nested views are not searched.
NSButton* buttonIn(NSWindow* window)
{
    for (NSView* view : window->contentView()->subviews())
        if (NSButton* button = dynamic_cast<NSButton*>(view))
            return button;
    return nullptr;
}

TEST(NibLoading, MakesTheViewsSetsOutletsAndWiresActions)
{
    const size_t windowsBefore = NSApp->windows().size();
    NibPtr nib(NSNib::initWithText(kGoodNib));
    ASSERT_TRUE(nib);
    {
        RecordingOwner owner;
        // A null top-level list means the caller takes no references, so only the outlets keep the
        // window alive.
        ASSERT_TRUE(nib->instantiateWithOwner_topLevelObjects(&owner, nullptr));
        NSWindow* window = dynamic_cast<NSWindow*>(owner.outlets["window"]);
        ASSERT_TRUE(window);
        EXPECT_TRUE(NSEqualRects(window->frame(), NSMakeRect(0, 0, 300, 200)));
        // Loading makes the window but does not show it.
        EXPECT_FALSE(window->isVisible());
        ASSERT_EQ(window->contentView()->subviews().size(), 3u);
        NSTextField* field = dynamic_cast<NSTextField*>(owner.outlets["text"]);
        ASSERT_TRUE(field);
        EXPECT_EQ(field->superview(), window->contentView());
        EXPECT_EQ(field->stringValue(), "Say \"hi\" \\ there");
        EXPECT_TRUE(field->bold());
        EXPECT_EQ(field->fontSize(), 13);
        EXPECT_TRUE(NSEqualRects(field->frame(), NSMakeRect(10, 150, 280, 30)));

        NSButton* button = buttonIn(window);
        ASSERT_TRUE(button);
        EXPECT_EQ(button->title(), "Two words");
        // The description's keyEquivalent=return is stored as a carriage return.
        EXPECT_EQ(button->keyEquivalent(), "\r");
        // The window is ordered front before clicking so the simulated mouse events reach the
        // button.
        window->makeKeyAndOrderFront(nullptr);
        TestSupport::click(button);
        ASSERT_EQ(owner.actions.size(), 1u);
        EXPECT_EQ(owner.actions[0].first, "okClicked:");
        EXPECT_EQ(owner.actions[0].second, button);
        window->orderOut(nullptr);
    }
    // Only the outlets kept the window: it went with the owner.
    EXPECT_EQ(NSApp->windows().size(), windowsBefore);
}

TEST(NibLoading, HandsTopLevelObjectsToTheCaller)
{
    NibPtr nib(NSNib::initWithText("window a frame=0,0,10,10\nwindow b frame=0,0,20,20\n"));
    ASSERT_TRUE(nib);
    RecordingOwner owner;
    std::vector<NSObject*> objects;
    // The two windows come back in description order, so objects[1] is window b with width 20.
    ASSERT_TRUE(nib->instantiateWithOwner_topLevelObjects(&owner, &objects));
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(dynamic_cast<NSWindow*>(objects[1])->frame().size.width, 20);
    // The caller owns one reference to each top-level object and must release it.
    for (NSObject* object : objects)
        object->release();
}

TEST(NibLoading, AnOwnerWithoutAnOutletOrActionLoadsNothing)
{
    const size_t windowsBefore = NSApp->windows().size();
    // The first nib names the outlet "other" and the second the action "cancel:", neither of which
    // RecordingOwner accepts, so both loads must fail.
    for (const char* text : {"window w frame=0,0,10,10\noutlet window w\noutlet other w\n",
                             "window w frame=0,0,10,10\nNSButton b in=w frame=0,0,5,5 action=cancel:\n"}) {
        NibPtr nib(NSNib::initWithText(text));
        ASSERT_TRUE(nib);
        RecordingOwner owner;
        EXPECT_FALSE(nib->instantiateWithOwner_topLevelObjects(&owner, nullptr)) << text;
    }
    // Equal window counts show that a failed load releases whatever it had already made.
    EXPECT_EQ(NSApp->windows().size(), windowsBefore);
    // A missing nib fails before the null owner is ever used.
    EXPECT_FALSE(NSBundleLoadNibNamed_owner("NoSuchNib", nullptr));
}

TEST(Controls, AButtonActsOnAClickThatEndsInsideIt)
{
    NibPtr nib(NSNib::initWithText(kGoodNib));
    ASSERT_TRUE(nib);
    RecordingOwner owner;
    ASSERT_TRUE(nib->instantiateWithOwner_topLevelObjects(&owner, nullptr));
    NSWindow* window = dynamic_cast<NSWindow*>(owner.outlets["window"]);
    window->makeKeyAndOrderFront(nullptr);
    NSButton* button = buttonIn(window);
    const NSPoint inside = TestSupport::centreInWindow(button);
    const NSPoint outside = NSMakePoint(5, 5);

    // Pressing inside highlights; dragging out removes the highlight, and releasing outside sends
    // no action.
    TestSupport::sendMouse(window, NSLeftMouseDown, inside);
    EXPECT_TRUE(button->isHighlighted());
    TestSupport::sendMouse(window, NSLeftMouseDragged, outside);
    EXPECT_FALSE(button->isHighlighted());
    TestSupport::sendMouse(window, NSLeftMouseUp, outside);
    EXPECT_TRUE(owner.actions.empty());

    // A press that begins outside the button does not become a click even though it ends inside
    // it.
    TestSupport::sendMouse(window, NSLeftMouseDown, outside);
    TestSupport::sendMouse(window, NSLeftMouseUp, inside);
    EXPECT_TRUE(owner.actions.empty()) << "a release alone is no click";

    // A disabled button ignores both a mouse click and performClick.
    button->setEnabled(false);
    TestSupport::click(button);
    button->performClick(nullptr);
    EXPECT_TRUE(owner.actions.empty());

    button->setEnabled(true);
    button->performClick(nullptr);
    EXPECT_EQ(owner.actions.size(), 1u);
    // performClick sends the action once and leaves the button unhighlighted afterwards.
    EXPECT_FALSE(button->isHighlighted());
    window->orderOut(nullptr);
}

TEST(Controls, TextViewsShowTheirStorage)
{
    NSTextView* view = new NSTextView(NSMakeRect(0, 0, 100, 50));
    view->setString("plain");
    EXPECT_EQ(view->string(), "plain");
    const std::string rtf = "{\\rtf1 {\\b rich}}";
    NSData data(rtf.data(), rtf.size());
    NSAttributedString* rich = NSAttributedString::initWithRTF_documentAttributes(&data, nullptr);
    ASSERT_TRUE(rich);
    NSTextStorage* storage = view->textStorage();
    // The extra retain keeps the storage alive after its view is released, which the lines after
    // release rely on.
    storage->retain();
    storage->setAttributedString(rich);
    rich->release();
    EXPECT_EQ(view->string(), "rich");
    EXPECT_TRUE(storage->runs()[0].bold);
    EXPECT_TRUE(view->needsDisplay());
    view->release();
    // The storage outlives its view safely.
    storage->setAttributedString(nullptr);
    // Setting a null attributed string empties the storage instead of failing.
    EXPECT_EQ(storage->length(), 0u);
    storage->release();
}

TEST(NibDescription, MissingFileLoadsNothing)
{
    // Both a path that does not exist and a directory give no nib.
    EXPECT_FALSE(NibPtr(NSNib::initWithContentsOfFile("/nonexistent/Nothing.nib")));
    EXPECT_FALSE(NibPtr(NSNib::initWithContentsOfFile("/")));
}

}
