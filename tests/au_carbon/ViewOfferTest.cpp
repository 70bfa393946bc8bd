// The editors the effect offers its host, as a host of each architecture sees them from the installed
// universal component: the Carbon view component in the view list, the Cocoa view through its property.
// A 64-bit effect offers the Cocoa view only, and only when its bundle holds it; a 32-bit effect offers
// the Carbon view, and the Cocoa view instead or as well depending on the host it finds itself in.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "CoreFoundation/CFBundleTesting.h"
#include "tests/au/AUTestSupport.h"

namespace Brevane::AUTest {
namespace {

namespace fs = std::filesystem;

constexpr bool k32Bit = sizeof(void*) == 4;
const char* const kOwnCode = k32Bit ? "/Contents/i386-linux/Lumivo.so" : "/Contents/x86_64-linux/Lumivo.so";
const char* const kCocoaView = "/Contents/Resources/AUCocoaEditor.bundle";

AudioComponentDescription carbonViewDescription()
{
    AudioComponentDescription description = effectDescription();
    description.componentType = kAudioUnitCarbonViewComponentType;
    return description;
}

struct Offers {
    bool carbon;
    bool cocoa;
    bool operator==(const Offers& o) const { return carbon == o.carbon && cocoa == o.cocoa; }
};

std::ostream& operator<<(std::ostream& out, const Offers& o)
{
    return out << "{carbon " << o.carbon << ", cocoa " << o.cocoa << "}";
}

// What a newly opened effect offers, checked for the answers a host relies on either way.
Offers offersOfNewEffect()
{
    Unit unit;
    Offers offers{};
    UInt32 size = 0;
    Boolean writable = true;
    const OSStatus list =
        AudioUnitGetPropertyInfo(unit.get(), kAudioUnitProperty_GetUIComponentList, kAudioUnitScope_Global, 0, &size, &writable);
    offers.carbon = list == noErr;
    if (offers.carbon) {
        EXPECT_EQ(sizeof(ComponentDescription), size);
        ComponentDescription view{};
        EXPECT_EQ(noErr, unit.property(kAudioUnitProperty_GetUIComponentList, view));
        EXPECT_EQ(kAudioUnitCarbonViewComponentType, view.componentType);
        EXPECT_EQ(effectDescription().componentSubType, view.componentSubType);
        EXPECT_EQ(effectDescription().componentManufacturer, view.componentManufacturer);
    } else {
        EXPECT_EQ(kAudioUnitErr_InvalidProperty, list);
    }

    AudioUnitCocoaViewInfo info{};
    const OSStatus cocoaInfo =
        AudioUnitGetPropertyInfo(unit.get(), kAudioUnitProperty_CocoaUI, kAudioUnitScope_Global, 0, &size, &writable);
    const OSStatus cocoa = unit.property(kAudioUnitProperty_CocoaUI, info);
    EXPECT_EQ(cocoaInfo, cocoa) << "both operations answer alike";
    offers.cocoa = cocoa == noErr;
    if (offers.cocoa) {
        EXPECT_EQ(sizeof(AudioUnitCocoaViewInfo), size);
        EXPECT_FALSE(writable);
        CFStringRef path = CFURLCopyFileSystemPath(info.mCocoaAUViewBundleLocation, kCFURLPOSIXPathStyle);
        EXPECT_EQ(installedPath() + kCocoaView, stringOf(path));
        EXPECT_EQ("com_Brevane_Lumivo_AUCocoaEditorFactory_5be02f9", stringOf(info.mCocoaAUViewClass[0]));
        CFRelease(path);
        CFRelease(info.mCocoaAUViewBundleLocation);
        CFRelease(info.mCocoaAUViewClass[0]);
    } else {
        EXPECT_EQ(kAudioUnitErr_InvalidPropertyValue, cocoa);
    }
    return offers;
}

TEST(UniversalComponent, EachComponentIsOfferedWhereItHasCodeForTheProcess)
{
    ASSERT_NE(nullptr, installedComponent());
    EXPECT_TRUE(fs::exists(installedPath() + kOwnCode));
    const AudioComponentDescription effect = effectDescription();
    EXPECT_EQ(1u, AudioComponentCount(&effect));
    const AudioComponentDescription view = carbonViewDescription();
    // The Carbon view component's code is 32-bit only: a 64-bit host does not find it at all.
    EXPECT_EQ(k32Bit ? 1u : 0u, AudioComponentCount(&view));
    // The 32-bit configuration's hosts of both architectures install the universal component.
    if (k32Bit || std::getenv("LUMIVO_AU_TEST_COMPONENT")) {
        for (const char* code : {"/Contents/x86_64-linux/Lumivo.so", "/Contents/i386-linux/Lumivo.so",
                                 "/Contents/Resources/AUCarbonEditor.bundle/Contents/i386-linux/AUCarbonEditor.so",
                                 "/Contents/Resources/AUCocoaEditor.bundle/Contents/x86_64-linux/AUCocoaEditor.so"})
            EXPECT_TRUE(fs::exists(installedPath() + code)) << code;
    }
}

class ViewOfferTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_NE(nullptr, installedComponent()); }
    void TearDown() override
    {
        CFBundleSetMainBundleForTesting(nullptr, nullptr);
        if (fs::exists(hidden()))
            fs::rename(hidden(), installedPath() + kCocoaView);
    }
    // Moves the Cocoa view bundle out of the installed component's resources (until the test ends).
    void removeCocoaView() { fs::rename(installedPath() + kCocoaView, hidden()); }

private:
    static std::string hidden() { return installedPath() + "/Contents/AUCocoaEditor.bundle.away"; }
};

TEST_F(ViewOfferTest, OffersFollowTheHostAndTheCocoaViewBundle)
{
    ASSERT_TRUE(fs::is_directory(installedPath() + kCocoaView));
    enum class Host { None, WithoutIdentifier, Reaper, Other };
    struct Case {
        Host host;
        bool cocoaViewBundle;
        Offers offers32;  // a 64-bit effect offers the Cocoa view exactly when its bundle holds it
    } cases[] = {
        {Host::None, true, {true, false}},
        {Host::WithoutIdentifier, true, {true, true}},
        {Host::Reaper, true, {false, true}},
        {Host::Other, true, {true, false}},
        {Host::None, false, {true, false}},
        {Host::WithoutIdentifier, false, {true, false}},
        {Host::Reaper, false, {true, false}},
        {Host::Other, false, {true, false}},
    };
    for (const Case& c : cases) {
        if (!c.cocoaViewBundle && fs::exists(installedPath() + kCocoaView))
            removeCocoaView();
        switch (c.host) {
        case Host::None:
            CFBundleTestRemoveMainBundle();
            break;
        case Host::WithoutIdentifier:
            CFBundleTestSetMainBundle("/Applications/Host.app", nullptr);
            break;
        case Host::Reaper:
            CFBundleTestSetMainBundle("/Applications/REAPER.app", "com.cockos.reaper");
            break;
        case Host::Other:
            CFBundleTestSetMainBundle("/Applications/Host.app", "com.example.host");
            break;
        }
        const Offers expected = k32Bit ? c.offers32 : Offers{false, c.cocoaViewBundle};
        EXPECT_EQ(expected, offersOfNewEffect()) << "host " << static_cast<int>(c.host) << ", Cocoa view bundle "
                                                 << c.cocoaViewBundle;
    }
}

}
}
