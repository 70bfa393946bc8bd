/*
 * The view owns its NSTextStorage, and the storage points back at the view, so each
 * setAttributedString on the storage rebuilds the view's layout and marks the view for redisplay.
 * setString goes through the storage with plain text in the view's size. drawRect paints a
 * one-point grey border around a white page, then draws the layout clipped inside the border.
 */
#include "AppKit/NSTextView.h"

#include "AppKit/NSGraphicsContext.h"

namespace {

constexpr double kInset = 4;

CGRect insetRect(const CGRect& r, CGFloat d)
{
    return CGRectMake(r.origin.x + d, r.origin.y + d, r.size.width - 2 * d, r.size.height - 2 * d);
}

}

void NSTextStorage::setAttributedString(const NSAttributedString* other)
{
    // The text is replaced first, so textChanged reads the new string and runs.
    NSMutableAttributedString::setAttributedString(other);
    if (m_view)
        m_view->textChanged();
}

NSTextView::NSTextView(NSRect frame) : NSView(frame), m_storage(new NSTextStorage)
{
    // Lets the storage notify this view of changes.
    m_storage->m_view = this;
}

NSTextView::~NSTextView()
{
    // Someone may still hold the storage.
    m_storage->m_view = nullptr;
    m_storage->release();
}

void NSTextView::textChanged()
{
    // Hands the storage's current string and runs to the layout, then asks for a redraw.
    m_layout.setText(PlatformCommon::RichText{m_storage->string(), m_storage->runs()});
    setNeedsDisplay(true);
}

void NSTextView::setString(const std::string& text)
{
    // Uses the font size current at this call; a later setFontSize does not change text already
    // set.
    const NSAttributedString plain(text, m_fontSize);
    m_storage->setAttributedString(&plain);
}

void NSTextView::drawRect(NSRect)
{
    CGContextRef c = NSGraphicsContext::currentContext()->CGContext();
    const NSRect b = bounds();
    const CGRect page = CGRectMake(b.origin.x, b.origin.y, b.size.width, b.size.height);
    CGContextSaveGState(c);
    // Grey over the whole bounds, then white inset by 1 point, leaves a 1-point grey border.
    CGContextSetRGBFillColor(c, 0.72, 0.72, 0.74, 1);
    CGContextFillRect(c, page);
    CGContextSetRGBFillColor(c, 1, 1, 1, 1);
    CGContextFillRect(c, insetRect(page, 1));
    CGContextClipToRect(c, insetRect(page, 1));
    // The text sits 4 points in from the left and the top and is 8 points narrower than the
    // bounds.
    m_layout.draw(c, b.origin.x + kInset, b.origin.y + b.size.height - kInset, b.origin.y, b.size.width - 2 * kInset);
    CGContextRestoreGState(c);
}
