/*
 * Builds the Carbon editor in the order proxy, host view, editor, and frees it in the reverse
 * order. CreateUI then sets the kit's bottom-right corner from the editor's frame plus the given
 * offsets.
 */
#include "Kestrix/backends/au/AUCarbonEditor.h"

#include "Kestrix/backends/au/AUWrapper.h"
#include "effect/editor/OrvekView.h"
#include "ui/carbon/HostViewCarbon.h"

namespace Brevane {

namespace {

// The kit's parameter listener runs at this interval and granularity.
constexpr Float32 kNotificationInterval = 0.015f;

// Truncates toward zero, so 300.7 gives 300.
SInt16 truncated16(float value) { return static_cast<SInt16>(static_cast<int>(value)); }

}

AUCarbonEditor::AUCarbonEditor(AudioUnitCarbonView instance) : AUCarbonViewBase(instance, kNotificationInterval) {}

AUCarbonEditor::~AUCarbonEditor()
{
    delete m_client_view;
    m_client_view = nullptr;
    delete m_host_view;
    m_host_view = nullptr;
    delete m_au_wrapper;
    m_au_wrapper = nullptr;
}

OSStatus AUCarbonEditor::CreateUI(Float32 xOffset, Float32 yOffset)
{
    if (!GetCarbonPane())
        return -1;
    // A second view would leave the first editor running unowned in its pane.
    if (m_au_wrapper || m_host_view || m_client_view)
        return -1;
    m_au_wrapper = new AUWrapper(GetEditAudioUnit());
    m_host_view = new HostViewCarbon(GetCarbonPane());
    m_client_view = createOrvekView(m_au_wrapper);
    // Both objects already made are freed and nulled, so a later CreateUI can start again past the
    // second-view check.
    if (!m_client_view) {
        delete m_host_view;
        m_host_view = nullptr;
        delete m_au_wrapper;
        m_au_wrapper = nullptr;
        return -1;
    }
    m_host_view->addChild(m_client_view);
    const Rect& frame = m_client_view->frame();
    // Example: a frame 400 wide and 300 high at offsets x 10, y 20 gives bottom-right 320 down and
    // 410 across.
    mBottomRight.v = truncated16(height(frame) + yOffset);
    mBottomRight.h = truncated16(width(frame) + xOffset);
    return noErr;
}

}
