/*
 * Records each drawing call as a DrawOp in ops, stamped with the clip and the save depth at that
 * moment, so tests can check positions and clips without rendering. saveState and restoreState
 * keep a stack of clips, and clipToRegion intersects with the current clip; the recorded clip op
 * carries the clip after the intersection. Text widths come from charWidth times the character
 * count, and sameArea compares regions by the area they cover rather than by their rectangles.
 */
#pragma once
// A drawing context that records every operation with the clip in force, for exact positions and
// clips without pixels. Text is measured as a fixed width per character.

#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ui/GContext.h"
#include "ui/Image.h"
#include "ui/Region.h"

namespace TestSupport {

struct DrawOp {
    std::string kind; // fillRect, drawImage, setFillColor, selectFont, textWidth, drawText, clip
    Brevane::Rect rect{0, 0, 0, 0};
    Brevane::Point at{0, 0};
    const Brevane::ImageProxy* proxy = nullptr;
    std::string text;
    float size = 0;
    unsigned colour = 0;
    // The clip when the operation ran; nullopt while nothing clips.
    std::optional<Brevane::Region> clip;
    // Number of saveState calls not yet restored when the operation ran.
    int depth = 0;
};

class RecordingContext : public Brevane::GContext {
public:
    float charWidth = 5;
    std::vector<DrawOp> ops;

    void fillRect(const Brevane::Rect& rect) override
    {
        DrawOp op = make("fillRect");
        op.rect = rect;
        ops.push_back(op);
    }
    void drawImage(const Brevane::Image& image, const Brevane::Point& topLeft) override
    {
        DrawOp op = make("drawImage");
        op.at = topLeft;
        op.proxy = image.proxy();
        op.rect = Brevane::offsetRect(image.bounds(), topLeft.x(), topLeft.y());
        ops.push_back(op);
    }
    void setFillColor(unsigned char r, unsigned char g, unsigned char b) override
    {
        DrawOp op = make("setFillColor");
        // Packs the channels as 0xRRGGBB; for example r 255, g 128, b 0 gives 0xFF8000.
        op.colour = static_cast<unsigned>(r) << 16 | static_cast<unsigned>(g) << 8 | b;
        ops.push_back(op);
    }
    void selectFont(const char* name, float size) override
    {
        DrawOp op = make("selectFont");
        op.text = name;
        op.size = size;
        ops.push_back(op);
    }
    float textWidth(const char* text) override
    {
        DrawOp op = make("textWidth");
        op.text = text;
        ops.push_back(op);
        // With the default charWidth of 5, "abc" measures 15; the call is still recorded so tests
        // can see what was measured.
        return charWidth * static_cast<float>(std::strlen(text));
    }
    void drawText(const char* text, const Brevane::Point& topLeft) override
    {
        DrawOp op = make("drawText");
        op.text = text;
        op.at = topLeft;
        ops.push_back(op);
    }
    void saveState() override { m_stack.push_back(m_clip); }
    void restoreState() override
    {
        // An unmatched restore throws, so a view that restores more often than it saves fails its
        // test.
        if (m_stack.empty())
            throw std::logic_error("restoreState without saveState");
        m_clip = m_stack.back();
        m_stack.pop_back();
    }
    void clipToRegion(const Brevane::Region& region) override
    {
        // Clips only narrow: a second clip intersects with the first, and only restoreState widens
        // it again.
        if (m_clip)
            *m_clip &= region;
        else
            m_clip = region;
        ops.push_back(make("clip"));
    }

    int depth() const { return static_cast<int>(m_stack.size()); }
    // Returns copies of the operations of one kind, in recorded order.
    std::vector<DrawOp> only(const std::string& kind) const
    {
        std::vector<DrawOp> out;
        for (const DrawOp& op : ops)
            if (op.kind == kind)
                out.push_back(op);
        return out;
    }

private:
    DrawOp make(const char* kind) const
    {
        DrawOp op;
        op.kind = kind;
        op.clip = m_clip;
        op.depth = depth();
        return op;
    }

    std::optional<Brevane::Region> m_clip;
    std::vector<std::optional<Brevane::Region>> m_stack;
};

// Two regions cover the same area.
inline bool sameArea(const Brevane::Region& a, const Brevane::Region& b)
{
    // Both differences must be empty, since two regions may split the same area into different
    // rectangles.
    return (a - b).empty() && (b - a).empty();
}

}
