/*
 * Draws the platform's standard views: drawStandardView picks a routine from the view's class and
 * runs it between a saved and restored graphics state, so the routine's flips, clips and colours
 * never reach the caller's context. It answers false when the class has no standard drawing, or
 * when the view lacks the image or text object the routine needs.
 */
#include "platform/Carbon/CarbonInternal.h"

#include "platform/Common/TextEncodings.h"

namespace {

constexpr double kStaticTextSize = 13;
constexpr double kButtonTitleSize = 13;
constexpr double kTextViewInset = 4;

using CarbonInternal::isClass;

void drawImage(CGContextRef c, HIViewRef view, double width, double height)
{
    // The view's space is y-down; an image is drawn upright into it.
    CGContextTranslateCTM(c, 0, height);
    // CGContextDrawImage draws into y-up space, so without this flip the image would show upside
    // down in the y-down view.
    CGContextScaleCTM(c, 1, -1);
    CGContextDrawImage(c, CGRectMake(0, 0, width, height), view->image);
}

// The drawings below are made in a y-up space with the origin at the view's bottom-left.
void flipUp(CGContextRef c, double height)
{
    CGContextTranslateCTM(c, 0, height);
    CGContextScaleCTM(c, 1, -1);
}

void drawStaticText(CGContextRef c, HIViewRef view, double width, double height)
{
    flipUp(c, height);
    CGContextClipToRect(c, CGRectMake(0, 0, width, height));
    PlatformCommon::TextLayout text(PlatformCommon::plainText(view->text, kStaticTextSize));
    text.draw(c, 2, height, -kStaticTextSize, width - 4);
}

void drawTextView(CGContextRef c, HIViewRef view, double width, double height)
{
    flipUp(c, height);
    // A grey frame shows one point wide around the white page filled next; e.g. a 100 by 40 view
    // gets a page at (1, 1, 98, 38).
    CGContextSetRGBFillColor(c, 0.72, 0.72, 0.74, 1);
    CGContextFillRect(c, CGRectMake(0, 0, width, height));
    const CGRect page = CGRectMake(1, 1, width - 2, height - 2);
    CGContextSetRGBFillColor(c, 1, 1, 1, 1);
    CGContextFillRect(c, page);
    CGContextClipToRect(c, page);
    view->txn->layout.draw(c, kTextViewInset, height - kTextViewInset, 0, width - 2 * kTextViewInset);
}

void drawPushButton(CGContextRef c, HIViewRef view, double width, double height)
{
    flipUp(c, height);
    // A one-point border with its corners cut, and a light face.
    CGContextSetRGBFillColor(c, 0.55, 0.55, 0.58, 1);
    // Neither rectangle covers the 1 by 1 corner pixels, which cuts the border's corners.
    CGContextFillRect(c, CGRectMake(1, 0, width - 2, height));
    CGContextFillRect(c, CGRectMake(0, 1, width, height - 2));
    CGContextSetRGBFillColor(c, 0.98, 0.98, 0.98, 1);
    CGContextFillRect(c, CGRectMake(1, 1, width - 2, height - 2));

    // The font below is selected with the Mac Roman encoding, so the title's bytes must be in it.
    const std::string title = PlatformCommon::utf8ToMacRoman(view->text);
    const double titleWidth = PlatformCommon::textWidth(c, title, kButtonTitleSize);
    CGContextClipToRect(c, CGRectMake(0, 0, width, height));
    CGContextSetRGBFillColor(c, 0, 0, 0, 1);
    CGContextSetTextDrawingMode(c, kCGTextFill);
    CGContextSetTextMatrix(c, CGAffineTransformIdentity);
    CGContextSelectFont(c, PlatformCommon::kFontName, kButtonTitleSize, kCGEncodingMacRoman);
    // Centred: e.g. a 60-point-wide title in an 80 by 20 button starts at x = 10, with its
    // baseline at (20 - 9.1) / 2 = 5.45.
    CGContextShowTextAtPoint(c, (width - titleWidth) / 2, (height - kButtonTitleSize * 0.7) / 2, title.data(),
                             title.size());
}

}

namespace CarbonInternal {

bool drawStandardView(HIViewRef view, CGContextRef context)
{
    const double width = view->frame.size.width;
    const double height = view->frame.size.height;
    void (*draw)(CGContextRef, HIViewRef, double, double) = nullptr;
    // An image view without an image and a text view without a text object fall through to false,
    // like views of other classes.
    if (isClass(view, "com.apple.HIImageView"))
        draw = view->image ? drawImage : nullptr;
    else if (isClass(view, "com.apple.HIStaticTextView"))
        draw = drawStaticText;
    else if (isClass(view, "com.apple.HITextView"))
        draw = view->txn ? drawTextView : nullptr;
    else if (isClass(view, "com.apple.HIPushButton"))
        draw = drawPushButton;
    if (!draw)
        return false;
    CGContextSaveGState(context);
    draw(context, view, width, height);
    CGContextRestoreGState(context);
    return true;
}

}
