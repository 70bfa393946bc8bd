// The VST3 bundle in a host that links none of the platform frameworks: it must load, find the copies
// it carries beside its code, and answer through the VST3 interfaces alone.

#include <dlfcn.h>

#include <string>

#include <gtest/gtest.h>

#include "pluginterfaces/base/ipluginbase.h"

namespace {

const std::string kCodeFolder = std::string(LUMIVO_VST3_BUNDLE) + "/Contents/x86_64-linux/";

TEST(BareHost, LoadsTheBundleWithTheFrameworksItCarries)
{
    ASSERT_EQ(dlsym(RTLD_DEFAULT, "_Z16CFRunLoopGetMainv"), nullptr) << "this host must not link the frameworks";

    void* module = dlopen((kCodeFolder + "Lumivo.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    auto entry = reinterpret_cast<bool (*)(void*)>(dlsym(module, "ModuleEntry"));
    auto exit = reinterpret_cast<bool (*)()>(dlsym(module, "ModuleExit"));
    auto getFactory = reinterpret_cast<Steinberg::IPluginFactory* (*)()>(dlsym(module, "GetPluginFactory"));
    ASSERT_TRUE(entry && exit && getFactory);
    ASSERT_TRUE(entry(module));
    Steinberg::IPluginFactory* factory = getFactory();
    ASSERT_NE(factory, nullptr);
    EXPECT_GT(factory->countClasses(), 0);
    factory->release();

    // The run loop now in the process is the copy in the bundle's code folder.
    void* getMain = dlsym(module, "_Z16CFRunLoopGetMainv");
    ASSERT_NE(getMain, nullptr);
    Dl_info info{};
    ASSERT_NE(dladdr(getMain, &info), 0);
    EXPECT_EQ(std::string(info.dli_fname).rfind(kCodeFolder, 0), 0u) << info.dli_fname;

    EXPECT_TRUE(exit());
    dlclose(module);
}

}
