/*
 * Builds a throwaway bundle whose Contents/Resources holds a single Dialogs.nib, makes it the main
 * bundle, and checks how the nib loader reads it. One test loads the update-window nib named at
 * build time and checks each listed view by signature, class and command; the other feeds
 * malformed texts and expects each to be refused whole. TearDown resets the main bundle and
 * requires that no Carbon objects remain, so each test must dispose what it creates.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "CoreFoundation/CFBundleTesting.h"
#include "platform/Carbon/Carbon.h"
#include "platform/Carbon/CarbonTesting.h"
#include "tests/support/TempDir.h"

#ifndef LUMIVO_CARBON_DIALOGS_NIB
#error "LUMIVO_CARBON_DIALOGS_NIB names the update window's nib"
#endif

namespace {

// A bundle folder holding one nib, made the main bundle for the test.
class CarbonNibTest : public ::testing::Test {
protected:
    // The null second argument gives the bundle no info dictionary; only its folder matters here.
    void SetUp() override { CFBundleSetMainBundleForTesting(m_dir.path().c_str(), nullptr); }
    void TearDown() override
    {
        CFBundleSetMainBundleForTesting(nullptr, nullptr);
        // Catches leaked windows, nibs or views, including any a refused nib might leave behind.
        EXPECT_EQ(CarbonTestLiveObjectCount(), 0);
    }

    void writeNib(const std::string& text)
    {
        // Clearing Contents first means each call starts from an empty bundle rather than layering
        // on the previous nib.
        TestSupport::removeTree(m_dir.path() + "/Contents");
        ASSERT_EQ(system(("mkdir -p '" + m_dir.path() + "/Contents/Resources'").c_str()), 0);
        // The temporary ofstream is closed at the end of this statement, so the file is complete
        // before open reads it.
        std::ofstream(m_dir.path() + "/Contents/Resources/Dialogs.nib") << text;
    }

    OSStatus open(IBNibRef* nib)
    {
        // "Dialogs" matches the Dialogs.nib file name that writeNib writes.
        return CreateNibReferenceWithCFBundle(CFBundleGetMainBundle(), CFSTR("Dialogs"), nib);
    }

    TestSupport::TempDir m_dir;
};

TEST_F(CarbonNibTest, TheUpdateWindowHasEveryPartBySignature)
{
    // Copies the nib text verbatim, so the test checks exactly the file the build names.
    std::ifstream in(LUMIVO_CARBON_DIALOGS_NIB);
    writeNib(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    IBNibRef nib = nullptr;
    ASSERT_EQ(open(&nib), noErr);
    WindowRef window = nullptr;
    EXPECT_EQ(CreateWindowFromNib(nib, CFSTR("other"), &window), nibWindowNotFound);
    // An empty name does not match any window.
    EXPECT_EQ(CreateWindowFromNib(nib, CFSTR(""), &window), nibWindowNotFound);
    ASSERT_EQ(CreateWindowFromNib(nib, CFSTR("update"), &window), noErr);
    // The nib reference is disposed while the window lives on; the rest of the test uses only the
    // window.
    DisposeNibReference(nib);

    WindowAttributes attributes = 0;
    GetWindowAttributes(window, &attributes);
    EXPECT_TRUE(attributes & kWindowCompositingAttribute);
    // Windows made from this nib start hidden.
    EXPECT_FALSE(IsWindowVisible(window));

    struct Part {
        const char* signature;
        const char* viewClass;
        // Zero means the view carries no command.
        UInt32 command;
    };
    const Part parts[] = {
        {"text", "com.apple.HIStaticTextView", 0},
        {"detl", "com.apple.HITextView", 0},
        {"head", "com.apple.HIImageView", 0},
        {"hwid", "com.apple.HIImageView", 0},
        {"icon", "com.apple.HIImageView", 0},
        {"updt", "com.apple.HIImageView", 0},
        {"inst", "com.apple.HIPushButton", CarbonFourCC("ok  ")},
        {"late", "com.apple.HIPushButton", CarbonFourCC("late")},
        {"skip", "com.apple.HIPushButton", CarbonFourCC("skip")},
    };
    for (const Part& p : parts) {
        SCOPED_TRACE(p.signature);
        // The five-element array makes the first four characters of the signature a terminated
        // string for CarbonFourCC; every part uses id 0.
        const HIViewID id{CarbonFourCC({p.signature[0], p.signature[1], p.signature[2], p.signature[3], 0}), 0};
        HIViewRef view = nullptr;
        ASSERT_EQ(HIViewFindByID(HIViewGetRoot(window), id, &view), noErr);
        CFStringRef viewClass = CFStringCreateWithCString(nullptr, p.viewClass, kCFStringEncodingUTF8);
        EXPECT_TRUE(HIObjectIsOfClass(view, viewClass));
        CFRelease(viewClass);
        UInt32 command = 0;
        HIViewGetCommandID(view, &command);
        EXPECT_EQ(command, p.command);
    }
    // The details view must have a text object attached, not only the right class.
    EXPECT_NE(HITextViewGetTXNObject([&] {
                  HIViewRef v = nullptr;
                  HIViewFindByID(HIViewGetRoot(window), HIViewID{CarbonFourCC("detl"), 0}, &v);
                  return v;
              }()),
              nullptr);
    DisposeWindow(window);
}

TEST_F(CarbonNibTest, MalformedNibsAreRefusedWhole)
{
    const char* const bad[] = {
        "window w frame=0,0,10,10\nHIPushButton in=w sig=abc id=0 frame=0,0,5,5\n",         // short code
        "window w frame=0,0,10,10\nHIPushButton in=x sig=abcd id=0 frame=0,0,5,5\n",        // unknown window
        "window w frame=0,0,10,10\nNSButton in=w sig=abcd id=0 frame=0,0,5,5\n",            // unknown class
        "window w frame=0,0,10,10\nHIImageView in=w sig=abcd id=0 frame=0,0,5,5 text=x\n",  // key of another class
        "window w frame=0,0,10\n",                                                           // short frame
        "window w frame=0,0,0,10\n",                                                         // empty window
        "window w frame=0,0,99999,10\n",                                                     // out of range
        "window w frame=0,0,10,10\nwindow w frame=0,0,10,10\n",                              // repeated window
        "window w frame=0,0,10,10\nHIStaticTextView in=w sig=abcd id=0 frame=0,0,5,5 text=\"x\n", // open quote
        "window \"\" frame=0,0,3,2",                                                         // window without a name
        "window \"\" frame=0,0,3,2\nHIPushButton in= sig=abcd id=0 frame=0,0,1,1\n",       // and a view in it
        "window w frame=0,0,10,10\nHIPushButton in=w id=0 frame=0,0,5,5\n",                // view without a signature
        "window w frame=0,0,10,10\nHIPushButton in=w sig=abcd frame=0,0,5,5\n",            // view without an id
        "window w frame=0,0,10,10\nHIPushButton sig=abcd id=0 frame=0,0,5,5\n",            // view in no window
        "window w\n",                                                                         // window without a frame
        "window w frame=0,0,10,10\nHIPushButton in=w sig=abcd id=0 frame=0,0,5,5 command=ok\n", // short command
    };
    // A fatal ASSERT inside writeNib only returns from writeNib, so a failed write is reported
    // while the loop goes on.
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        writeNib(text);
        IBNibRef nib = nullptr;
        // Each case gets nibResourceNotFound, the same code as a missing file, so nothing of a bad
        // nib is used; nib stays null and there is nothing to dispose.
        EXPECT_EQ(open(&nib), nibResourceNotFound);
    }
    // 70 KiB of filler; the message ties the refusal to its length.
    writeNib(std::string(70 * 1024, '#'));
    IBNibRef nib = nullptr;
    EXPECT_EQ(open(&nib), nibResourceNotFound) << "longer than a nib may be";
    // A name with no file behind it gives the same error.
    EXPECT_EQ(CreateNibReferenceWithCFBundle(CFBundleGetMainBundle(), CFSTR("Missing"), &nib), nibResourceNotFound);
}

}
