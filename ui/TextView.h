#pragma once
// One line of text centred in its frame, in a chosen font, size and colour; the container's background
// shows around the glyphs. Main thread only.

#include <string>

#include "ui/View.h"

namespace Brevane {

class TextView : public View {
public:
    TextView(const Rect& frame, const char* text);

    void draw(GContext& gc, const Region& dirty) override;
    bool isOpaque() override { return false; }

    // Each setter invalidates the frame only when something changes.
    void setText(const char* text);
    void setFont(const char* name, float size);
    void setColor(unsigned char red, unsigned char green, unsigned char blue);

    const std::string& text() const { return m_text; }

private:
    std::string m_text;
    std::string m_font_name;
    float m_font_size;
    unsigned char m_red;
    unsigned char m_green;
    unsigned char m_blue;
};

}
