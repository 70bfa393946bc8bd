#pragma once
// Lays rich text out in lines for the stand-ins' text views and draws it: words wrap at blanks within a
// width, line breaks start new lines, and a word wider than the width gets a line of its own (clipped when
// drawn). A layout is kept per text and width and made only as far down as a draw has needed, so a redraw
// measures nothing and long text costs what its visible lines cost.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "CoreGraphics/CoreGraphics.h"
#include "platform/Common/RichText.h"

namespace PlatformCommon {

extern const char* const kFontName;

double textWidth(CGContextRef context, const std::string& macRoman, double fontSize);

class TextLayout {
public:
    // What the layout has cost so far, for tests that bound the work of a draw.
    struct Work {
        size_t layouts = 0;      // layouts begun (a new text or a new width)
        size_t piecesMeasured = 0; // words and blanks measured, over all layouts
        size_t linesDrawn = 0;   // lines with text drawn by the last draw
    };

    TextLayout() = default;
    explicit TextLayout(RichText text) : m_text(std::move(text)) {}

    const RichText& text() const { return m_text; }
    void setText(RichText text);

    // Draws from top (y-up space) down, in black, left-aligned at x and wrapped within width; lines that
    // would reach below bottom are not drawn. Measures with context (its state is restored).
    void draw(CGContextRef context, double x, double top, double bottom, double width);

    const Work& work() const { return m_work; }

private:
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

    void restart(double width);
    // Lays out until the finished lines are height high or the text ends.
    void extend(CGContextRef context, double height);
    bool nextPiece(size_t& start, size_t& end, const TextRun*& run);
    void drawLine(CGContextRef context, const Line& line, double x, double baseline);

    RichText m_text;
    double m_width = -1;
    std::vector<Line> m_lines;
    double m_finishedHeight = 0; // of every line but the last, which may still grow
    size_t m_run = 0;            // where the layout goes on: a run and a byte in the text
    size_t m_at = 0;
    double m_x = 0;
    bool m_complete = false;
    Work m_work;
};

}
