#pragma once
// Stand-ins for NSTextView and NSTextStorage: a white page showing rich text, wrapped at word boundaries
// within the view's width from the top down, each run in its size and weight, clipped to the bounds.
// Read-only; it does not scroll. The layout is kept until the text or the width changes.

#include "AppKit/NSAttributedString.h"
#include "AppKit/NSView.h"
#include "platform/Common/TextLayout.h"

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

    // What laying out and drawing the text has cost, for tests that bound it.
    const PlatformCommon::TextLayout::Work& layoutWork() const { return m_layout.work(); }

protected:
    ~NSTextView() override;

private:
    friend class NSTextStorage;
    void textChanged();

    NSTextStorage* m_storage;
    double m_fontSize = 12;
    PlatformCommon::TextLayout m_layout;
};
