// The release notes in the update windows' text views (AppKit's NSTextView, Carbon's MLTE view): the first
// draw of new notes (reading the RTF, laying it out, drawing) and a redraw of the same notes, for notes of
// 100 KB and of 1 MB (the reader's limit).

#include <benchmark/benchmark.h>

#include <string>

#include "AppKit/NSAttributedString.h"
#include "AppKit/NSTextView.h"
#include "AppKit/NSWindow.h"
#include "Foundation/NSObject.h"
#include "platform/Carbon/Carbon.h"
#include "platform/Carbon/CarbonTesting.h"

namespace {

// Paragraphs of release notes, a heading in bold now and then, up to size bytes of RTF.
std::string notes(size_t size)
{
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Helvetica;}}\\fs22 ";
    const std::string paragraph = "Smoother meters, steadier gain changes and a quicker editor on older machines; the "
                                  "update check waits for the network and retries later.\\par ";
    for (int version = 0; rtf.size() + paragraph.size() + 40 < size; ++version) {
        rtf += "{\\b Lumivo 1." + std::to_string(version) + "}\\par ";
        for (int i = 0; i < 6 && rtf.size() + paragraph.size() + 2 < size; ++i)
            rtf += paragraph;
    }
    return rtf + "}";
}

struct Window {
    Window()
    {
        window = new NSWindow(NSMakeRect(0, 0, 500, 360), NSTitledWindowMask, NSBackingStoreBuffered, false);
        view = new NSTextView(NSMakeRect(20, 64, 460, 216));
        window->contentView()->addSubview(view);
        view->release();
    }
    ~Window() { window->release(); }

    void show(const std::string& rtf)
    {
        NSData data(rtf.data(), rtf.size());
        NSAttributedString* text = NSAttributedString::initWithRTF_documentAttributes(&data, nullptr);
        view->textStorage()->setAttributedString(text);
        text->release();
        window->displayIfNeeded();
    }

    NSWindow* window;
    NSTextView* view;
};

void firstDraw(benchmark::State& state)
{
    const std::string rtf = notes(static_cast<size_t>(state.range(0)));
    Window w;
    for (auto _ : state)
        w.show(rtf);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * rtf.size()));
}

void redraw(benchmark::State& state)
{
    Window w;
    w.show(notes(static_cast<size_t>(state.range(0))));
    for (auto _ : state) {
        w.view->setNeedsDisplay(true);
        w.window->displayIfNeeded();
    }
}

// The Carbon window of the same size, its text view where the nib puts it.
struct CarbonWindow {
    CarbonWindow()
    {
        const ::Rect content{0, 0, 380, 500};
        CreateNewWindow(kDocumentWindowClass, kWindowCompositingAttribute, &content, &window);
        HITextViewCreate(&view);
        const HIRect frame = CGRectMake(20, 132, 460, 196);
        HIViewSetFrame(view, &frame);
        HIViewSetVisible(view, true);
        HIViewAddSubview(HIViewGetRoot(window), view);
        HIObjectRelease(view);
    }
    ~CarbonWindow() { DisposeWindow(window); }

    void show(const std::string& rtf)
    {
        TXNSetData(HITextViewGetTXNObject(view), kTXNRichTextFormatData, rtf.data(), rtf.size(), 0, ~TXNOffset(0));
        CarbonTestDrawWindow(window);
    }

    WindowRef window = nullptr;
    HIViewRef view = nullptr;
};

void carbonFirstDraw(benchmark::State& state)
{
    const std::string rtf = notes(static_cast<size_t>(state.range(0)));
    CarbonWindow w;
    for (auto _ : state)
        w.show(rtf);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * rtf.size()));
}

void carbonRedraw(benchmark::State& state)
{
    CarbonWindow w;
    w.show(notes(static_cast<size_t>(state.range(0))));
    for (auto _ : state)
        CarbonTestDrawWindow(w.window);
}

BENCHMARK(firstDraw)->Arg(100 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(redraw)->Arg(100 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(carbonFirstDraw)->Arg(100 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(carbonRedraw)->Arg(100 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

}
