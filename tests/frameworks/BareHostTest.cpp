// The VST3 bundle in a host that links none of the platform frameworks: it must load, find the copies
// it carries beside its code, and work through the VST3 interfaces alone.

#include <dlfcn.h>

#include <string>

#include <gtest/gtest.h>

#include "tests/support/vst3host/Vst3Host.h"

namespace {

const std::string kCodeFolder = std::string(LUMIVO_VST3_BUNDLE) + "/Contents/x86_64-linux/";

TEST(BareHost, LoadsTheBundleWithTheFrameworksItCarries)
{
    ASSERT_EQ(dlsym(RTLD_DEFAULT, "_Z16CFRunLoopGetMainv"), nullptr) << "this host must not link the frameworks";

    Brevane::TestHost::Module module(LUMIVO_VST3_BUNDLE);
    EXPECT_FALSE(module.classes().empty());

    // The run loop now in the process is the copy in the bundle's code folder.
    void* getMain = module.symbol("_Z16CFRunLoopGetMainv");
    ASSERT_NE(getMain, nullptr);
    Dl_info info{};
    ASSERT_NE(dladdr(getMain, &info), 0);
    EXPECT_EQ(std::string(info.dli_fname).rfind(kCodeFolder, 0), 0u) << info.dli_fname;
}

}
