/*
 * Tests SuperView as a container: child bookkeeping, opacity from a background or children's
 * covered areas, merging children's timer requests into one host request, mouse routing and
 * capture, invalidation, control lookup, drawing order and clips, and lifetime when containers or
 * children are destroyed or moved. Probe stands in for a child, logging each event and exposing
 * its opacity, covered area and tick count, and Tree attaches a root container to a TestHost so
 * requests reach the host's recorders.
 */
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "tests/ui/RecordingContext.h"
#include "tests/ui/TestHost.h"
#include "ui/Image.h"
#include "ui/SuperView.h"
#include "ui/ToggleButton.h"

using namespace Brevane;
using TestSupport::RecordingContext;
using TestSupport::sameArea;
using TestSupport::TestHost;

namespace {

// A view that logs its events and can ask for ticks or cover part of its frame.
class Probe : public View {
public:
    // opaque is what isOpaque reports; covered is what opaqueRegion reports.
    explicit Probe(const Rect& frame, bool opaque = true) : View(frame), m_opaque(opaque) {}
    std::vector<std::string> events;
    int ticks = 0;
    int detached = 0;
    Region covered;
    std::function<void()> onTick;

    void mouseDown(const Point&) override { events.push_back("down"); }
    void mouseUp(const Point&) override { events.push_back("up"); }
    void mouseDragged(const Point&) override { events.push_back("drag"); }
    void mouseDoubleClick(const Point&) override { events.push_back("double"); }
    void scrollWheel(const Point&, float) override { events.push_back("wheel"); }
    void timerTick() override
    {
        ++ticks;
        if (onTick)
            onTick();
    }
    // Counts calls so tests can tell a move to another container, which calls it, from a plain
    // removal, which does not.
    void detachedFromParent() override { ++detached; }
    bool isOpaque() override { return m_opaque; }
    const Region& opaqueRegion() override { return covered; }
    void draw(GContext& gc, const Region&) override { gc.fillRect(frame()); }

private:
    bool m_opaque;
};

// A container attached to a host, as trees are in an editor.
struct Tree : ::testing::Test {
    TestHost host;
    SuperView root{makeRect(0, 0, 100, 100)};
    void SetUp() override { host.addChild(&root); }
};

TEST_F(Tree, AddTwiceKeepsOneEntryAndRemovingAStrangerDoesNothing)
{
    Probe a(makeRect(0, 0, 10, 10)), stranger(makeRect(0, 0, 10, 10));
    root.addChild(&a);
    root.addChild(&a);
    root.removeChild(&stranger);
    EXPECT_EQ(a.parent(), &root);
    a.setTimer(true, 0.5);
    root.removeChild(&a);
    EXPECT_EQ(a.parent(), nullptr);
    EXPECT_EQ(a.detached, 0); // removal clears the link without telling
    // After removal the child no longer takes points in its old frame.
    EXPECT_EQ(root.childAt(Point(5, 5), true), nullptr);
}

TEST(SuperViewOpacity, BackgroundWithoutAlphaIsOpaqueWhateverTheChildren)
{
    Image background("Background");
    SuperView withBackground(&background);
    EXPECT_TRUE(sameRect(withBackground.frame(), makeRect(0, 0, 305, 383)));
    EXPECT_TRUE(withBackground.isOpaque());

    SuperView bare(makeRect(0, 0, 20, 10));
    Probe leftHalf(makeRect(0, 0, 10, 10)), rightHalf(makeRect(10, 0, 20, 10), false);
    bare.addChild(&leftHalf);
    EXPECT_FALSE(bare.isOpaque());
    bare.addChild(&rightHalf);
    // leftHalf counts with its whole frame since it claims opacity; rightHalf claims none and
    // covers nothing yet, leaving half the container bare.
    EXPECT_FALSE(bare.isOpaque()); // the right child covers nothing
    rightHalf.covered = Region(makeRect(10, 0, 20, 10));
    // The opaque region is recomputed here after the child's covered area changed.
    bare.updateOpaqueRegion();
    EXPECT_TRUE(bare.isOpaque());
    EXPECT_TRUE(sameArea(bare.opaqueRegion(), Region(bare.frame())));
}

TEST_F(Tree, TimerRequestsCombineToTheSmallestInterval)
{
    Probe fast(makeRect(0, 0, 10, 10)), slow(makeRect(10, 0, 20, 10));
    root.addChild(&fast);
    root.addChild(&slow);
    fast.setTimer(true, 0.04);
    slow.setTimer(true, 0.1);
    // Both requests produce a single host request at the smaller interval, 0.04.
    ASSERT_EQ(host.timers.size(), 1u);
    EXPECT_TRUE(host.timers[0].on);
    EXPECT_DOUBLE_EQ(host.timers[0].interval, 0.04);
    fast.setTimer(false, 0);
    EXPECT_EQ(host.timers.size(), 1u); // keeps 0.04 while the slow child asks
    root.timerTick();
    // Ticks reach only children that still ask for them.
    EXPECT_EQ(fast.ticks, 0);
    EXPECT_EQ(slow.ticks, 1);
    slow.setTimer(false, 0);
    // When no child asks any more, the host is told to stop.
    ASSERT_EQ(host.timers.size(), 2u);
    EXPECT_FALSE(host.timers[1].on);
    root.timerTick();
    EXPECT_EQ(slow.ticks, 1);
    slow.setTimer(true, 0.1); // starts again from +infinity
    ASSERT_EQ(host.timers.size(), 3u);
    EXPECT_DOUBLE_EQ(host.timers[2].interval, 0.1);
}

TEST_F(Tree, LosingATickingChildRecomputesTheRequest)
{
    auto ticking = std::make_unique<Probe>(makeRect(0, 0, 10, 10));
    root.addChild(ticking.get());
    ticking->setTimer(true, 0.04);
    ticking.reset(); // destroyed while asking for ticks
    ASSERT_EQ(host.timers.size(), 2u);
    // Destroying the only ticking child leaves no request, so an off request follows.
    EXPECT_FALSE(host.timers[1].on);
}

TEST_F(Tree, ChildrenRemovedDuringTicksDoNotSkipOthers)
{
    Probe a(makeRect(0, 0, 10, 10)), b(makeRect(10, 0, 20, 10)), c(makeRect(20, 0, 30, 10));
    for (Probe* p : {&a, &b, &c}) {
        root.addChild(p);
        p->setTimer(true, 0.1);
    }
    a.onTick = [&] { root.removeChild(&a); };
    root.timerTick();
    EXPECT_EQ(a.ticks, 1);
    EXPECT_EQ(b.ticks, 1);
    // a leaves the list during its own tick, yet b and c, after it, still tick once each.
    EXPECT_EQ(c.ticks, 1);
}

TEST_F(Tree, CaptureRoutesEverythingToTheCapturingChild)
{
    Probe a(makeRect(0, 0, 10, 10)), b(makeRect(20, 20, 30, 30));
    root.addChild(&a);
    root.addChild(&b);
    a.captureMouse();
    EXPECT_TRUE(host.tracking);
    const Point far(500, -300);
    // While a child captures, the container claims every point, even far outside its frame.
    EXPECT_TRUE(root.hitTest(far));
    root.mouseDragged(far);
    root.mouseUp(Point(25, 25));
    // Both the far drag and the release over b go to a.
    EXPECT_EQ(a.events, (std::vector<std::string>{"drag", "up"}));
    EXPECT_TRUE(b.events.empty());
    a.releaseMouse();
    EXPECT_FALSE(host.tracking);
    EXPECT_FALSE(root.hitTest(far));
}

TEST_F(Tree, ClickOnTheRightOrBottomEdgeBelongsToTheView)
{
    Probe a(makeRect(0, 0, 10, 10)), b(makeRect(10, 0, 20, 10));
    root.addChild(&a);
    root.addChild(&b);
    root.mouseDown(Point(10, 10)); // shared edge: the first child in order
    root.mouseDoubleClick(Point(20, 10));
    root.scrollWheel(Point(15, 5), 1);
    EXPECT_EQ(a.events, (std::vector<std::string>{"down"}));
    // (20, 10) is b's bottom-right corner, which still belongs to b.
    EXPECT_EQ(b.events, (std::vector<std::string>{"double", "wheel"}));
}

TEST_F(Tree, RemovingTheCapturingChildReleasesTheMouse)
{
    Probe a(makeRect(0, 0, 10, 10));
    root.addChild(&a);
    a.captureMouse();
    root.removeChild(&a);
    EXPECT_FALSE(host.tracking);
    EXPECT_EQ(root.childAt(Point(50, 50), true), nullptr);
}

TEST_F(Tree, AViewMovedToAnotherContainerLeavesTheFirst)
{
    Probe child(makeRect(0, 0, 10, 10));
    root.addChild(&child);
    child.setTimer(true, 0.1);
    child.captureMouse();
    {
        SuperView other(makeRect(0, 0, 100, 100));
        other.addChild(&child);
        EXPECT_EQ(child.parent(), &other);
        // Moving the child calls detachedFromParent once, unlike removeChild.
        EXPECT_EQ(child.detached, 1);
        // The first container neither routes to it, nor covers with it, nor ticks for it.
        EXPECT_EQ(root.childAt(Point(5, 5), true), nullptr);
        EXPECT_FALSE(host.tracking);
        EXPECT_TRUE(root.opaqueRegion().empty());
        // The first container's timer request is withdrawn with its only ticking child.
        ASSERT_EQ(host.timers.size(), 2u);
        EXPECT_FALSE(host.timers[1].on);
        // A link cleared directly takes it out of the list as well.
        child.setParent(nullptr);
        EXPECT_EQ(other.childAt(Point(5, 5), false), nullptr);
        root.addChild(&child);
    } // neither container's destruction waits for a view it no longer holds
    EXPECT_EQ(child.parent(), &root);
    // other was destroyed after child left it, so child's link to root stays.
    EXPECT_EQ(root.childAt(Point(5, 5), false), &child);
}

TEST_F(Tree, InvalidationTravelsUpUnclipped)
{
    Probe a(makeRect(0, 0, 10, 10));
    root.addChild(&a);
    a.invalidate(makeRect(-50, -50, 500, 500));
    // The dirty area reaches the host at its full size, past both the child's and the root's
    // frame.
    EXPECT_TRUE(sameArea(host.dirty, Region(makeRect(-50, -50, 500, 500))));
    Probe detached(makeRect(0, 0, 10, 10));
    detached.invalidate();
    detached.setTimer(true, 1);
    detached.captureMouse();
    // The detached probe has no host to reach, so only the first invalidation counts and no
    // capture starts.
    EXPECT_EQ(host.invalidations, 1);
    EXPECT_FALSE(host.tracking);
}

TEST_F(Tree, ControlAtLooksIntoTheFirstContainerHit)
{
    SuperView section(makeRect(0, 0, 50, 50));
    ToggleButton toggle("ToggleInOn", "ToggleInOff", Point(0, 0));
    Probe plain(makeRect(60, 0, 80, 20));
    ToggleButton behindSection("ToggleABOn", "ToggleABOff", Point(0, 30));
    root.addChild(&section);
    root.addChild(&plain);
    root.addChild(&behindSection);
    Probe label(makeRect(0, 25, 50, 50));
    section.addChild(&toggle);
    section.addChild(&label);
    // (5, 5) falls in section, which answers with its toggle.
    EXPECT_EQ(root.controlAt(Point(5, 5)), &toggle);
    EXPECT_EQ(root.controlAt(Point(70, 10)), nullptr);
    // The section takes the point but holds no control there: its answer stands.
    EXPECT_EQ(root.controlAt(Point(5, 40)), nullptr);
    // (5, 51) is past section's bottom edge at 50 but inside behindSection, which spans 30 to 51
    // at a height of 21.
    EXPECT_EQ(root.controlAt(Point(5, 51)), &behindSection);
}

TEST(SuperViewDrawing, BackgroundOnlyWhereChildrenDoNotCoverAndChildrenClippedToDirty)
{
    Image background("Background");
    SuperView root(&background);
    Probe opaque(makeRect(0, 0, 50, 50)), partial(makeRect(100, 0, 150, 50), false), outside(makeRect(200, 200, 250, 250));
    partial.covered = Region(makeRect(100, 0, 120, 50));
    root.addChild(&opaque);
    root.addChild(&partial);
    root.addChild(&outside);
    RecordingContext gc;
    const Region dirty(makeRect(0, 0, 150, 40));
    root.draw(gc, dirty);

    // The six operations are the background clip and image, then a clip and a fill for each of the
    // two children in the dirty area.
    ASSERT_EQ(gc.ops.size(), 6u);
    EXPECT_EQ(gc.ops[0].kind, "clip");
    EXPECT_EQ(gc.ops[1].kind, "drawImage");
    EXPECT_EQ(gc.ops[1].proxy, background.proxy());
    Region expectedBackground(makeRect(0, 0, 150, 40));
    expectedBackground -= makeRect(0, 0, 50, 50);
    expectedBackground -= makeRect(100, 0, 120, 50);
    // The background is clipped to the dirty area minus the opaque child's frame and the partial
    // child's covered part.
    EXPECT_TRUE(sameArea(*gc.ops[1].clip, expectedBackground));
    // Each child draws inside its own part of the dirty area; the third lies outside and is not called.
    EXPECT_EQ(gc.ops[3].kind, "fillRect");
    EXPECT_TRUE(sameArea(*gc.ops[3].clip, Region(makeRect(0, 0, 50, 40))));
    // partial is clipped to its whole frame within the dirty area, not just its covered part.
    EXPECT_TRUE(sameArea(*gc.ops[5].clip, Region(makeRect(100, 0, 150, 40))));
    // Every save made while drawing was restored.
    EXPECT_EQ(gc.depth(), 0);
}

TEST(SuperViewDrawing, EmptyContainerDrawsNothing)
{
    SuperView root(makeRect(0, 0, 10, 10));
    RecordingContext gc;
    root.draw(gc, Region(makeRect(0, 0, 10, 10)));
    // A container with no children and no background records not even a clip.
    EXPECT_TRUE(gc.ops.empty());
}

TEST(SuperViewLifetime, DestroyingAContainerLeavesItsChildrenDetached)
{
    Probe a(makeRect(0, 0, 10, 10)), b(makeRect(10, 0, 20, 10));
    {
        SuperView root(makeRect(0, 0, 100, 100));
        root.addChild(&a);
        root.addChild(&b);
    }
    EXPECT_EQ(a.parent(), nullptr);
    EXPECT_EQ(b.parent(), nullptr);
}

TEST(SuperViewLifetime, ContainersAddChildrenWhenAttached)
{
    struct Section : SuperView {
        Probe inner{makeRect(0, 0, 10, 10)};
        Section() : SuperView(makeRect(0, 0, 10, 10)) {}
        void attachedToParent() override
        {
            addChild(&inner);
            inner.setTimer(true, 0.25);
        }
    };
    TestHost host;
    Section section;
    host.addChild(&section);
    ASSERT_EQ(host.timers.size(), 1u);
    // Children added on attachment pass their timer request up to the host at once.
    EXPECT_DOUBLE_EQ(host.timers[0].interval, 0.25);
    EXPECT_EQ(section.inner.parent(), &section);
    Probe second(makeRect(0, 0, 1, 1));
    // The host holds one child: adding a second throws and leaves the first in place.
    EXPECT_THROW(host.addChild(&second), std::runtime_error);
    EXPECT_EQ(host.child(), &section);
}

TEST(SuperViewLifetime, NamedBackgroundIsOwnedAndAMissingNameThrows)
{
    const size_t before = imageCacheSize();
    {
        SuperView root("Background");
        EXPECT_TRUE(sameRect(root.frame(), makeRect(0, 0, 305, 383)));
        EXPECT_TRUE(root.isOpaque());
    }
    // The owned background image is released with the container, returning the cache to its
    // earlier size.
    EXPECT_EQ(imageCacheSize(), before);
    EXPECT_THROW(SuperView("NoSuchImage"), std::runtime_error);
    // A missing name throws without leaving an entry in the cache.
    EXPECT_EQ(imageCacheSize(), before);
}

}
