/*
 * Wraps RichText into lines of Mac Roman fragments and draws them with CoreGraphics, measuring
 * each word by drawing it invisibly. draw() restarts the layout only when the width changes, which
 * setText forces by resetting m_width, then extend() carries on from the saved m_run, m_at and m_x
 * until the finished lines fill the visible height. nextPiece() cuts the text into words, blank
 * stretches and single line breaks that never cross a run, and extend() places each piece,
 * wrapping words at the width. Lines are kept across draws, so a taller view only extends work
 * already done.
 */
#include "platform/Common/TextLayout.h"

#include <algorithm>

#include "platform/Common/TextEncodings.h"

namespace PlatformCommon {

const char* const kFontName = "Tahoma";

namespace {

constexpr double kLineSpacing = 1.25;

}

// The width is where the text position ends after invisible drawing from 0; the saved graphics
// state keeps the caller's font and mode untouched.
double textWidth(CGContextRef context, const std::string& macRoman, double fontSize)
{
    CGContextSaveGState(context);
    CGContextSelectFont(context, kFontName, fontSize, kCGEncodingMacRoman);
    CGContextSetTextDrawingMode(context, kCGTextInvisible);
    CGContextSetTextPosition(context, 0, 0);
    CGContextShowText(context, macRoman.data(), macRoman.size());
    const double width = CGContextGetTextPosition(context).x;
    CGContextRestoreGState(context);
    return width;
}

void TextLayout::setText(RichText text)
{
    m_text = std::move(text);
    // -1 differs from any real width, so the next draw restarts the layout for the new text.
    m_width = -1;
}

void TextLayout::restart(double width)
{
    m_width = width;
    // Starts with one empty line of height 0; each piece raises it to its run's font size times
    // 1.25.
    m_lines.assign(1, Line{{}, 0});
    m_finishedHeight = 0;
    m_run = 0;
    m_at = m_text.runs.empty() ? 0 : m_text.runs[0].location;
    m_x = 0;
    m_complete = false;
    ++m_work.layouts;
}

// The next word, blank stretch or line break, within one run.
bool TextLayout::nextPiece(size_t& start, size_t& end, const TextRun*& run)
{
    const std::string& s = m_text.text;
    while (m_run < m_text.runs.size()) {
        const TextRun& r = m_text.runs[m_run];
        // Clamped to the text so a run reaching past the end cannot index beyond it.
        const size_t runEnd = std::min(s.size(), r.location + r.length);
        if (m_at < r.location)
            m_at = r.location;
        if (m_at >= runEnd) {
            ++m_run;
            continue;
        }
        start = m_at;
        // 'ab  cd\n' in one run yields 'ab', '  ', 'cd' and '\n'; a '\n' is always a piece of its
        // own.
        size_t j = m_at + 1;
        const char c = s[m_at];
        if (c == ' ' || c == '\t') {
            while (j < runEnd && (s[j] == ' ' || s[j] == '\t'))
                ++j;
        } else if (c != '\n') {
            while (j < runEnd && s[j] != ' ' && s[j] != '\t' && s[j] != '\n')
                ++j;
        }
        end = m_at = j;
        run = &r;
        return true;
    }
    return false;
}

void TextLayout::extend(CGContextRef context, double height)
{
    size_t start = 0, end = 0;
    const TextRun* run = nullptr;
    // The still-open last line is not in m_finishedHeight, so it can keep growing on a later call.
    while (!m_complete && m_finishedHeight < height) {
        if (!nextPiece(start, end, run)) {
            m_complete = true;
            break;
        }
        Line* line = &m_lines.back();
        // A 12-point run makes the line at least 15 high; mixed sizes take the largest.
        line->height = std::max(line->height, run->fontSize * kLineSpacing);
        const std::string piece = m_text.text.substr(start, end - start);
        if (piece == "\n") {
            m_finishedHeight += line->height;
            // The new line starts at the newline's own size, so an empty line still has a height.
            m_lines.push_back(Line{{}, run->fontSize * kLineSpacing});
            m_x = 0;
            continue;
        }
        std::string bytes = utf8ToMacRoman(piece);
        const bool blank = piece[0] == ' ' || piece[0] == '\t';
        if (blank) {
            // Tabs advance like four blanks; blanks at the start of a wrapped line are dropped.
            std::string spaces;
            for (char c : bytes)
                spaces += c == '\t' ? "    " : " ";
            bytes = spaces;
            if (m_x == 0 && !line->fragments.empty())
                continue;
        }
        // Measured before the wrap test so the decision uses the piece's real width.
        const double advance = textWidth(context, bytes, run->fontSize);
        ++m_work.piecesMeasured;
        // Only words wrap, and only on a line that already holds something, so a word wider than
        // the width sits alone and blanks may run past the edge.
        if (!blank && m_x > 0 && m_x + advance > m_width) {
            m_finishedHeight += line->height;
            m_lines.push_back(Line{{}, run->fontSize * kLineSpacing});
            line = &m_lines.back();
            m_x = 0;
        }
        // x is the offset from the line's left edge; drawing adds the caller's x.
        line->fragments.push_back({bytes, m_x, run->fontSize, run->bold, run->underline});
        m_x += advance;
    }
}

void TextLayout::draw(CGContextRef context, double x, double top, double bottom, double width)
{
    // An unchanged width reuses every line already laid out.
    if (width != m_width)
        restart(width);
    // Every line that fits is finished once the finished lines fill the height.
    extend(context, top - bottom);
    m_work.linesDrawn = 0;
    CGContextSaveGState(context);
    CGContextSetRGBFillColor(context, 0, 0, 0, 1);
    CGContextSetTextDrawingMode(context, kCGTextFill);
    CGContextSetTextMatrix(context, CGAffineTransformIdentity);
    double y = top;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const Line& line = m_lines[i];
        y -= line.height;
        // The last line is unfinished unless the layout reached the end of the text.
        if (y < bottom || (i + 1 == m_lines.size() && !m_complete))
            break;
        // The baseline sits a quarter of the line height above its bottom: a 15-high line at y
        // draws at y + 3.75.
        drawLine(context, line, x, y + line.height * 0.25);
        // Empty lines from consecutive breaks take up height but are not counted.
        m_work.linesDrawn += line.fragments.empty() ? 0 : 1;
    }
    CGContextRestoreGState(context);
}

void TextLayout::drawLine(CGContextRef context, const Line& line, double x, double baseline)
{
    for (const Fragment& fragment : line.fragments) {
        // The font is chosen per fragment because sizes differ between runs.
        CGContextSelectFont(context, kFontName, fragment.fontSize, kCGEncodingMacRoman);
        const std::string& bytes = fragment.macRoman;
        CGContextShowTextAtPoint(context, x + fragment.x, baseline, bytes.data(), bytes.size());
        // The stand-in's face has no bold cut: a second pass half a point over thickens the strokes.
        if (fragment.bold)
            CGContextShowTextAtPoint(context, x + fragment.x + 0.5, baseline, bytes.data(), bytes.size());
        if (fragment.underline) {
            // The underline is a 1-point bar 2 points below the baseline, as wide as the fragment
            // measures.
            const double underlineWidth = textWidth(context, bytes, fragment.fontSize);
            CGContextFillRect(context, CGRectMake(x + fragment.x, baseline - 2, underlineWidth, 1));
        }
    }
}

}
