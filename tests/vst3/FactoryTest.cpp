// The class factory built over the small test description: every record field comes from the
// description, and the subcategory follows the description's category.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "Kestrix/backends/vst3/VST3Factory.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

namespace Brevane {
namespace {

using namespace Steinberg;

// The factory's class info comes from the description in FakePlugIn.cpp: vendor "Tester", id bytes
// starting 1 and 16, and category 8.
TEST(Factory, RecordsComeFromTheDescription)
{
    IPluginFactory* factory = moduleFactory();
    ASSERT_NE(nullptr, factory);
    PFactoryInfo info;
    ASSERT_EQ(kResultOk, factory->getFactoryInfo(&info));
    EXPECT_STREQ("Tester", info.vendor);
    EXPECT_STREQ("https://example.invalid", info.url);
    EXPECT_STREQ("mailto:fake@example.invalid", info.email);

    // getClassInfo2 lives on IPluginFactory2, which is queried from the same factory object; the
    // loop below cannot run without it.
    FUnknownPtr<IPluginFactory2> factory2(factory);
    ASSERT_TRUE(factory2);
    ASSERT_EQ(2, factory->countClasses());
    struct Expected {
        const char* category;
        const char* name;
        const char* subCategories;
        uint8_t firstCidByte;
    };
    // The processor record comes first, at index 0, and the controller second, with an empty
    // subcategory. Category 8 maps to "Fx|Dynamics", as the table in the next test also shows. 1
    // and 16 are the first bytes of processorClassId and controllerClassId.
    const Expected expected[] = {{kVstAudioEffectClass, "Fake", "Fx|Dynamics", 1},
                                 {kVstComponentControllerClass, "FakeController", "", 16}};
    for (int32 i = 0; i < 2; ++i) {
        PClassInfo2 record;
        ASSERT_EQ(kResultOk, factory2->getClassInfo2(i, &record));
        EXPECT_STREQ(expected[i].category, record.category);
        EXPECT_STREQ(expected[i].name, record.name);
        EXPECT_STREQ(expected[i].subCategories, record.subCategories);
        EXPECT_EQ(expected[i].firstCidByte, static_cast<uint8_t>(record.cid[0]));
        EXPECT_STREQ("1.0.0.0", record.version);
        EXPECT_STREQ("VST 3.5.1", record.sdkVersion);
    }

    // The records' create functions make working objects of the two classes.
    PClassInfo2 processorRecord;
    ASSERT_EQ(kResultOk, factory2->getClassInfo2(0, &processorRecord));
    Vst::IAudioProcessor* processor = nullptr;
    ASSERT_EQ(kResultOk, factory->createInstance(processorRecord.cid, Vst::IAudioProcessor::iid,
                                                 reinterpret_cast<void**>(&processor)));
    // The description's createInstance returns nullptr, yet the created processor still answers
    // calls and reports a latency of 0.
    EXPECT_EQ(0u, processor->getLatencySamples());
    processor->release();
    // Releases the reference moduleFactory handed out, after the processor made from it has been
    // released.
    factory->release();
}

TEST(Factory, SubcategoryOfEveryCategory)
{
    // Categories 0 to 9 each have an entry. -1 and 1000 lie outside that range and fall back to
    // "Fx", as category 9 does.
    const std::pair<int, const char*> cases[] = {
        {0, "Fx"},          {1, "Fx|Delay"},     {2, "Fx|Dynamics|EQ"}, {3, "Fx|Dynamics"},
        {4, "Fx|Instrument"}, {5, "Fx|Spatial"}, {6, "Fx|Dynamics"},    {7, "Fx|Dynamics"},
        {8, "Fx|Dynamics"}, {9, "Fx"},           {-1, "Fx"},            {1000, "Fx"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.second, vst3SubCategories(c.first)) << c.first;
}

}
}
