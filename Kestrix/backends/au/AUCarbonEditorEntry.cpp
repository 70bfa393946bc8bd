// The Carbon view component's two entries: the Component Manager entry hosts open it through, and the
// AudioComponent factory, named in the component's description.
#include "Kestrix/backends/au/AUCarbonEditor.h"
#include "Kestrix/backends/au/carbon/AUCarbonViewEntry.h"

extern "C" __attribute__((visibility("default"))) ComponentResult AUCarbonEditorEntry(ComponentParameters* params,
                                                                                      Handle storage)
{
    return AUCarbonViewEntryPoint<Brevane::AUCarbonEditor>::Dispatch(params,
                                                                     reinterpret_cast<Brevane::AUCarbonEditor*>(storage));
}

extern "C" __attribute__((visibility("default"))) AudioComponentPlugInInterface*
AUCarbonEditorFactory(const AudioComponentDescription* description)
{
    return AUCarbonViewFactory<Brevane::AUCarbonEditor>::Factory(description);
}
