/*
 * Keeps a per-thread current graphics context and a stack of saved ones; each context retains its
 * CG context for its whole life. saveGraphicsState pushes the current context and saves its CG
 * state; restoreGraphicsState pops it, restores that state and makes it current again. Saves and
 * restores must pair on the same thread.
 */
#include "AppKit/NSGraphicsContext.h"

#include <vector>

namespace {

// Each entry holds one retain.
struct ContextState {
    NSGraphicsContext* current = nullptr;
    std::vector<NSGraphicsContext*> saved;
};
// Per thread: a context made current on one thread is not current on another.
thread_local ContextState t_state;

}

NSGraphicsContext::NSGraphicsContext(CGContextRef port, bool flipped) : m_port(CGContextRetain(port)), m_flipped(flipped) {}

NSGraphicsContext::~NSGraphicsContext() { CGContextRelease(m_port); }

NSGraphicsContext* NSGraphicsContext::graphicsContextWithGraphicsPort_flipped(void* port, bool flipped)
{
    if (!port)
        return nullptr;
    NSGraphicsContext* context = new NSGraphicsContext(static_cast<CGContextRef>(port), flipped);
    context->autorelease();
    return context;
}

NSGraphicsContext* NSGraphicsContext::currentContext() { return t_state.current; }

void NSGraphicsContext::setCurrentContext(NSGraphicsContext* context)
{
    // The new context is retained before the old is released, so setting the current context again
    // never drops it to zero.
    if (context)
        context->retain();
    NSGraphicsContext* old = t_state.current;
    t_state.current = context;
    if (old)
        old->release();
}

void NSGraphicsContext::saveGraphicsState()
{
    NSGraphicsContext* current = t_state.current;
    if (current) {
        current->retain();
        CGContextSaveGState(current->m_port);
    }
    // A null entry is pushed too, so the matching restore leaves no current context.
    t_state.saved.push_back(current);
}

void NSGraphicsContext::restoreGraphicsState()
{
    // An unmatched restore does nothing.
    if (t_state.saved.empty())
        return;
    NSGraphicsContext* saved = t_state.saved.back();
    t_state.saved.pop_back();
    if (saved)
        CGContextRestoreGState(saved->m_port);
    // setCurrentContext takes its own retain, then the stack's retain is dropped.
    setCurrentContext(saved);
    if (saved)
        saved->release();
}
