// Draws the editor's artwork and writes the image pack: a count byte, then per image a length-prefixed
// name, big-endian width and height, an alpha flag, three reserved bytes and blue, green, red, alpha
// pixels with the bottom row first. With --update-window it draws instead the four PNG images of the
// Carbon component's update window in the editor's look. Deterministic: fixed fonts, fixed font options,
// no time or randomness.
// Usage: imagepack_gen <pack file> [<folder for a PNG of each image>]
//        imagepack_gen --update-window <folder>

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

// Exact byte count the finished pack must have. main reserves it up front and refuses to write a
// pack of any other size, so changing an image's size or name, or the entry count, means updating
// it. The pack is one count byte plus, per entry, 1 + name length + 8 header bytes + 4 per pixel.
// For example, LEDClip adds 1 + 7 + 8 + 10 × 3 × 4 = 136 bytes.
constexpr size_t kPackSize = 553969;

struct Colour {
    double r, g, b;
};

// Splits 0xRRGGBB into Cairo's 0 to 1 channels and ignores the top byte. For example, kAccent
// 0xF08A24 gives red 240/255 ≈ 0.941, green 138/255 ≈ 0.541 and blue 36/255 ≈ 0.141.
Colour hex(uint32_t rgb)
{
    return Colour{(rgb >> 16 & 0xFF) / 255.0, (rgb >> 8 & 0xFF) / 255.0, (rgb & 0xFF) / 255.0};
}

void setColour(cairo_t* cr, uint32_t rgb)
{
    const Colour c = hex(rgb);
    cairo_set_source_rgb(cr, c.r, c.g, c.b);
}

void fillRect(cairo_t* cr, double x, double y, double w, double h, uint32_t rgb)
{
    cairo_rectangle(cr, x, y, w, h);
    setColour(cr, rgb);
    cairo_fill(cr);
}

// Only builds a path, a rectangle with quarter-circle corners of radius r, and leaves filling and
// stroking to the caller. cairo_new_sub_path keeps the first arc from being joined to any current
// point by a stray line.
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r)
{
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// Sets the source but adds no path, so callers fill a path they build before or after. The
// gradient runs from y0 to y1 in user space, whatever shape is filled. The pattern can be
// destroyed at once because cairo_set_source keeps its own reference.
void verticalGradient(cairo_t* cr, double y0, double y1, uint32_t top, uint32_t bottom)
{
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
    const Colour a = hex(top), b = hex(bottom);
    cairo_pattern_add_color_stop_rgb(p, 0, a.r, a.g, a.b);
    cairo_pattern_add_color_stop_rgb(p, 1, b.r, b.g, b.b);
    cairo_set_source(cr, p);
    cairo_pattern_destroy(p);
}

enum class Align { Left, Centre, Right };

// Draws one line with its baseline at `baseline`, using the advance width to make x the left edge,
// the centre or the right edge. The left edge is rounded to a whole pixel. For example, "Brevane"
// right-aligned at 291 with an advance of 50 starts at x 241.
void text(cairo_t* cr, const char* s, double x, double baseline, double size, bool bold, uint32_t rgb,
          Align align = Align::Centre)
{
    cairo_select_font_face(cr, "Tahoma", CAIRO_FONT_SLANT_NORMAL, bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, s, &e);
    double left = x;
    if (align == Align::Centre)
        left = x - e.x_advance / 2;
    else if (align == Align::Right)
        left = x - e.x_advance;
    cairo_move_to(cr, std::round(left), baseline);
    setColour(cr, rgb);
    cairo_show_text(cr, s);
}

// Palette.
constexpr uint32_t kPanel = 0x1E2228;
constexpr uint32_t kFrame = 0x2A2F37;
constexpr uint32_t kFrameEdge = 0x434A56;
constexpr uint32_t kHousing = 0x0B0C0E;
constexpr uint32_t kLabel = 0xC9CED6;
constexpr uint32_t kAccent = 0xF08A24;

// The editor's layout: where its children sit (top-left corners, 32-pixel-wide columns).
constexpr double kReadoutTop = 114, kReadoutHeight = 14;
constexpr double kSliderTop = 138, kSliderHeight = 217;

// Draws the 305 by 383 backdrop: header band, three framed areas, read-out insets, labels and
// scale marks. Sliders, meters and toggles are separate entries with their own images.
void drawBackground(cairo_t* cr)
{
    fillRect(cr, 0, 0, 305, 383, kPanel);

    // Header band with the product's and the maker's names.
    verticalGradient(cr, 0, 48, 0x16191E, 0x0E1013);
    // verticalGradient set only the source; this rectangle is what the gradient fills.
    cairo_rectangle(cr, 0, 0, 305, 48);
    cairo_fill(cr);
    fillRect(cr, 0, 48, 305, 2, kAccent);
    text(cr, "Lumivo", 14, 33, 24, true, 0xF4F5F7, Align::Left);
    text(cr, "harmonics", 108, 33, 11, false, 0x8E97A3, Align::Left);
    text(cr, "Brevane", 291, 31, 11, true, 0x9AA3AD, Align::Right);

    // Three framed areas: Input, Process, Output.
    struct Area { double left, right; const char* heading; };
    const Area areas[] = {{8, 99, "Input"}, {107, 198, "Process"}, {206, 298, "Output"}};
    for (const Area& a : areas) {
        // Corners sit on half pixels so the 1-pixel stroke covers whole pixels. For example, Input
        // becomes a path from 8.5 to 98.5, its border covering columns 8 and 98.
        roundedRect(cr, a.left + 0.5, 57.5, a.right - a.left - 1, 319, 4);
        setColour(cr, kFrame);
        // Keeps the path so the stroke that follows outlines the same shape.
        cairo_fill_preserve(cr);
        setColour(cr, kFrameEdge);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        text(cr, a.heading, (a.left + a.right) / 2, 75, 10, true, 0xE3E6EA);
        // Rule 12 pixels in from each side of the area, at row 79, four rows under the headings'
        // baseline.
        fillRect(cr, a.left + 12, 79, a.right - a.left - 24, 1, 0x3A404A);
    }

    // Insets behind the white read-outs.
    const double readouts[] = {17, 59, 116, 157, 215, 257};
    for (double x : readouts) {
        // Draws a 33 by 15 rectangle from half-pixel corners. Its 1-pixel border (the line width
        // is still the 1 set in the areas loop; Cairo's default is 2) falls just outside a 32 by
        // 14 read-out whose top-left is x, kReadoutTop.
        cairo_rectangle(cr, x - 0.5, kReadoutTop - 0.5, 33, kReadoutHeight + 1);
        setColour(cr, 0x121418);
        cairo_fill_preserve(cr);
        setColour(cr, 0x3A404A);
        cairo_stroke(cr);
    }

    // Labels under the sliders and meters.
    const double labelBaseline = 370;
    text(cr, "Gain In", 33, labelBaseline, 10, true, kLabel);
    text(cr, "2nd", 132, labelBaseline, 10, true, kLabel);
    text(cr, "3rd", 173, labelBaseline, 10, true, kLabel);
    text(cr, "Gain Out", 231, labelBaseline, 10, true, kLabel);
    // Same columns as the read-outs at 59 and 257. The scale-mark loop below uses them too: eleven
    // 3-pixel marks at x − 6, from row 143 (kSliderTop + 5) to 143 + round(10 × 21.1) = 354,
    // spanning the 211 rows of a meter's segments.
    const double meters[] = {59, 257};
    for (double x : meters) {
        text(cr, "L", x + 6, labelBaseline, 9, false, 0x8E97A3);
        text(cr, "R", x + 24, labelBaseline, 9, false, 0x8E97A3);
    }

    // Scale marks between slider and meter (full scale at the top of the meter's segments).
    for (double x : meters)
        for (int i = 0; i <= 10; ++i)
            fillRect(cr, x - 6, kSliderTop + 5 + std::round(i * 21.1), 3, 1, 0x59616D);
}

// Draws the 32 by 217 track. Tick rows come from floor(35.5 + 14.6k): k = 0 gives 35, k = 5 gives
// 108, k = 10 gives 181. With the knob's value line on its row 30, these put the 61-high knob's
// top between rows 5 and 151.
void drawSliderTrack(cairo_t* cr)
{
    fillRect(cr, 0, 0, 32, 217, kFrame);
    // Tick marks at the knob-centre positions of tenths of the range.
    for (int k = 0; k <= 10; ++k) {
        const double y = std::floor(35.5 + k * 14.6);
        // The ends and the middle are major ticks: lighter and 8 long instead of 6. On the left
        // they start at x 2 instead of 4, so both lengths end at column 10, next to the groove.
        const bool major = k == 0 || k == 5 || k == 10;
        const uint32_t c = major ? 0x8A929E : 0x59616D;
        fillRect(cr, major ? 2 : 4, y, major ? 8 : 6, 1, c);
        fillRect(cr, major ? 22 : 22, y, major ? 8 : 6, 1, c);
    }
    // The groove.
    fillRect(cr, 13, 6, 6, 205, 0x4A525E);
    // The inner groove sits one pixel inside the outer one, leaving a 1-pixel lighter rim around
    // the dark slot.
    fillRect(cr, 14, 7, 4, 203, 0x0A0B0D);
}

// Draws the 30 by 61 knob. The grip rows sit four above and four below the value line, each a dark
// row over a light one. The value line's accent lies on row 30, the middle row of the 61.
void drawSliderKnob(cairo_t* cr)
{
    fillRect(cr, 0, 0, 30, 61, kFrame);
    roundedRect(cr, 0.5, 0.5, 29, 60, 3);
    verticalGradient(cr, 0, 61, 0xE2E5E9, 0x8A9199);
    cairo_fill_preserve(cr);
    setColour(cr, 0x14161A);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    const double grips[] = {10, 14, 18, 22, 39, 43, 47, 51};
    for (double y : grips) {
        fillRect(cr, 5, y, 20, 1, 0x5C636C);
        fillRect(cr, 5, y + 1, 20, 1, 0xF2F4F6);
    }
    // The value line through the knob's centre (rows 29 to 31).
    fillRect(cr, 1, 29, 28, 3, 0x14161A);
    fillRect(cr, 2, 30, 26, 1, kAccent);
}

// The meter's 211 segment rows: even rows (from the top) are segments, odd rows the gaps between them;
// the top 42 rows are the hot zone.
constexpr int kSegmentRows = 211;
// Segment rows are the even rows 0 to 210, 106 segments in all. Because 211 is odd the last row is
// a segment, and the hot zone of rows 0 to 41 holds 21 of them.
constexpr int kHotRows = 42;

// Draws one 10-pixel row per r at (x, y + r): bright colours for LEDForeground, dim ones for
// LEDBackground. Gap rows stay the housing colour in both.
void drawMeterSegments(cairo_t* cr, double x, double y, bool lit)
{
    for (int r = 0; r < kSegmentRows; ++r) {
        uint32_t c = kHousing;
        if (r % 2 == 0) {
            const bool hot = r < kHotRows;
            c = lit ? (hot ? 0xFF7A1A : 0xF4DA2C) : (hot ? 0x3C2410 : 0x34321A);
        }
        fillRect(cr, x, y + r, 10, 1, c);
    }
}

// Draws the 12 by 217 housing: a dark 10 by 3 lamp at (1, 1), the size of LEDClip, and the unlit
// segments from row 5 to row 215, leaving row 216 and the side columns as border.
void drawLEDBackground(cairo_t* cr)
{
    fillRect(cr, 0, 0, 12, 217, kHousing);
    fillRect(cr, 1, 1, 10, 3, 0x3E1212);
    drawMeterSegments(cr, 1, 5, false);
}

void drawLEDForeground(cairo_t* cr) { drawMeterSegments(cr, 0, 0, true); }

// Draws a bright 10 by 3 lamp with a lighter highlight on its top row, inset one pixel at each
// end.
void drawLEDClip(cairo_t* cr)
{
    fillRect(cr, 0, 0, 10, 3, 0xFF2414);
    fillRect(cr, 1, 0, 8, 1, 0xFF8A78);
}

// Draws a 32 by 21 button. Only the gradient, the border colour, the lamp strip and the label
// colour depend on `on`; the label is centred at x 16.
void drawToggle(cairo_t* cr, const char* label, bool on)
{
    fillRect(cr, 0, 0, 32, 21, kFrame);
    roundedRect(cr, 0.5, 0.5, 31, 20, 3);
    if (on)
        verticalGradient(cr, 0, 21, 0xFF7440, 0xD23C12);
    else
        verticalGradient(cr, 0, 21, 0xE6E9ED, 0xB4BAC2);
    cairo_fill_preserve(cr);
    setColour(cr, on ? 0x6E1A06 : 0x4E555F);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    // A lamp strip along the bottom: lit when on.
    fillRect(cr, 6, 16, 20, 2, on ? 0xFFE45A : 0x7D848E);
    text(cr, label, 16, 12.5, 9, true, on ? 0xFFFFFF : 0x24282E);
}

// The update window's images. The header band runs across the window's top (60 high, its accent line at
// the bottom); the header lies on it 8 below the window's top, so it continues the band's gradient.
constexpr double kBandHeight = 60;
constexpr double kHeaderTop = 8;

// Fills kBandHeight rows with the header gradient and accent line, shifted up by `top`. An image
// placed `top` below the window's top therefore continues the gradient of one placed at 0. For
// example, with top 8 the accent would fall at row 50, below a 44-high header image, so it never
// shows there.
void band(cairo_t* cr, double width, double top)
{
    verticalGradient(cr, -top, kBandHeight - 2 - top, 0x16191E, 0x0E1013);
    cairo_rectangle(cr, 0, 0, width, kBandHeight);
    cairo_fill(cr);
    fillRect(cr, 0, kBandHeight - 2 - top, width, 2, kAccent);
}

// A fundamental with some second and third harmonic, as the effect adds them.
void harmonicWave(cairo_t* cr, double left, double width, double middle, double amplitude, double periods)
{
    // Builds an open 97-point polyline (i = 0 to 96) from left to left + width over `periods` full
    // cycles, and does not stroke it. Positive sums move up because y grows downwards.
    for (int i = 0; i <= 96; ++i) {
        const double t = i / 96.0;
        const double phase = 2 * M_PI * periods * t;
        const double y = middle - amplitude * (std::sin(phase) + 0.35 * std::sin(2 * phase) + 0.2 * std::sin(3 * phase)) / 1.3;
        if (i == 0)
            cairo_move_to(cr, left + t * width, y);
        else
            cairo_line_to(cr, left + t * width, y);
    }
}

// Draws the 500 by 60 wide header with its band at top 0, so its accent line takes rows 58 and 59.
// Both waves run from x 412 to 492.
void drawHeaderWide(cairo_t* cr)
{
    band(cr, 500, 0);
    // Waves at the right, clear of the header and the download icon's column.
    cairo_set_line_width(cr, 1.5);
    harmonicWave(cr, 412, 80, 24, 12, 2);
    setColour(cr, 0x59616D);
    cairo_stroke(cr);
    harmonicWave(cr, 412, 80, 30, 9, 1.5);
    setColour(cr, kAccent);
    cairo_stroke(cr);
}

// Draws the 320 by 44 header with its band shifted by kHeaderTop to match its place in the window.
// The title starts at x 0 on baseline 31, which is 39 in window coordinates.
void drawHeader(cairo_t* cr)
{
    band(cr, 320, kHeaderTop);
    text(cr, "Lumivo", 0, 31, 24, true, 0xF4F5F7, Align::Left);
    text(cr, "software update", 96, 31, 12, false, 0x8E97A3, Align::Left);
}

// A rounded tile in the editor's panel colours, on transparent corners.
void tile(cairo_t* cr)
{
    // The path runs from 1.5 to 46.5, so the 1-pixel stroke covers pixel columns and rows 1 to 46.
    // On the ARGB surfaces the icon entries use, the outermost ring of pixels stays transparent.
    roundedRect(cr, 1.5, 1.5, 45, 45, 8);
    verticalGradient(cr, 0, 48, 0x2A2F37, 0x16191E);
    cairo_fill_preserve(cr);
    setColour(cr, kFrameEdge);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

// Draws the 48 by 48 icon: five meter segments on rows 34 to 42 (the top one hot), a slider groove
// and knob, and an empty box, all under one wave across x 8 to 40 around row 19.
void drawIcon(cairo_t* cr)
{
    tile(cr);
    // A meter and a slider of the editor under the wave.
    for (int r = 0; r < 5; ++r)
        fillRect(cr, 9, 34 + r * 2, 6, 1, r == 0 ? 0xFF7A1A : 0xF4DA2C);
    fillRect(cr, 21, 31, 2, 12, 0x4A525E);
    fillRect(cr, 18, 36, 8, 3, 0xE2E5E9);
    fillRect(cr, 31, 37, 8, 6, 0x3A404A);
    cairo_set_line_width(cr, 2);
    harmonicWave(cr, 8, 32, 19, 8, 1);
    setColour(cr, kAccent);
    cairo_stroke(cr);
}

void drawIconDownload(cairo_t* cr)
{
    tile(cr);
    // An arrow down into a tray.
    setColour(cr, kAccent);
    // The shaft, 8 wide from row 9 to 23, meets the triangular head at row 22; the head's point is
    // at (24, 33).
    cairo_rectangle(cr, 20, 9, 8, 14);
    cairo_fill(cr);
    cairo_move_to(cr, 13, 22);
    cairo_line_to(cr, 35, 22);
    cairo_line_to(cr, 24, 33);
    cairo_close_path(cr);
    cairo_fill(cr);
    setColour(cr, 0xE3E6EA);
    // The three tray rectangles form one path, so a single fill draws them.
    cairo_rectangle(cr, 10, 32, 3, 7);
    cairo_rectangle(cr, 35, 32, 3, 7);
    cairo_rectangle(cr, 10, 37, 28, 3);
    cairo_fill(cr);
}

// Describes one image: its name, its size in pixels and the function that draws it. alpha picks an
// ARGB surface, so the PNG keeps transparency; appendEntry writes the same bytes whatever it
// holds.
struct Entry {
    const char* name;
    int width;
    int height;
    std::function<void(cairo_t*)> draw;
    bool alpha = false;
};

std::vector<Entry> entries()
{
    // The inner lambda captures the label pointer and the state by value. String literals have
    // static storage, so each callback stays valid after entries() returns.
    auto toggle = [](const char* label, bool on) { return [=](cairo_t* cr) { drawToggle(cr, label, on); }; };
    // This order is the pack's order. main writes the count as one byte, so the list must stay
    // below 256 entries.
    return {
        {"Background", 305, 383, drawBackground},
        {"LEDBackground", 12, 217, drawLEDBackground},
        {"LEDClip", 10, 3, drawLEDClip},
        {"LEDForeground", 10, 211, drawLEDForeground},
        {"SliderBackground", 32, 217, drawSliderTrack},
        {"SliderIndicator", 30, 61, drawSliderKnob},
        {"Toggle2ndOff", 32, 21, toggle("2nd", false)},
        {"Toggle2ndOn", 32, 21, toggle("2nd", true)},
        {"Toggle3rdOff", 32, 21, toggle("3rd", false)},
        {"Toggle3rdOn", 32, 21, toggle("3rd", true)},
        {"ToggleABOff", 32, 21, toggle("A/B", false)},
        {"ToggleABOn", 32, 21, toggle("A/B", true)},
        {"ToggleInOff", 32, 21, toggle("In", false)},
        {"ToggleInOn", 32, 21, toggle("In", true)},
        {"TogglePhaseOff", 32, 21, toggle("Phase", false)},
        {"TogglePhaseOn", 32, 21, toggle("Phase", true)},
        {"ToggleSerialOff", 32, 21, toggle("Serial", false)},
        {"ToggleSerialOn", 32, 21, toggle("Serial", true)},
    };
}

std::vector<Entry> updateWindowEntries()
{
    return {
        {"headerwide", 500, 60, drawHeaderWide},
        {"header", 320, 44, drawHeader},
        {"icon", 48, 48, drawIcon, true},
        {"icondownload", 48, 48, drawIconDownload, true},
    };
}

// Gives opaque entries an RGB24 surface and alpha entries an ARGB32 one; both hold one 32-bit
// native word per pixel. The surface is flushed before its data is read, and the caller must
// destroy it.
cairo_surface_t* render(const Entry& e)
{
    cairo_surface_t* surface =
        cairo_image_surface_create(e.alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, e.width, e.height);
    cairo_t* cr = cairo_create(surface);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
    e.draw(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    return surface;
}

// Writes the name's length as one byte, so names are limited to 255 bytes. Width and height go out
// as big-endian 16-bit values, e.g. 305 as 0x01, 0x31.
void appendEntry(std::vector<unsigned char>& pack, const Entry& e, cairo_surface_t* surface)
{
    const size_t nameLength = std::strlen(e.name);
    pack.push_back(static_cast<unsigned char>(nameLength));
    pack.insert(pack.end(), e.name, e.name + nameLength);
    pack.push_back(static_cast<unsigned char>(e.width >> 8));
    pack.push_back(static_cast<unsigned char>(e.width & 0xFF));
    pack.push_back(static_cast<unsigned char>(e.height >> 8));
    pack.push_back(static_cast<unsigned char>(e.height & 0xFF));
    pack.push_back(0); // opaque
    pack.push_back(0);
    pack.push_back(0);
    pack.push_back(0);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // Walks rows from the bottom row up, as the pack expects.
    for (int y = e.height - 1; y >= 0; --y) {
        // Rows are addressed by Cairo's stride, which may exceed width × 4.
        const uint32_t* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(stride) * y);
        for (int x = 0; x < e.width; ++x) {
            const uint32_t p = row[x];
            // As a native word, a Cairo pixel has blue in the low byte, then green, then red. That
            // gives the pack's blue, green, red order, with alpha forced to 255.
            pack.push_back(static_cast<unsigned char>(p & 0xFF));
            pack.push_back(static_cast<unsigned char>(p >> 8 & 0xFF));
            pack.push_back(static_cast<unsigned char>(p >> 16 & 0xFF));
            pack.push_back(255);
        }
    }
}

// Writes each PNG to name.png.tmp and renames it over name.png, so an existing PNG is only
// replaced by a complete file. It stops at the first failure, leaving the images before it
// written, and destroys the surface before checking.
int writeUpdateWindowImages(const std::string& folder)
{
    for (const Entry& e : updateWindowEntries()) {
        cairo_surface_t* surface = render(e);
        const std::string png = folder + "/" + e.name + ".png";
        const std::string temp = png + ".tmp";
        const cairo_status_t status = cairo_surface_write_to_png(surface, temp.c_str());
        cairo_surface_destroy(surface);
        if (status != CAIRO_STATUS_SUCCESS || std::rename(temp.c_str(), png.c_str()) != 0) {
            std::fprintf(stderr, "imagepack: cannot write %s\n", png.c_str());
            return 1;
        }
    }
    return 0;
}

bool registerFont(const char* path)
{
    // Adds the file to fontconfig's current configuration for this process only. This makes the
    // "Tahoma" face that text() selects findable without installing it. Returns false on failure.
    return FcConfigAppFontAddFile(FcConfigGetCurrent(), reinterpret_cast<const FcChar8*>(path));
}

}

int main(int argc, char** argv)
{
    // The update-window mode needs the flag plus exactly one folder.
    const bool updateWindow = argc == 3 && std::strcmp(argv[1], "--update-window") == 0;
    // For example, "imagepack_gen --update-window" alone has argc 2 and exits with 2. Any other
    // first argument is taken as the pack path.
    if (argc < 2 || (std::strcmp(argv[1], "--update-window") == 0 && !updateWindow)) {
        std::fprintf(stderr, "usage: %s <pack file> [<png folder>]\n       %s --update-window <png folder>\n", argv[0],
                     argv[0]);
        return 2;
    }
    // Both fonts must be registered before anything is drawn; otherwise nothing is written.
    if (!registerFont(LUMIVO_TAHOMA_REGULAR) || !registerFont(LUMIVO_TAHOMA_BOLD)) {
        std::fprintf(stderr, "imagepack: cannot register the Tahoma fonts\n");
        return 1;
    }
    if (updateWindow)
        return writeUpdateWindowImages(argv[2]);
    const std::vector<Entry> list = entries();
    std::vector<unsigned char> pack;
    pack.reserve(kPackSize);
    // Count byte first, then the entries in list order.
    pack.push_back(static_cast<unsigned char>(list.size()));
    for (const Entry& e : list) {
        cairo_surface_t* surface = render(e);
        appendEntry(pack, e, surface);
        // With a folder argument, each image is also saved as name.png, taken from the same
        // surface the pack bytes came from.
        if (argc > 2) {
            const std::string png = std::string(argv[2]) + "/" + e.name + ".png";
            cairo_surface_write_to_png(surface, png.c_str());
        }
        cairo_surface_destroy(surface);
    }
    // Checked before any file is touched, so a size mismatch leaves an existing pack as it was.
    if (pack.size() != kPackSize) {
        std::fprintf(stderr, "imagepack: %zu bytes instead of %zu\n", pack.size(), kPackSize);
        return 1;
    }
    // The pack is written to a temporary file and then renamed, so the pack path never holds a
    // partly written file.
    const std::string temp = std::string(argv[1]) + ".tmp";
    {
        // The stream is scoped so it is closed before the rename; the error check after write
        // catches open or write failures.
        std::ofstream out(temp, std::ios::binary);
        out.write(reinterpret_cast<const char*>(pack.data()), static_cast<std::streamsize>(pack.size()));
        if (!out) {
            std::fprintf(stderr, "imagepack: cannot write %s\n", temp.c_str());
            return 1;
        }
    }
    if (std::rename(temp.c_str(), argv[1]) != 0) {
        std::fprintf(stderr, "imagepack: cannot replace %s\n", argv[1]);
        return 1;
    }
    return 0;
}
