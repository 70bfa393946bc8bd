// The effect component's two entries: the AudioComponent factory and the Component Manager entry,
// named in the component's description (bundles/au/AudioComponents.txt).
#include "Kestrix/backends/au/AUPlugIn.h"
#include "Kestrix/backends/au/base/ComponentEntry.h"

extern "C" __attribute__((visibility("default"))) AudioComponentPlugInInterface*
LumivoAUFactory(const AudioComponentDescription* description)
{
    return AUBaseFactory<Brevane::AUPlugIn>::Factory(description);
}

extern "C" __attribute__((visibility("default"))) ComponentResult LumivoAUEntry(ComponentParameters* params,
                                                                                 Handle storage)
{
    return ComponentEntryPoint<Brevane::AUPlugIn>::Dispatch(params, reinterpret_cast<Brevane::AUPlugIn*>(storage));
}
