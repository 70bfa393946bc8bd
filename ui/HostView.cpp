#include "ui/HostView.h"

#include <stdexcept>

namespace Brevane {

HostView::HostView(const Rect& frame) : SuperView(frame), m_child(nullptr) {}

void HostView::addChild(View* child)
{
    if (m_child)
        throw std::runtime_error("A HostView is only allowed to have a single child!!");
    setPlatformChild(child);
    m_child = child;
}

void HostView::removeChild(View* child)
{
    // Only the child has this view as its parent; anything else has nothing to leave.
    if (!m_child || child != m_child)
        return;
    setPlatformChild(nullptr);
    m_child = nullptr;
}

void HostView::captureChild(View* child)
{
    if (child && child == m_child)
        platformCaptureMouse(child);
}

void HostView::releaseChild(View* child)
{
    if (child && child == m_child)
        platformReleaseMouse(child);
}

}
