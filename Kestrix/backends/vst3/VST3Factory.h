#pragma once
// The module's class factory: one per loaded module, built from a description on first request and
// shared until the host releases its last reference.

#include <string>

#include "pluginterfaces/base/ipluginbase.h"

namespace Brevane {

class PlugIn;

// Control thread: the module factory with one more reference for the caller, or null when no
// description can be made. Never throws.
Steinberg::IPluginFactory* moduleFactory();

// The "Fx" subcategory text of a description's category.
std::string vst3SubCategories(int category);
// The description's version record as "release.major.minor.build".
std::string vst3VersionText(const PlugIn& plug);

}
