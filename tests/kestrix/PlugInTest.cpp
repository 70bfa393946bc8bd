/*
 * Checks the program table a description gets from the PlugIn base: sixteen factory programs named
 * A to P, a runtime_error for indexes outside 0 to 15, and program values taken from the parameter
 * defaults.
 */
#include <memory>
#include <stdexcept>

#include <gtest/gtest.h>

#include "tests/kestrix/FakePlugIn.h"

using TestSupport::FakePlugIn;

TEST(PlugIn, HasSixteenProgramsNamedAToP)
{
    FakePlugIn plugIn;
    ASSERT_EQ(plugIn.programCount(), 16);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(plugIn.program(i)->name(), std::string(1, static_cast<char>('A' + i)));
        EXPECT_TRUE(plugIn.program(i)->isFactory());
    }
}

TEST(PlugIn, ProgramOutsideTableThrows)
{
    FakePlugIn plugIn;
    for (int index : {-1, 16, 1000}) {
        try {
            plugIn.program(index);
            FAIL() << index;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Unknown factory program");
        }
    }
}

TEST(PlugIn, ProgramValuesAreOwnerDefaultsAndSurviveAnotherDescription)
{
    auto first = std::make_unique<FakePlugIn>();
    auto second = std::make_unique<FakePlugIn>();
    const Brevane::PlugIn::Program* program = second->program(3);
    // Destroying another description leaves the program taken from the second one usable.
    first.reset();
    EXPECT_EQ(program->value(0), 1.5f);
    EXPECT_EQ(program->value(1), 1.0f);
    EXPECT_EQ(program->name(), "D");
    // A default program reads 0 for parameter 0, where FakePlugIn's default is 1.5.
    EXPECT_EQ(Brevane::PlugIn::DefaultProgram().value(0), 0.0f);
}
