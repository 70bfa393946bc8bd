#pragma once
// The description each VST3 object (processor, controller) makes for itself.

#include <stdexcept>

#include "Kestrix/PlugIn.h"

namespace Brevane {

// A new description owned by the caller; throws std::runtime_error when the product hook gives none.
inline PlugIn* newVST3Description()
{
    PlugIn* plug = createPlugIn();
    if (!plug)
        throw std::runtime_error("No plug-in description");
    return plug;
}

}
