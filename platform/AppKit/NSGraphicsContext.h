#pragma once
// Stand-in for NSGraphicsContext over the CoreGraphics stand-in: the current context is per thread, and
// saveGraphicsState/restoreGraphicsState keep a stack of current contexts with their CG states.

#include "Foundation/NSObject.h"
#include "platform/CoreGraphics/CGContext.h"

class NSGraphicsContext : public NSObject {
public:
    // Autoreleased; retains the CoreGraphics context.
    static NSGraphicsContext* graphicsContextWithGraphicsPort_flipped(void* port, bool flipped);
    static NSGraphicsContext* currentContext();
    // Retains the new context, releases the old.
    static void setCurrentContext(NSGraphicsContext* context);
    // Pushes the current context and saves its CoreGraphics state; restore pops both.
    static void saveGraphicsState();
    static void restoreGraphicsState();

    // The CGContextRef.
    void* graphicsPort() const { return m_port; }
    CGContextRef CGContext() const { return m_port; }
    bool isFlipped() const { return m_flipped; }
    void flushGraphics() {}

protected:
    ~NSGraphicsContext() override;

private:
    friend class NSWindow;
    NSGraphicsContext(CGContextRef port, bool flipped);
    CGContextRef m_port;
    bool m_flipped;
};
