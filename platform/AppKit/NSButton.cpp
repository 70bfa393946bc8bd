/*
 * Push button behaviour and drawing. mouseDown starts tracking and highlights while the pointer is
 * inside. mouseDragged follows the pointer in and out, and mouseUp ends tracking and sends the
 * action only when released inside. performClick does the same without a mouse. drawRect paints a
 * border with bare corners and a face coloured by state, then the title centred and clipped,
 * converted to Mac Roman bytes for the CG text call.
 */
#include "AppKit/NSButton.h"

#include "AppKit/NSEvent.h"
#include "AppKit/NSGraphicsContext.h"
#include "platform/Common/TextEncodings.h"
#include "platform/Common/TextLayout.h"

NSButton::NSButton(NSRect frame) : NSControl(frame) {}

void NSButton::setKeyEquivalent(const std::string& key)
{
    m_keyEquivalent = key;
    // The default-button look depends on the key equivalent, so the button is redrawn.
    setNeedsDisplay(true);
}

void NSButton::performClick(NSObject*)
{
    if (!isEnabled())
        return;
    // Each call only marks the view for redraw; the button is unhighlighted again before the
    // action runs.
    setHighlighted(true);
    setHighlighted(false);
    // Last: the action may close the window this button lies in.
    sendAction();
}

bool NSButton::containsEvent(NSEvent* event)
{
    // A null view means the window's base coordinates, so the location is converted into this
    // button's own space before the bounds test.
    return NSPointInRect(convertPoint_fromView(event->locationInWindow(), nullptr), bounds());
}

void NSButton::setHighlighted(bool highlighted)
{
    // No redraw is requested when the state does not change.
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    setNeedsDisplay(true);
}

void NSButton::mouseDown(NSEvent* event)
{
    // A disabled button never starts tracking, so the drag and release that follow are ignored
    // too.
    if (!isEnabled())
        return;
    m_tracking = true;
    setHighlighted(containsEvent(event));
}

void NSButton::mouseDragged(NSEvent* event)
{
    if (m_tracking)
        setHighlighted(containsEvent(event));
}

void NSButton::mouseUp(NSEvent* event)
{
    if (!m_tracking)
        return;
    m_tracking = false;
    // Tested before the highlight is cleared; a release outside cancels the click and sends
    // nothing.
    const bool inside = containsEvent(event);
    setHighlighted(false);
    if (inside)
        sendAction();
}

void NSButton::drawRect(NSRect)
{
    CGContextRef c = NSGraphicsContext::currentContext()->CGContext();
    const NSRect b = bounds();
    const bool isDefault = m_keyEquivalent == "\r";
    // Border, then the face: blue for the default button, grey when pressed, white otherwise.
    CGContextSetRGBFillColor(c, 0.55, 0.55, 0.58, 1);
    // Two overlapping rects, one 2 narrower and one 2 shorter, leave the four corner pixels bare:
    // an 80x24 button gets 78x24 at x+1 and 80x22 at y+1.
    CGContextFillRect(c, CGRectMake(b.origin.x + 1, b.origin.y, b.size.width - 2, b.size.height));
    CGContextFillRect(c, CGRectMake(b.origin.x, b.origin.y + 1, b.size.width, b.size.height - 2));
    if (m_highlighted)
        CGContextSetRGBFillColor(c, 0.70, 0.72, 0.76, 1);
    else if (isDefault)
        CGContextSetRGBFillColor(c, 0.25, 0.52, 0.93, 1);
    else
        CGContextSetRGBFillColor(c, 0.98, 0.98, 0.98, 1);
    // Inset by 1 on every side, leaving a 1-point border.
    CGContextFillRect(c, CGRectMake(b.origin.x + 1, b.origin.y + 1, b.size.width - 2, b.size.height - 2));

    // Converted because the text is drawn with kCGEncodingMacRoman; the width is measured on the
    // same bytes.
    const std::string title = PlatformCommon::utf8ToMacRoman(stringValue());
    const double width = PlatformCommon::textWidth(c, title, fontSize());
    CGContextSaveGState(c);
    CGContextClipToRect(c, CGRectMake(b.origin.x, b.origin.y, b.size.width, b.size.height));
    // White on the blue default face, black otherwise when enabled, grey when disabled; a pressed
    // default button uses black.
    if (isDefault && !m_highlighted)
        CGContextSetRGBFillColor(c, 1, 1, 1, 1);
    else if (isEnabled())
        CGContextSetRGBFillColor(c, 0, 0, 0, 1);
    else
        CGContextSetRGBFillColor(c, 0.5, 0.5, 0.5, 1);
    CGContextSetTextDrawingMode(c, kCGTextFill);
    CGContextSetTextMatrix(c, CGAffineTransformIdentity);
    CGContextSelectFont(c, PlatformCommon::kFontName, fontSize(), kCGEncodingMacRoman);
    // Width 80 with a 40-wide title starts at x+20; height 24 at 13 points puts the baseline (24 -
    // 9.1) / 2 = 7.45 above the bottom edge.
    CGContextShowTextAtPoint(c, b.origin.x + (b.size.width - width) / 2,
                             b.origin.y + (b.size.height - fontSize() * 0.7) / 2, title.data(), title.size());
    // Also drops the clip set for the title.
    CGContextRestoreGState(c);
}
