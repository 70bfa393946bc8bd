// The release notes' text view lays its text out once per text and width and draws only what it shows,
// however long the notes.

#include <string>

#include <gtest/gtest.h>

#include "AppKit/NSAttributedString.h"
#include "AppKit/NSTextView.h"
#include "AppKit/NSWindow.h"

namespace {

// Notes of about size bytes: a bold heading, then paragraphs of 11-point words.
std::string notes(size_t size)
{
    std::string rtf = "{\\rtf1\\ansi\\fs22 {\\b Lumivo 1.3.9}\\par ";
    const std::string paragraph = "Smoother meters and steadier gain changes on older machines.\\par ";
    while (rtf.size() + paragraph.size() + 1 < size)
        rtf += paragraph;
    return rtf + "}";
}

class TextView : public ::testing::Test {
protected:
    TextView()
    {
        m_window = new NSWindow(NSMakeRect(0, 0, 500, 360), NSTitledWindowMask, NSBackingStoreBuffered, false);
        m_view = new NSTextView(NSMakeRect(20, 64, 460, 216));
        m_window->contentView()->addSubview(m_view);
        m_view->release();
    }
    ~TextView() override { m_window->release(); }

    void show(const std::string& rtf)
    {
        NSData data(rtf.data(), rtf.size());
        NSAttributedString* text = NSAttributedString::initWithRTF_documentAttributes(&data, nullptr);
        ASSERT_TRUE(text);
        m_view->textStorage()->setAttributedString(text);
        text->release();
        m_window->displayIfNeeded();
    }

    void redraw()
    {
        m_view->setNeedsDisplay(true);
        m_window->displayIfNeeded();
    }

    NSWindow* m_window;
    NSTextView* m_view;
};

TEST_F(TextView, LongNotesCostWhatTheirVisibleLinesCost)
{
    show(notes(NSAttributedString::kMaxRTFLength));
    const auto first = m_view->layoutWork();
    // 216 points hold at most 15 lines of 11-point type (13.75 high each); the layout goes one line further,
    // and a line of these words holds fewer than 25 words and blanks.
    EXPECT_EQ(first.layouts, 1u);
    EXPECT_GE(first.linesDrawn, 14u);
    EXPECT_LE(first.linesDrawn, 15u);
    EXPECT_LE(first.piecesMeasured, 16u * 25u) << "of some 150000 words and blanks in the notes";

    for (int i = 0; i < 3; ++i)
        redraw();
    const auto again = m_view->layoutWork();
    EXPECT_EQ(again.layouts, 1u);
    EXPECT_EQ(again.piecesMeasured, first.piecesMeasured) << "a redraw measures nothing";
    EXPECT_EQ(again.linesDrawn, first.linesDrawn);
}

TEST_F(TextView, ANewTextOrWidthIsLaidOutAgain)
{
    show("{\\rtf1 one\\par two\\par three}");
    EXPECT_EQ(m_view->layoutWork().layouts, 1u);
    EXPECT_EQ(m_view->layoutWork().linesDrawn, 3u) << "short notes are drawn whole";

    show("{\\rtf1 four\\par five}");
    EXPECT_EQ(m_view->layoutWork().layouts, 2u);
    EXPECT_EQ(m_view->layoutWork().linesDrawn, 2u);

    m_view->setFrameSize(NSMakeSize(40, 216));
    redraw();
    EXPECT_EQ(m_view->layoutWork().layouts, 3u);
    EXPECT_EQ(m_view->layoutWork().linesDrawn, 2u);

    m_view->setString("a few plain words that wrap in a narrow view");
    m_window->displayIfNeeded();
    EXPECT_EQ(m_view->layoutWork().layouts, 4u);
    EXPECT_GE(m_view->layoutWork().linesDrawn, 4u);
}

}
