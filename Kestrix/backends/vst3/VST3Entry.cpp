// The VST3 module's exported entry points. Compiled into the bundle itself, which exports nothing else.
#include <CoreFoundation/CFBundle.h>

#include "Kestrix/backends/vst3/VST3Factory.h"
#include "pluginterfaces/base/fplatform.h"

namespace {

// The bundle a Mac host hands to bundleEntry, retained until bundleExit.
CFBundleRef g_module_bundle = nullptr;

bool InitModule()
{
    return true;
}

bool DeinitModule()
{
    return true;
}

}

extern "C" {

SMTG_EXPORT_SYMBOL bool bundleEntry(CFBundleRef bundle)
{
    if (bundle) {
        CFRetain(bundle);
        if (g_module_bundle)
            CFRelease(g_module_bundle);
        g_module_bundle = bundle;
    }
    return InitModule();
}

SMTG_EXPORT_SYMBOL bool bundleExit()
{
    if (g_module_bundle) {
        CFRelease(g_module_bundle);
        g_module_bundle = nullptr;
    }
    return DeinitModule();
}

// Linux hosts call these instead of the bundle entry points.
SMTG_EXPORT_SYMBOL bool ModuleEntry(void*)
{
    return InitModule();
}

SMTG_EXPORT_SYMBOL bool ModuleExit()
{
    return DeinitModule();
}

SMTG_EXPORT_SYMBOL Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory()
{
    return Brevane::moduleFactory();
}

}
