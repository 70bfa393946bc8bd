#pragma once
// The Carbon view component's object: in the kit's create-UI call it makes the editor's proxy on the
// edited unit, a Carbon host view on the kit's pane and the editor, and gives the kit the editor's size.
// Host calls on the main thread only.

#include "Kestrix/backends/au/carbon/AUCarbonViewBase.h"

namespace Brevane {

class AUWrapper;
class HostViewCarbon;
class OrvekView;

class AUCarbonEditor : public AUCarbonViewBase {
public:
    explicit AUCarbonEditor(AudioUnitCarbonView instance);
    // The editor, then the host view, then the proxy: the editor and its controls point into the proxy.
    ~AUCarbonEditor() override;

    // -1 without a pane, when the editor cannot be made, or when a view was made already; the proxy's
    // and the editor's exceptions leave it (the entry answers them).
    OSStatus CreateUI(Float32 xOffset, Float32 yOffset) override;

    AUWrapper* wrapper() const { return m_au_wrapper; }
    HostViewCarbon* hostView() const { return m_host_view; }
    OrvekView* editor() const { return m_client_view; }

private:
    AUWrapper* m_au_wrapper = nullptr;
    HostViewCarbon* m_host_view = nullptr;
    OrvekView* m_client_view = nullptr;
};

}
