/*
 * Keeps text state (font name and size, text matrix, drawing mode) in the context's current
 * graphics state and draws text through cairo. The select, set and get calls only store or read
 * that state. CGContextShowText converts Mac OS Roman bytes to UTF-8, paints them in text space
 * when the mode is fill, and always moves the text position by the run's advance.
 */
#include "platform/CoreGraphics/CGInternal.h"

namespace {

bool finitePoint(double x, double y) { return CGFinite(x) && CGFinite(y); }

}

extern "C" {

void CGContextSelectFont(CGContextRef c, const char* name, CGFloat size, CGTextEncoding)
{
    // A non-finite size leaves the previous font in place; zero or a negative size is stored, but
    // ShowText then draws nothing.
    if (!c || !name || !CGFinite(size))
        return;
    c->state.fontName = name;
    c->state.fontSize = size;
}

void CGContextSetTextMatrix(CGContextRef c, CGAffineTransform t)
{
    // Any non-finite component leaves the matrix unchanged.
    if (!c || !CGFinite(t.a) || !CGFinite(t.b) || !CGFinite(t.c) || !CGFinite(t.d) || !CGFinite(t.tx)
        || !CGFinite(t.ty))
        return;
    c->state.textMatrix = t;
}

CGAffineTransform CGContextGetTextMatrix(CGContextRef c)
{
    return c ? c->state.textMatrix : CGAffineTransformIdentity;
}

void CGContextSetTextPosition(CGContextRef c, CGFloat x, CGFloat y)
{
    if (!c || !finitePoint(x, y))
        return;
    // The text position is the translation part of the text matrix, so setting a matrix also moves
    // the position.
    c->state.textMatrix.tx = x;
    c->state.textMatrix.ty = y;
}

CGPoint CGContextGetTextPosition(CGContextRef c)
{
    return c ? CGPointMake(c->state.textMatrix.tx, c->state.textMatrix.ty) : CGPointMake(0, 0);
}

void CGContextSetTextDrawingMode(CGContextRef c, CGTextDrawingMode mode)
{
    if (c)
        c->state.textMode = mode;
}

void CGContextShowText(CGContextRef c, const char* bytes, size_t length)
{
    // The negated comparison rejects zero, negative and NaN sizes alike.
    if (!c || !bytes || length == 0 || !(c->state.fontSize > 0))
        return;
    CGGState& state = c->state;
    const std::string text = CGMacRomanToUtf8(bytes, length);
    const CGAffineTransform& tm = state.textMatrix;
    cairo_matrix_t textToUser;
    cairo_matrix_init(&textToUser, tm.a, tm.b, tm.c, tm.d, tm.tx, tm.ty);
    cairo_matrix_t inverse = textToUser;
    // A singular text matrix draws nothing and leaves the position where it was.
    if (cairo_matrix_invert(&inverse) != CAIRO_STATUS_SUCCESS)
        return;

    cairo_t* cr = c->cr;
    cairo_save(cr);
    cairo_select_font_face(cr, state.fontName.c_str(), CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, state.fontSize);
    cairo_text_extents_t extents;
    // Measured even when nothing is painted, so the other modes and a degenerate transform still
    // advance the pen.
    cairo_text_extents(cr, text.c_str(), &extents);
    if (state.textMode == kCGTextFill && !state.degenerate) {
        cairo_transform(cr, &textToUser);
        // cairo lays glyphs out with y down; text space has y up.
        cairo_scale(cr, 1, -1);
        cairo_new_path(cr);
        cairo_move_to(cr, 0, 0);
        cairo_set_source_rgba(cr, state.red, state.green, state.blue, state.alpha);
        cairo_show_text(cr, text.c_str());
    }
    cairo_restore(cr);
    // The advance follows the text matrix's x axis: e.g. a = 2, b = 0 and an advance of 10 move tx
    // by 20.
    state.textMatrix.tx += tm.a * extents.x_advance;
    state.textMatrix.ty += tm.b * extents.x_advance;
}

void CGContextShowTextAtPoint(CGContextRef c, CGFloat x, CGFloat y, const char* bytes, size_t length)
{
    if (!c || !finitePoint(x, y))
        return;
    // Goes through the setter, so the point is stored even if ShowText then draws nothing.
    CGContextSetTextPosition(c, x, y);
    CGContextShowText(c, bytes, length);
}

}
