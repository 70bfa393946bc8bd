/*
 * Each default handler passes the event to the next responder and drops it when there is none. A
 * subclass that overrides one handler therefore still passes the others up the chain.
 */
#include "AppKit/NSResponder.h"

void NSResponder::mouseDown(NSEvent* event)
{
    // The chain ends at a null next responder, where the event is dropped.
    if (m_next_responder)
        m_next_responder->mouseDown(event);
}

void NSResponder::mouseDragged(NSEvent* event)
{
    if (m_next_responder)
        m_next_responder->mouseDragged(event);
}

void NSResponder::mouseUp(NSEvent* event)
{
    if (m_next_responder)
        m_next_responder->mouseUp(event);
}

void NSResponder::rightMouseDown(NSEvent* event)
{
    if (m_next_responder)
        m_next_responder->rightMouseDown(event);
}

void NSResponder::rightMouseUp(NSEvent* event)
{
    if (m_next_responder)
        m_next_responder->rightMouseUp(event);
}

void NSResponder::scrollWheel(NSEvent* event)
{
    if (m_next_responder)
        m_next_responder->scrollWheel(event);
}
