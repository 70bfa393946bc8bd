#pragma once
// Stand-ins for NSTextView and NSTextStorage: a white page showing rich text, wrapped at word boundaries
// within the view's width from the top down, each run in its size and weight, clipped to the bounds.
// Read-only; it does not scroll.

#include "AppKit/NSAttributedString.h"
#include "AppKit/NSView.h"

class NSTextView;

// The text of a text view; every change redraws the view.
class NSTextStorage : public NSMutableAttributedString {
public:
    void setAttributedString(const NSAttributedString* other) override;

private:
    friend class NSTextView;
    NSTextStorage() = default;
    NSTextView* m_view = nullptr;
};

class NSTextView : public NSView {
public:
    explicit NSTextView(NSRect frame);

    // Not retained for the caller; lives as long as the view.
    NSTextStorage* textStorage() const { return m_storage; }
    const std::string& string() const { return m_storage->string(); }
    // Replaces the text with plain text in the view's font size.
    void setString(const std::string& text);
    void setFontSize(double points) { m_fontSize = points; }

    void drawRect(NSRect dirtyRect) override;

protected:
    ~NSTextView() override;

private:
    NSTextStorage* m_storage;
    double m_fontSize = 12;
};
