/*
 * Draws the field's string value as plain text in its font size and weight, clipped to its bounds.
 */
#include "AppKit/NSTextField.h"

#include "AppKit/NSGraphicsContext.h"
#include "platform/Common/TextLayout.h"

NSTextField::NSTextField(NSRect frame) : NSControl(frame) {}

void NSTextField::drawRect(NSRect)
{
    CGContextRef c = NSGraphicsContext::currentContext()->CGContext();
    const NSRect b = bounds();
    PlatformCommon::TextLayout text(PlatformCommon::plainText(stringValue(), fontSize(), bold()));
    // The clip is applied inside a save and restore, so it does not last past this draw.
    CGContextSaveGState(c);
    CGContextClipToRect(c, CGRectMake(b.origin.x, b.origin.y, b.size.width, b.size.height));
    // The text starts 2 points in from the left and is 4 points narrower than the bounds, leaving
    // 2 points on each side; the top of the bounds is origin.y plus height because y goes up.
    text.draw(c, b.origin.x + 2, b.origin.y + b.size.height, b.origin.y - fontSize(), b.size.width - 4);
    CGContextRestoreGState(c);
}
