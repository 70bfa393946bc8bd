#include <string>

#include <dlfcn.h>

#include <gtest/gtest.h>

#include "AppKit/NSNib.h"

namespace {

class NoOwner : public NSNibOwner {
public:
    bool setNibOutlet(const std::string&, NSObject*) override { return true; }
    bool respondsToAction(const std::string&) const override { return false; }
    void performAction(const std::string&, NSObject*) override {}
};

// A nib is found in the bundle of the code that defines its owner's class, as a plug-in's is in its own
// bundle and not in the host's.
TEST(NibLoading, FindsTheNibInTheBundleOfTheOwnersCode)
{
    void* module = dlopen(LUMIVO_NIB_OWNER_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(module) << dlerror();
    auto load = reinterpret_cast<double (*)(const char*)>(dlsym(module, "loadNibOfModule"));
    ASSERT_TRUE(load);
    EXPECT_EQ(load("ModuleDialog"), 321);
    EXPECT_EQ(load("Missing"), -1);
    dlclose(module);

    // This program's own bundle does not hold it.
    NoOwner owner;
    EXPECT_FALSE(NSBundleLoadNibNamed_owner("ModuleDialog", &owner));
}

}
