#pragma once
// The entries that make a Carbon view component of an AUCarbonViewBase subclass: the Component Manager
// entry over the view's dispatch, and the AudioComponent factory, whose lookup answers only the view's
// own selectors.

#include "Kestrix/backends/au/base/ComponentFactory.h"
#include "Kestrix/backends/au/carbon/AUCarbonViewBase.h"

using AUCarbonViewPlugInInstance = ComponentPlugInInstance<AUCarbonViewBase>;

struct AUCarbonViewLookup {
    static AudioComponentMethod Lookup(SInt16 selector);
};

template <class Class>
using AUCarbonViewEntryPoint = ComponentManagerEntry<Class, AUCarbonViewBase>;

template <class Class>
using AUCarbonViewFactory = ComponentFactory<Class, AUCarbonViewBase, AUCarbonViewLookup::Lookup>;
