#pragma once
// The entries that make a component of an AUBase subclass: the AudioComponent factory, whose lookup
// offers the Audio Unit selectors, and the Component Manager entry over AUBase's dispatch.

#include "Kestrix/backends/au/base/AUBase.h"
#include "Kestrix/backends/au/base/ComponentFactory.h"

using AudioComponentPlugInInstance = ComponentPlugInInstance<AUBase>;

// The entries behind a factory's Lookup: each finds the unit behind the plug-in interface.
struct AUMethodLookup {
    static AUBase* Unit(void* self);
    static AudioComponentMethod Lookup(SInt16 selector);
};

template <class Class>
using AUBaseFactory = ComponentFactory<Class, AUBase, AUMethodLookup::Lookup>;

template <class Class>
using ComponentEntryPoint = ComponentManagerEntry<Class, AUBase>;
