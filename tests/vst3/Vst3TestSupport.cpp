#include "tests/vst3/Vst3TestSupport.h"

#include <cstring>
#include <string>

namespace Brevane::Vst3Test {

TestHost::Module& module()
{
    // Never unloaded: the platform stand-ins keep immortal constants, which the leak checker would report
    // once the library that holds their roots is unmapped.
    static TestHost::Module* loaded = new TestHost::Module(LUMIVO_VST3_BUNDLE);
    return *loaded;
}

ProcessorState decodeProcessorState(const std::vector<char>& bytes)
{
    ProcessorState state;
    uint32_t length = 0;
    if (bytes.size() < 12) {
        ADD_FAILURE() << "state of " << bytes.size() << " bytes";
        return state;
    }
    std::memcpy(&length, bytes.data() + 8, 4);
    EXPECT_EQ(bytes.size(), 12u + length);
    if (!readProcessorArchive(std::string(bytes.data() + 12, bytes.size() - 12), state))
        ADD_FAILURE() << "unreadable processor state";
    return state;
}

}
