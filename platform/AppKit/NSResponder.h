#pragma once
// Stand-in for NSResponder: the mouse events a view or window can take. What a responder does not take
// goes to its next responder (a view's superview, then the window).

#include "Foundation/NSObject.h"

class NSEvent;

class NSResponder : public NSObject {
public:
    NSResponder* nextResponder() const { return m_next_responder; }
    void setNextResponder(NSResponder* responder) { m_next_responder = responder; }

    virtual bool acceptsFirstResponder() { return false; }
    virtual void mouseDown(NSEvent* event);
    virtual void mouseDragged(NSEvent* event);
    virtual void mouseUp(NSEvent* event);
    virtual void rightMouseDown(NSEvent* event);
    virtual void rightMouseUp(NSEvent* event);
    virtual void scrollWheel(NSEvent* event);

protected:
    NSResponder() = default;
    ~NSResponder() override = default;

private:
    NSResponder* m_next_responder = nullptr;
};
