/*
 * Splits an attributed string into pieces, lays them out greedily into lines, and draws the lines.
 * Each piece lies within one run. layOut measures a piece by drawing it invisibly and reading the
 * advance. It moves a word to a new line when the word would pass the width, and it records each
 * fragment with its x offset. drawLines then draws the lines from the top down.
 */
#include "AppKit/NSTextViewLayout.h"

#include <algorithm>

#include "AppKit/NSAttributedStringEncodings.h"

namespace AppKitText {

const char* const kFontName = "Tahoma";

namespace {

constexpr double kLineSpacing = 1.25;

// run points into the attributed string's runs, so a piece is only good while that string is alive
// and unchanged.
struct Piece {
    std::string text; // UTF-8
    const NSAttributedString::Run* run;
};

// Words, blanks and line breaks in text order, each within one run.
std::vector<Piece> split(const NSAttributedString& text)
{
    std::vector<Piece> pieces;
    const std::string& s = text.string();
    for (const NSAttributedString::Run& run : text.runs()) {
        size_t i = run.location;
        // Clamped to the string's size, so no bytes are read past the end of the string.
        const size_t end = std::min(s.size(), run.location + run.length);
        while (i < end) {
            size_t j = i + 1;
            const char c = s[i];
            // Three kinds of piece: a lone newline, a stretch of blanks and tabs, or a word
            // running up to a blank or newline. Example: "ab  c\n" in one run gives "ab", "  ",
            // "c", "\n".
            if (c == '\n') {
                // a line break on its own
            } else if (c == ' ' || c == '\t') {
                while (j < end && (s[j] == ' ' || s[j] == '\t'))
                    ++j;
            } else {
                while (j < end && s[j] != ' ' && s[j] != '\t' && s[j] != '\n')
                    ++j;
            }
            pieces.push_back({s.substr(i, j - i), &run});
            i = j;
        }
    }
    return pieces;
}

}

double textWidth(CGContextRef context, const std::string& macRoman, double fontSize)
{
    // The save and restore bring back the caller's font and drawing mode.
    CGContextSaveGState(context);
    CGContextSelectFont(context, kFontName, fontSize, kCGEncodingMacRoman);
    CGContextSetTextDrawingMode(context, kCGTextInvisible);
    CGContextSetTextPosition(context, 0, 0);
    CGContextShowText(context, macRoman.data(), macRoman.size());
    // After drawing from x = 0, the pen's x is the advance width of the text.
    const double width = CGContextGetTextPosition(context).x;
    CGContextRestoreGState(context);
    return width;
}

std::vector<Line> layOut(CGContextRef context, const NSAttributedString& text, double width)
{
    // Starts with one empty line of zero height; each piece can raise the height of the line it
    // lands on.
    std::vector<Line> lines(1, Line{{}, 0});
    double x = 0;
    for (const Piece& piece : split(text)) {
        const NSAttributedString::Run& run = *piece.run;
        Line* line = &lines.back();
        // A 12-point run makes the line at least 15 points high, and the newline piece counts too.
        line->height = std::max(line->height, run.fontSize * kLineSpacing);
        if (piece.text == "\n") {
            // The new line starts at this run's height, so an empty line between two breaks still
            // takes up space.
            lines.push_back(Line{{}, run.fontSize * kLineSpacing});
            x = 0;
            continue;
        }
        std::string bytes = utf8ToMacRoman(piece.text);
        // Pieces are never empty, so reading the first byte is in range.
        const bool blank = piece.text[0] == ' ' || piece.text[0] == '\t';
        if (blank) {
            // Tabs advance like four blanks; blanks at the start of a wrapped line are dropped.
            std::string spaces;
            for (char c : bytes)
                spaces += c == '\t' ? "    " : " ";
            bytes = spaces;
            if (x == 0 && !line->fragments.empty())
                continue;
        }
        const double advance = textWidth(context, bytes, run.fontSize);
        // Blanks never wrap, so they stay at the end of the line they follow. A word wraps only
        // when x > 0, so one wider than the width keeps an empty line to itself. Example: width
        // 100, x 80, advance 30 starts a new line at x 0.
        if (!blank && x > 0 && x + advance > width) {
            lines.push_back(Line{{}, run.fontSize * kLineSpacing});
            line = &lines.back();
            x = 0;
        }
        // The fragment records x before the advance.
        line->fragments.push_back({bytes, x, run.fontSize, run.bold, run.underline});
        x += advance;
    }
    return lines;
}

void drawLines(CGContextRef context, const std::vector<Line>& lines, double x, double top, double bottom)
{
    CGContextSaveGState(context);
    CGContextSetRGBFillColor(context, 0, 0, 0, 1);
    CGContextSetTextDrawingMode(context, kCGTextFill);
    // An identity text matrix draws glyphs unscaled, whatever matrix the caller had set.
    CGContextSetTextMatrix(context, CGAffineTransformIdentity);
    double y = top;
    for (const Line& line : lines) {
        // y drops by the line's height before drawing, so the line occupies y to y + height; the
        // first line whose bottom falls below bottom ends the drawing.
        y -= line.height;
        if (y < bottom)
            break;
        // The baseline is a quarter of the line's height above its bottom: with top 100 and height
        // 15, y is 85 and the baseline is 88.75.
        const double baseline = y + line.height * 0.25;
        for (const Fragment& fragment : line.fragments) {
            CGContextSelectFont(context, kFontName, fragment.fontSize, kCGEncodingMacRoman);
            const std::string& bytes = fragment.macRoman;
            CGContextShowTextAtPoint(context, x + fragment.x, baseline, bytes.data(), bytes.size());
            // The stand-in's face has no bold cut: a second pass half a point over thickens the strokes.
            if (fragment.bold)
                CGContextShowTextAtPoint(context, x + fragment.x + 0.5, baseline, bytes.data(), bytes.size());
            if (fragment.underline) {
                // The width is measured again to size the underline, a 1-point bar 2 points below
                // the baseline; textWidth restores the state it changes.
                const double width = textWidth(context, fragment.macRoman, fragment.fontSize);
                CGContextFillRect(context, CGRectMake(x + fragment.x, baseline - 2, width, 1));
            }
        }
    }
    CGContextRestoreGState(context);
}

}
