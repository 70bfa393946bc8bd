/*
 * Tests the peak meter table of a plug-in instance through the fake backend: nothing is recorded
 * before activate, updates keep the largest absolute sample times the gain, a read returns a cell
 * and clears it, cells outside the table are ignored, and deactivate and reactivate drop the old
 * table. Runtime builds the description, backend and instance together; members are destroyed in
 * reverse order, so the instance goes before the backend it points to.
 */
#include <cmath>
#include <limits>
#include <memory>

#include <gtest/gtest.h>

#include "tests/kestrix/FakePlugIn.h"

using namespace TestSupport;

namespace {

struct Runtime {
    FakePlugIn plugIn;
    FakeBackend backend;
    std::unique_ptr<Brevane::PlugInInstance> instance{static_cast<Brevane::PlugInInstance*>(plugIn.createInstance(&backend))};
};

}

TEST(PlugInInstance, MetersReadZeroBeforeActivation)
{
    Runtime r;
    const float samples[] = {0.5f};
    // Before activate the update is dropped and every read, in range or not, gives 0.
    r.instance->updateMeter(0, 0, samples, 1, 1, 1.0f);
    for (unsigned meter = 0; meter < 3; ++meter)
        for (unsigned channel = 0; channel < 3; ++channel)
            EXPECT_EQ(r.instance->readMeter(meter, channel), 0.0f);
}

TEST(PlugInInstance, UpdateFoldsPeakByMaximumAndReadClears)
{
    Runtime r;
    r.instance->activate();
    const float samples[] = {0.5f, -0.75f};
    // Two frames at stride 1 with gain 2 give |0.5 * 2| = 1 and |-0.75 * 2| = 1.5, so the peak is
    // 1.5; the later 0.25 does not lower it.
    r.instance->updateMeter(1, 1, samples, 1, 2, 2.0f);
    const float smaller[] = {0.25f};
    r.instance->updateMeter(1, 1, smaller, 1, 1, 1.0f);
    EXPECT_EQ(r.instance->readMeter(0, 1), 0.0f);
    EXPECT_EQ(r.instance->readMeter(1, 1), 1.5f);
    // The previous read cleared the cell, so a second read gives 0.
    EXPECT_EQ(r.instance->readMeter(1, 1), 0.0f);
}

TEST(PlugInInstance, DoubleProductIsRoundedToFloatAndStrideIsHonoured)
{
    Runtime r;
    r.instance->activate();
    const double samples[] = {0.1, 9.0, -0.3, 9.0};
    // Stride 2 over two frames takes 0.1 and -0.3 and skips the 9.0 entries; 3.0 * -0.3 is formed
    // in double and then rounded to float.
    r.instance->updateMeter(0, 0, samples, 2, 2, 3.0);
    EXPECT_EQ(r.instance->readMeter(0, 0), std::fabs(static_cast<float>(3.0 * -0.3)));
}

TEST(PlugInInstance, NaNNeverReplacesACell)
{
    Runtime r;
    r.instance->activate();
    const float samples[] = {0.25f, std::numeric_limits<float>::quiet_NaN()};
    // 0.25 is stored first and the NaN after it leaves the cell at 0.25.
    r.instance->updateMeter(0, 1, samples, 1, 2, 1.0f);
    EXPECT_EQ(r.instance->readMeter(0, 1), 0.25f);
}

TEST(PlugInInstance, CellsOutsideTheTableAreNeverTouched)
{
    Runtime r;
    r.instance->activate();
    const float samples[] = {1.0f};
    // Meters come from meterCount (2) and channels from the backend (2), so each case lies just
    // past or far past the 2 by 2 table.
    struct Case { unsigned meter, channel; } cases[] = {
        {0, 2}, {2, 0}, {0x80000000u, 0}, {0xFFFFFFFFu, 1}, {0, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        r.instance->updateMeter(c.meter, c.channel, samples, 1, 1, 1.0f);
        EXPECT_EQ(r.instance->readMeter(c.meter, c.channel), 0.0f);
    }
    // No out-of-range write spilled into any valid cell.
    for (unsigned meter = 0; meter < 2; ++meter)
        for (unsigned channel = 0; channel < 2; ++channel)
            EXPECT_EQ(r.instance->readMeter(meter, channel), 0.0f) << meter << channel;
}

TEST(PlugInInstance, DeactivateSilencesAndReactivationReplacesTable)
{
    Runtime r;
    r.instance->activate();
    const float samples[] = {0.9f};
    r.instance->updateMeter(1, 0, samples, 1, 1, 1.0f);
    // After deactivate, updates are dropped again.
    r.instance->deactivate();
    r.instance->updateMeter(1, 0, samples, 1, 1, 1.0f);
    EXPECT_EQ(r.instance->readMeter(1, 0), 0.0f);

    r.instance->updateMeter(1, 1, samples, 1, 1, 1.0f);
    // Reactivation sizes the new table from the backend's channel count, now 1, so channel 1 lies
    // outside it and every new cell starts at 0.
    r.backend.m_channels = 1;
    r.instance->activate();
    EXPECT_EQ(r.instance->readMeter(1, 0), 0.0f);
    EXPECT_EQ(r.instance->readMeter(1, 1), 0.0f);
    r.instance->updateMeter(1, 0, samples, 1, 1, 1.0f);
    EXPECT_EQ(r.instance->readMeter(1, 0), 0.9f);
}

TEST(ParameterHandle, IsOnForAnyNonZeroValue)
{
    FakeBackend backend;
    // Any value other than 0 counts as on, NaN included, since NaN never compares equal to 0.
    backend.m_values = {1.0f, -0.5f, 0.0f, std::numeric_limits<float>::quiet_NaN()};
    const bool expected[] = {true, true, false, true};
    for (uint32_t id = 0; id < 4; ++id)
        EXPECT_EQ((Brevane::ParameterHandle{&backend, id}.isOn()), expected[id]) << id;
}
