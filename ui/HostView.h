#pragma once
// The root of a view tree: a container with exactly one child (the editor), which it hands to a
// platform peer. It turns the tree's requests (mouse capture, timer ticks, redraws) into platform
// calls, which its platform subclass supplies. Main thread, except invalidateRegion in subclasses
// that accept it from any thread.

#include "ui/SuperView.h"

namespace Brevane {

class HostView : public SuperView {
public:
    explicit HostView(const Rect& frame);

    // Throws std::runtime_error "A HostView is only allowed to have a single child!!" for a second child.
    void addChild(View* child) override;
    void removeChild(View* child) override;
    void captureChild(View* child) override;
    void releaseChild(View* child) override;

    View* child() const { return m_child; }

protected:
    // Make the platform peer of child, or drop the current one when child is null. A subclass builds the
    // peer before setViewParent(child, this), so requests from the child's attachedToParent find it, and
    // drops a peer that is left when it is destroyed.
    virtual void setPlatformChild(View* child) = 0;
    // From now on deliver drags, and clicks and releases outside the child, to the child.
    virtual void platformCaptureMouse(View* child) = 0;
    virtual void platformReleaseMouse(View* child) = 0;

    static Rect viewFrame(View* view) { return view->frame(); }
    static void setViewParent(View* view, SuperView* parent) { view->setParent(parent); }
    static void setViewModifiers(View* view, unsigned modifiers) { view->setModifiers(modifiers); }

private:
    View* m_child;
};

}
