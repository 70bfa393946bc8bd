// The controller's fan-out to the editors' proxies. Proxies register only through the controller's
// views, and createView makes none in this build, so the list they walk is empty.
#include "Kestrix/backends/vst3/VST3Controller.h"

namespace Brevane {

void VST3Controller::notifyEditorsProgramChanged() {}

void VST3Controller::notifyEditorsBypassChanged() {}

void VST3Controller::notifyEditorsMeter(uint32_t, uint32_t, float) {}

void VST3Controller::notifyEditorsParameter(Steinberg::Vst::ParamID, double) {}

void VST3Controller::notifyEditorsUIValues() {}

}
