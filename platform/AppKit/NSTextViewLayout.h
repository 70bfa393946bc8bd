#pragma once
// Lays rich text out in lines for the text views: words wrap at blanks within a width, line breaks
// start new lines, and a word wider than the width gets a line of its own (clipped when drawn).
// Private to the AppKit stand-in.

#include <string>
#include <vector>

#include "AppKit/NSAttributedString.h"
#include "CoreGraphics/CoreGraphics.h"

namespace AppKitText {

extern const char* const kFontName;

struct Fragment {
    std::string macRoman; // the bytes CoreGraphics draws
    double x;
    double fontSize;
    bool bold;
    bool underline;
};

struct Line {
    std::vector<Fragment> fragments;
    double height; // the largest font size on the line × 1.25
};

// Measures with context (its state is restored).
std::vector<Line> layOut(CGContextRef context, const NSAttributedString& text, double width);

// Draws lines from top (y-up space) down, in black, left-aligned at x; stops below bottom.
void drawLines(CGContextRef context, const std::vector<Line>& lines, double x, double top, double bottom);

double textWidth(CGContextRef context, const std::string& macRoman, double fontSize);

}
