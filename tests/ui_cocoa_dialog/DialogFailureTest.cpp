// An update window that cannot be made: without its nib the dialog shows nothing and leaves nothing
// behind; outside any bundle the offer fails with the dialog's own error.

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "AppKit/NSApplication.h"
#include "update/UpdateDialog.h"

namespace {

void offer()
{
    const char notes[] = "{\\rtf1 notes}";
    showUpdateDialog(164, "1.3.9", "title", "message", notes, static_cast<int>(sizeof notes - 1),
                     "https://example.invalid/");
}

#if LUMIVO_EXPECT_BUNDLE
TEST(UpdateWindowWithoutNib, ShowsNothingAndLeavesNothing)
{
    offer();
    EXPECT_TRUE(NSApp->windows().empty());
    EXPECT_EQ(NSApp->keyWindow(), nullptr);
}
#else
TEST(UpdateWindowOutsideABundle, FailsWithUnableToFindBundle)
{
    try {
        offer();
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Unable to find bundle");
    }
    EXPECT_TRUE(NSApp->windows().empty());
}
#endif

}
