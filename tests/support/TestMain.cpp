// Test main shared by every test executable: before anything runs, HOME points at a fresh temporary
// folder, so no test can touch the real home folder. The folder is removed when the process ends.

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/TempDir.h"

namespace TestSupport {

namespace {
std::string& homeSlot()
{
    static std::string home;
    return home;
}
}

const std::string& testHome() { return homeSlot(); }

}

int main(int argc, char** argv)
{
    std::string& home = TestSupport::homeSlot();
    home = TestSupport::makeTempDir("lumivo-home");
    setenv("HOME", home.c_str(), 1);
    testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    TestSupport::removeTree(home);
    return result;
}
