/*
 * Checks the description that createPlugIn returns and the instances it makes: identity and
 * version, the seven-row parameter table and program 15's values, latency by sample rate,
 * per-backend parameter handles, and kernel creation. Each test makes its own description and
 * frees it at the end. Instances take their rate, frame count and parameter values from a
 * FakeBackend, which the test sets before or after creating the instance. errorOf turns a thrown
 * runtime_error into its message, so that failures are compared as strings.
 */
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "effect/OrvekPlugIn.h"
#include "effect/OrvekPlugInInstance.h"
#include "tests/kestrix/FakePlugIn.h"

using Brevane::PlugIn;

namespace {

// Takes ownership of the raw pointer from createPlugIn, so each test frees its description.
std::unique_ptr<PlugIn> description()
{
    return std::unique_ptr<PlugIn>(createPlugIn());
}

// Returns the runtime_error message, or an empty string if f returns normally; exceptions of other
// types pass through.
template <class F>
std::string errorOf(F&& f)
{
    try {
        f();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

}

TEST(OrvekPlugIn, Identity)
{
    auto plugIn = description();
    EXPECT_EQ(plugIn->category(), 8);
    EXPECT_EQ(plugIn->productId(), 164);
    EXPECT_EQ(plugIn->subtypeCode(), "Lmvo");
    EXPECT_EQ(plugIn->manufacturerCode(), "Brvn");
    EXPECT_EQ(plugIn->productName(), "Lumivo");
    EXPECT_EQ(plugIn->vendorName(), "Brevane");
    // The two class ids are compared as 16 raw bytes and must differ.
    EXPECT_NE(std::memcmp(plugIn->processorClassId(), plugIn->controllerClassId(), 16), 0);
    const PlugIn::VersionInfo v = plugIn->version();
    EXPECT_EQ(v.release, 1u);
    EXPECT_EQ(v.major, 3u);
    EXPECT_EQ(v.minor, 8u);
    EXPECT_EQ(v.build, 0u);
    EXPECT_STREQ(v.commit_hash, "5be02f9");
    EXPECT_EQ(plugIn->programCount(), 16);
    EXPECT_EQ(plugIn->meterCount(), 2);
    EXPECT_STREQ(plugIn->meterName(0), "In");
    EXPECT_STREQ(plugIn->meterName(1), "Out");
    // Index 5 is past the two meters, yet the expected name is still "Out".
    EXPECT_STREQ(plugIn->meterName(5), "Out");
}

TEST(OrvekPlugIn, ParameterTable)
{
    struct Row { const char* name; int kind; float min, max, def; } rows[] = {
        {"In", 2, 0, 1, 1},           {"InputGain", 1, -6, 6, 0}, {"OutputGain", 1, -6, 6, 0},
        {"2nd", 3, 0, 1, 0},          {"3rd", 3, 0, 1, 0},        {"Serial", 2, 0, 1, 0},
        {"Phase", 2, 0, 1, 0},
    };
    auto plugIn = description();
    ASSERT_EQ(plugIn->parameterCount(), 7);
    for (unsigned id = 0; id < 7; ++id) {
        const PlugIn::ParameterInfo info = plugIn->parameterInfo(id);
        EXPECT_STREQ(info.m_name, rows[id].name);
        EXPECT_EQ(info.m_kind, rows[id].kind);
        EXPECT_EQ(info.m_min, rows[id].min);
        EXPECT_EQ(info.m_max, rows[id].max);
        EXPECT_EQ(info.m_default, rows[id].def);
        // Program 15, the last of the 16, holds every parameter's default value.
        EXPECT_EQ(plugIn->program(15)->value(id), rows[id].def);
    }
    // Any id past 6, up to the largest uint32, must throw.
    for (unsigned id : {7u, 100u, 0xFFFFFFFFu})
        EXPECT_EQ(errorOf([&] { plugIn->parameterInfo(id); }), "Unknown parameter id");
}

TEST(OrvekPlugInInstance, LatencyFollowsTheRateClass)
{
    auto plugIn = description();
    TestSupport::FakeBackend backend;
    std::unique_ptr<Brevane::PlugInInstance> instance(plugIn->createInstance(&backend));
    struct Case { float rate, latency; } cases[] = {
        {44100.0f, 76.75f}, {48000.0f, 56.75f}, {88200.0f, 27.75f}, {96000.0f, 25.75f}, {192000.0f, 25.75f},
    };
    for (const Case& c : cases) {
        // The rate is changed without recreating the instance, so latency() must read the backend
        // on each call.
        backend.m_rate = c.rate;
        EXPECT_EQ(instance->latency(), c.latency) << c.rate;
    }
}

TEST(OrvekPlugInInstance, ReadsParametersFromItsOwnBackend)
{
    auto plugIn = description();
    TestSupport::FakeBackend first, second;
    first.m_values = std::vector<float>(7, 0.25f);
    second.m_values = std::vector<float>(7, -3.0f);
    std::unique_ptr<Brevane::PlugInInstance> a(plugIn->createInstance(&first));
    std::unique_ptr<Brevane::PlugInInstance> b(plugIn->createInstance(&second));
    // The cast reaches the concrete class's handles; each handle's index equals its id, and A
    // reads 0.25 while B reads -3.0, so the two instances do not share values.
    auto& handlesA = static_cast<Brevane::OrvekPlugInInstance&>(*a).m_parameters;
    auto& handlesB = static_cast<Brevane::OrvekPlugInInstance&>(*b).m_parameters;
    for (uint32_t id = 0; id < 7; ++id) {
        EXPECT_EQ(handlesA[id].m_index, id);
        EXPECT_EQ(handlesA[id].value(), 0.25f);
        EXPECT_EQ(handlesB[id].value(), -3.0f);
    }
}

TEST(OrvekPlugInInstance, KernelsOfFloatAndDoubleOnlyAndConfiguredFromTheBackend)
{
    auto plugIn = description();
    TestSupport::FakeBackend backend;
    backend.m_rate = 44100.0f;
    backend.m_max_frames = 512;
    std::unique_ptr<Brevane::PlugInInstance> instance(plugIn->createInstance(&backend));
    instance->activate();
    EXPECT_EQ(errorOf([&] { instance->createKernel(typeid(int), 0); }), "Unsupported kernel type");
    auto kernel = instance->makeKernel<double>(0);
    ASSERT_NE(kernel, nullptr);
    // The output is prefilled with 7.0, so the check below shows that process wrote the first
    // sample.
    std::vector<double> in(512, 0.5), out(512, 7.0);
    kernel->process(in.data(), out.data(), 512, 1);
    EXPECT_NE(out[0], 7.0);
    auto single = instance->makeKernel<float>(1);
    ASSERT_NE(single, nullptr);
}
