#include "AppKit/NSTextField.h"

#include "AppKit/NSGraphicsContext.h"
#include "AppKit/NSTextViewLayout.h"

NSTextField::NSTextField(NSRect frame) : NSControl(frame) {}

void NSTextField::drawRect(NSRect)
{
    CGContextRef c = NSGraphicsContext::currentContext()->CGContext();
    const NSRect b = bounds();
    const NSAttributedString text(stringValue(), fontSize(), bold());
    CGContextSaveGState(c);
    CGContextClipToRect(c, CGRectMake(b.origin.x, b.origin.y, b.size.width, b.size.height));
    AppKitText::drawLines(c, AppKitText::layOut(c, text, b.size.width - 4), b.origin.x + 2,
                          b.origin.y + b.size.height, b.origin.y - fontSize());
    CGContextRestoreGState(c);
}
