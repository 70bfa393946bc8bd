/*
 * Implements drawing contexts as a cairo_t plus a mirrored graphics state (transform, fill colour,
 * degenerate flag). Every save or restore moves both stacks together. Transforms are checked
 * before reaching cairo: a singular one only marks the state degenerate, and drawing calls then do
 * nothing until a restore. Fills and image draws build a fresh cairo path and read the colour from
 * the mirrored state at draw time. Clipping goes straight to cairo and only narrows.
 */
#include <cmath>

#include "platform/CoreGraphics/CGInternal.h"

namespace {

bool finiteRect(const CGRect& r)
{
    return CGFinite(r.origin.x) && CGFinite(r.origin.y) && CGFinite(r.size.width) && CGFinite(r.size.height);
}

// Moves the origin so the size is never negative. For example, (10, 10, -4, 5) becomes (6, 10, 4,
// 5).
CGRect standardized(CGRect r)
{
    if (r.size.width < 0) {
        r.origin.x += r.size.width;
        r.size.width = -r.size.width;
    }
    if (r.size.height < 0) {
        r.origin.y += r.size.height;
        r.size.height = -r.size.height;
    }
    return r;
}

bool drawable(CGContextRef c) { return c && !c->state.degenerate; }

}

CGContextRef CGContextCreateOnSurface(cairo_surface_t* surface, double height)
{
    cairo_t* cr = cairo_create(surface);
    // On failure both the cairo context and the surface are destroyed, so the caller gives up the
    // surface even when null comes back.
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        return nullptr;
    }
    CGRegisterFonts();
    cairo_font_options_t* options = cairo_font_options_create();
    // Grayscale antialiasing with no hinting.
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
    // The platform's default user space: origin at the bottom-left, y up.
    cairo_translate(cr, 0, height);
    // With a height of 100, the user-space point (0, 0) maps to device (0, 100), the bottom-left
    // pixel row.
    cairo_scale(cr, 1, -1);
    CGContext* c = new CGContext;
    c->surface = surface;
    c->cr = cr;
    return c;
}

extern "C" {

CGContextRef CGContextRetain(CGContextRef c)
{
    if (c)
        ++c->refCount;
    return c;
}

void CGContextRelease(CGContextRef c)
{
    if (!c || --c->refCount > 0)
        return;
    // The cairo context goes first, since it still refers to the surface.
    cairo_destroy(c->cr);
    cairo_surface_destroy(c->surface);
    delete c;
}

void CGContextSaveGState(CGContextRef c)
{
    if (!c)
        return;
    c->stack.push_back(c->state);
    cairo_save(c->cr);
}

void CGContextRestoreGState(CGContextRef c)
{
    // An empty stack changes nothing, and cairo is not restored either, which keeps the two stacks
    // the same depth.
    if (!c || c->stack.empty())
        return;
    c->state = c->stack.back();
    c->stack.pop_back();
    cairo_restore(c->cr);
}

void CGContextConcatCTM(CGContextRef c, CGAffineTransform t)
{
    if (!c || !CGFinite(t.a) || !CGFinite(t.b) || !CGFinite(t.c) || !CGFinite(t.d) || !CGFinite(t.tx)
        || !CGFinite(t.ty))
        return;
    CGGState& state = c->state;
    // t is applied before the existing transform, as in CoreGraphics.
    state.ctm = CGAffineTransformConcat(t, state.ctm);
    // Once degenerate, only the mirrored matrix follows later changes; cairo keeps its last valid
    // matrix until a restore.
    if (state.degenerate)
        return;
    const double det = state.ctm.a * state.ctm.d - state.ctm.b * state.ctm.c;
    if (det == 0 || !CGFinite(det)) {
        // cairo's error state is permanent, so a singular transform stays ours alone.
        state.degenerate = true;
        return;
    }
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
    // Only t goes to cairo, because cairo already holds the earlier transform.
    cairo_transform(c->cr, &m);
}

void CGContextTranslateCTM(CGContextRef c, CGFloat tx, CGFloat ty)
{
    CGContextConcatCTM(c, CGAffineTransformMake(1, 0, 0, 1, tx, ty));
}

void CGContextScaleCTM(CGContextRef c, CGFloat sx, CGFloat sy)
{
    CGContextConcatCTM(c, CGAffineTransformMake(sx, 0, 0, sy, 0, 0));
}

CGAffineTransform CGContextGetCTM(CGContextRef c) { return c ? c->state.ctm : CGAffineTransformIdentity; }

void CGContextSetRGBFillColor(CGContextRef c, CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha)
{
    if (!c || !CGFinite(red) || !CGFinite(green) || !CGFinite(blue) || !CGFinite(alpha))
        return;
    // Each component is clamped to 0–1; for example, 1.5 becomes 1.0 and -0.2 becomes 0. A
    // non-finite component drops the whole call.
    auto unit = [](double v) { return v < 0 ? 0.0 : v > 1 ? 1.0 : v; };
    c->state.red = unit(red);
    c->state.green = unit(green);
    c->state.blue = unit(blue);
    c->state.alpha = unit(alpha);
}

void CGContextFillRect(CGContextRef c, CGRect rect)
{
    if (!drawable(c) || !finiteRect(rect))
        return;
    rect = standardized(rect);
    cairo_t* cr = c->cr;
    // Clears any leftover path so that only this rectangle is filled.
    cairo_new_path(cr);
    cairo_rectangle(cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    cairo_set_source_rgba(cr, c->state.red, c->state.green, c->state.blue, c->state.alpha);
    cairo_fill(cr);
}

void CGContextClipToRects(CGContextRef c, const CGRect* rects, size_t count)
{
    // Clipping is not skipped in a degenerate state, so the clip restored later stays the same as
    // it would be otherwise.
    if (!c)
        return;
    cairo_t* cr = c->cr;
    cairo_new_path(cr);
    // Rectangles with non-finite coordinates add nothing; the clip only ever narrows.
    for (size_t i = 0; i < count; ++i) {
        if (!finiteRect(rects[i]))
            continue;
        const CGRect r = standardized(rects[i]);
        cairo_rectangle(cr, r.origin.x, r.origin.y, r.size.width, r.size.height);
    }
    // Winding fills overlapping rectangles as their union; even-odd would cut out the overlaps.
    // With count 0 the path is empty and the clip covers nothing.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_clip(cr);
}

void CGContextClipToRect(CGContextRef c, CGRect rect) { CGContextClipToRects(c, &rect, 1); }

void CGContextDrawImage(CGContextRef c, CGRect rect, CGImageRef image)
{
    if (!drawable(c) || !image || !finiteRect(rect))
        return;
    rect = standardized(rect);
    // A zero scale would make cairo's matrix singular, which puts cairo in an error state it never
    // leaves.
    if (rect.size.width == 0 || rect.size.height == 0)
        return;
    cairo_surface_t* surface = CGImageSurface(image);
    if (!surface)
        return;
    cairo_t* cr = c->cr;
    // The save and restore keep the image transform and source from reaching the shared state.
    cairo_save(cr);
    // Row 0 of the image goes to the rectangle's max-y edge, the top in a y-up space.
    cairo_translate(cr, rect.origin.x, rect.origin.y + rect.size.height);
    // Example: a rect of (10, 20, 40, 30) with a 4×3 image translates to (10, 50) and scales by
    // (10, -10), so row 0 lies at y = 50 and the last row ends at y = 20.
    cairo_scale(cr, rect.size.width / static_cast<double>(image->width),
                -rect.size.height / static_cast<double>(image->height));
    cairo_set_source_surface(cr, surface, 0, 0);
    // Follows the image's interpolate flag: bilinear when it is set, nearest-pixel otherwise.
    cairo_pattern_set_filter(cairo_get_source(cr), image->interpolate ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
    cairo_new_path(cr);
    // The rectangle is in image pixels, so the fill covers the image exactly.
    cairo_rectangle(cr, 0, 0, static_cast<double>(image->width), static_cast<double>(image->height));
    cairo_fill(cr);
    cairo_restore(cr);
}

}
