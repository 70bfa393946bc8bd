// A host and a plug-in it loads share one copy of each framework: one main run loop, one main thread,
// one view tree and one class registry, although the plug-in's bundle carries copies of its own.

#include <dlfcn.h>

#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "AppKit/AppKit.h"
#include "CoreFoundation/CFRunLoopTesting.h"

namespace {

std::string imageOf(const void* address)
{
    Dl_info info{};
    return dladdr(address, &info) && info.dli_fname ? info.dli_fname : "";
}

TEST(OneCopy, HostAndPlugInShareTheFrameworks)
{
    NSAutoreleasePool* pool = new NSAutoreleasePool;
    NSBundle* bundle = NSBundle::bundleWithPath(PROBE_BUNDLE);
    ASSERT_NE(bundle, nullptr);
    Class probeClass = bundle->classNamed("ProbeView"); // loads the code
    ASSERT_NE(probeClass, nullptr);
    EXPECT_EQ(NSClassFromString("ProbeView"), probeClass);
    NSObject* instance = NSClassCreateInstance(probeClass);
    EXPECT_NE(dynamic_cast<NSView*>(instance), nullptr);
    instance->release();

    void* code = dlopen(bundle->executablePath().c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(code, nullptr);
    auto attach = reinterpret_cast<NSView* (*)(NSView*, double)>(dlsym(code, "probeAttach"));
    auto firings = reinterpret_cast<int (*)()>(dlsym(code, "probeFirings"));
    auto mainLoop = reinterpret_cast<CFRunLoopRef (*)()>(dlsym(code, "probeMainLoop"));
    auto isMain = reinterpret_cast<bool (*)()>(dlsym(code, "probeIsMainThread"));
    ASSERT_TRUE(attach && firings && mainLoop && isMain);

    // The bundle carries its own copies, yet the plug-in runs on the host's.
    const std::string codeFolder = bundle->executablePath().substr(0, bundle->executablePath().rfind('/'));
    EXPECT_TRUE(dlopen((codeFolder + "/libLumivoAppKit.so.1").c_str(), RTLD_LAZY | RTLD_NOLOAD) == nullptr);
    EXPECT_EQ(imageOf(dlsym(code, "_Z16CFRunLoopGetMainv")), imageOf(reinterpret_cast<void*>(&CFRunLoopGetMain)));
    EXPECT_EQ(mainLoop(), CFRunLoopGetMain());
    EXPECT_TRUE(isMain());
    bool workerIsMain = true;
    std::thread([&] { workerIsMain = isMain(); }).join();
    EXPECT_FALSE(workerIsMain);

    NSWindow* window = new NSWindow(NSMakeRect(0, 0, 100, 100), 0, NSBackingStoreBuffered, false);
    CFRunLoopTestSetClock(5000);
    NSView* added = attach(window->contentView(), 0.25);
    ASSERT_EQ(window->contentView()->subviews().size(), 1u);
    EXPECT_EQ(window->contentView()->subviews()[0], added);
    EXPECT_EQ(added->window(), window);
    CFRunLoopTestPump();
    EXPECT_EQ(firings(), 0);
    CFRunLoopTestAdvanceClock(0.25);
    CFRunLoopTestPump();
    EXPECT_EQ(firings(), 1);

    CFRunLoopTestUseSystemClock();
    dlclose(code);
    window->close();
    pool->drain();
}

}
