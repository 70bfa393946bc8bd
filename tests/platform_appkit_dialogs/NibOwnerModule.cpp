// A plug-in module for the nib-loading test: its own class owns a nib from its own bundle's resources.

#include <string>

#include "AppKit/NSNib.h"
#include "AppKit/NSWindow.h"

namespace {

class ModuleOwner : public NSNibOwner {
public:
    ~ModuleOwner()
    {
        if (window)
            window->release();
    }
    bool setNibOutlet(const std::string& name, NSObject* object) override
    {
        window = name == "window" ? dynamic_cast<NSWindow*>(object) : nullptr;
        if (window)
            window->retain();
        return window != nullptr;
    }
    bool respondsToAction(const std::string&) const override { return false; }
    void performAction(const std::string&, NSObject*) override {}

    NSWindow* window = nullptr;
};

}

// Loads the nib with an owner of this module's class; the width of its window, or -1.
extern "C" __attribute__((visibility("default"))) double loadNibOfModule(const char* name)
{
    ModuleOwner owner;
    if (!NSBundleLoadNibNamed_owner(name, &owner) || !owner.window)
        return -1;
    return owner.window->frame().size.width;
}
