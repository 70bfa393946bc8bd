#pragma once
// An editor on a fake proxy, adopted by a window-less host view, and a user who clicks, drags and
// double-clicks through the tree's entry points (points in the editor's coordinates), as a host view
// delivers them. The run loop's test clock drives the meters' ballistics.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "effect/editor/OrvekView.h"
#include "tests/effect/editor/FakeProxy.h"
#include "tests/ui/TestHost.h"

namespace EditorTest {

// Writes an answer file offering that version (and whatever else the decision reads).
void offerUpdate(const std::string& version);

class EditorTestBase : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes the editor with createOrvekView and lets the host adopt it.
    void open();
    void close();

    void click(float x, float y);
    void doubleClick(float x, float y);
    // Press at from, drag to to in one step, release there.
    void drag(float x0, float y0, float x1, float y1);
    // Advances the run loop's clock, then delivers one timer tick.
    void tickAfter(double seconds);
    void clearLog() { proxy.log.clear(); }

    FakeProxy proxy;
    TestSupport::TestHost host;
    std::unique_ptr<Brevane::OrvekView> editor;
};

}
