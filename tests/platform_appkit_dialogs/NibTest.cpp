#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "AppKit/NSNib.h"

namespace {

struct Released {
    void operator()(NSObject* object) const { object->release(); }
};
using NibPtr = std::unique_ptr<NSNib, Released>;

const char kGoodNib[] = R"(# a window with one of each
window  w  frame=0,0,300,200
NSTextField  t  in=w frame=10,150,280,30 size=13 bold text="Say \"hi\" \\ there"
NSTextView   v  in=w frame=10,50,280,90
NSButton     b  in=w frame=200,10,90,28 title="Two words" action=okClicked: keyEquivalent=return
outlet window w
outlet text   t
)";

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
    EXPECT_EQ(*field.property("text"), "Say \"hi\" \\ there");
    ASSERT_TRUE(field.property("bold"));
    EXPECT_EQ(*nib->objects()[3].property("title"), "Two words");
    EXPECT_EQ(*nib->objects()[3].property("action"), "okClicked:");
    ASSERT_EQ(nib->outlets().size(), 2u);
    EXPECT_EQ(nib->outlets()[1].name, "text");
    EXPECT_EQ(nib->outlets()[1].object, "t");
}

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
        {"unknown key equivalent", window + "NSButton b in=w frame=0,0,10,10 keyEquivalent=space\n"},
        {"font size out of range", window + "NSTextField t in=w frame=0,0,10,10 size=1000\n"},
        {"window with a parent", window + "window v in=w frame=0,0,1,1\n"},
        {"unterminated quote", window + "NSButton b in=w title=\"open frame=0,0,1,1\n"},
        {"bad escape", window + "NSButton b in=w title=\"a\\nb\" frame=0,0,1,1\n"},
        {"nul byte", std::string("window w frame=0,0,1,1\0", 24)},
        {"too long", window + std::string(NSNib::kMaxNibLength, '#')},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(NibPtr(NSNib::initWithText(c.text))) << c.name;

    std::string many = window;
    for (size_t k = 1; k < NSNib::kMaxNibObjects; ++k)
        many += "NSButton b" + std::to_string(k) + " in=w frame=0,0,10,10\n";
    EXPECT_TRUE(NibPtr(NSNib::initWithText(many)));
    EXPECT_FALSE(NibPtr(NSNib::initWithText(many + "NSButton last in=w frame=0,0,10,10\n")));
}

TEST(NibDescription, MissingFileLoadsNothing)
{
    EXPECT_FALSE(NibPtr(NSNib::initWithContentsOfFile("/nonexistent/Nothing.nib")));
    EXPECT_FALSE(NibPtr(NSNib::initWithContentsOfFile("/")));
}

}
