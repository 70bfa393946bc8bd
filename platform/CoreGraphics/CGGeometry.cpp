/*
 * Builds points, sizes, rectangles and affine transforms as plain values with C linkage, and
 * concatenates transforms.
 */
#include "platform/CoreGraphics/CGGeometry.h"

extern "C" {

const CGAffineTransform CGAffineTransformIdentity = {1, 0, 0, 1, 0, 0};

CGPoint CGPointMake(CGFloat x, CGFloat y) { return CGPoint{x, y}; }

CGSize CGSizeMake(CGFloat width, CGFloat height) { return CGSize{width, height}; }

CGRect CGRectMake(CGFloat x, CGFloat y, CGFloat width, CGFloat height)
{
    return CGRect{CGPoint{x, y}, CGSize{width, height}};
}

CGAffineTransform CGAffineTransformMake(CGFloat a, CGFloat b, CGFloat c, CGFloat d, CGFloat tx, CGFloat ty)
{
    return CGAffineTransform{a, b, c, d, tx, ty};
}

// Row-vector product t1·t2: e.g. t1 a scale by 2 (a = d = 2) and t2 a move by tx = 5 give a = 2
// and tx = 0·1 + 0·0 + 5 = 5, so x maps to 2x + 5, scaled first and then moved.
CGAffineTransform CGAffineTransformConcat(CGAffineTransform t1, CGAffineTransform t2)
{
    return CGAffineTransform{t1.a * t2.a + t1.b * t2.c,
                             t1.a * t2.b + t1.b * t2.d,
                             t1.c * t2.a + t1.d * t2.c,
                             t1.c * t2.b + t1.d * t2.d,
                             t1.tx * t2.a + t1.ty * t2.c + t2.tx,
                             t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}

}
