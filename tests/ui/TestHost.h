#pragma once
// A host view without a platform: it adopts one child and records what the tree asks of the window
// (redraw areas, mouse capture, timer requests). Tests deliver events to the child themselves.

#include <vector>

#include "ui/HostView.h"

namespace TestSupport {

class TestHost : public Brevane::HostView {
public:
    struct TimerRequest {
        bool on;
        double interval;
    };

    explicit TestHost(const Brevane::Rect& frame = Brevane::Rect(0, 0, 305, 383)) : HostView(frame) {}
    ~TestHost() override
    {
        if (child())
            removeChild(child());
    }

    void invalidateRegion(const Brevane::Region& area) override
    {
        dirty |= area;
        ++invalidations;
    }
    void setChildTimer(bool on, Brevane::View*, double interval) override { timers.push_back({on, interval}); }

    Brevane::Region dirty;
    int invalidations = 0;
    bool tracking = false;
    std::vector<TimerRequest> timers;

    void clearDirty()
    {
        dirty = Brevane::Region();
        invalidations = 0;
    }

protected:
    void setPlatformChild(Brevane::View* newChild) override
    {
        if (child() && child() != newChild)
            setViewParent(child(), nullptr);
        if (newChild)
            setViewParent(newChild, this);
    }
    void platformCaptureMouse(Brevane::View*) override { tracking = true; }
    void platformReleaseMouse(Brevane::View*) override { tracking = false; }
};

}
