// Installed components: bundles in ~/Library/Audio/Plug-Ins/Components read at the first search, each
// described by Contents/AudioComponents.txt; what a malformed description or a missing code object does.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include <AudioToolbox/AudioToolbox.h>
#include <AudioToolbox/AudioToolboxTesting.h>


namespace {

namespace fs = std::filesystem;

constexpr OSType kMaker = 0x44697363;  // 'Disc'

fs::path componentsFolder() { return fs::path(std::getenv("HOME")) / "Library/Audio/Plug-Ins/Components"; }

// A bundle whose code is a link to the built fake component.
void makeBundle(const std::string& name, const std::string& description)
{
    const fs::path bundle = componentsFolder() / name;
    fs::create_directories(bundle / "Contents/x86_64-linux");
    fs::create_symlink(FAKE_COMPONENT_CODE, bundle / "Contents/x86_64-linux/FakeUnit.so");
    std::ofstream(bundle / "Contents/AudioComponents.txt") << description;
}

std::string block(const std::string& subtype, const std::string& extra,
                  const std::string& code = "Contents/x86_64-linux/FakeUnit.so")
{
    return "[component]\ntype = aufx\nsubtype = " + subtype + "\nmanufacturer = Disc\nname = Disc: " + subtype +
           "\ncode = " + code + "\n" + extra;
}

OSType fourCC(const char* s)
{
    return static_cast<OSType>(s[0]) << 24 | static_cast<OSType>(s[1]) << 16 | static_cast<OSType>(s[2]) << 8 |
           static_cast<OSType>(s[3]);
}

// A block of a universal bundle: its code lines are given whole.
std::string universalBlock(const std::string& subtype, const std::string& codeLines)
{
    return "[component]\ntype = aufx\nsubtype = " + subtype + "\nmanufacturer = Disc\nname = Disc: " + subtype +
           "\nfactory = FakeUnitFactory\n" + codeLines + "\n";
}

class DiscoveryTest : public testing::Test {
protected:
    // This process's code folder name and the other architecture's.
    const std::string own = sizeof(void*) == 8 ? "x86_64-linux" : "i386-linux";
    const std::string other = sizeof(void*) == 8 ? "i386-linux" : "x86_64-linux";
    const std::string fake = "Contents/x86_64-linux/FakeUnit.so";
    const std::string missing = "Contents/x86_64-linux/Missing.so";

    void SetUp() override
    {
        for (const char* name : {"A.component", "B.component", "C.bundle", "D.component", "E.component"})
            fs::remove_all(componentsFolder() / name);
        makeBundle("A.component", block("good", "factory = FakeUnitFactory\n") +
                                      block("entr", "entry = FakeUnitEntry\nversion = 0xFFFFFFFF\n") +
                                      "# a comment\n" + block("nosy", "factory = NoSuchSymbol\n"));
        makeBundle("B.component",
                   block("abs_", "factory = FakeUnitFactory\n", "/tmp/FakeUnit.so") +
                       block("up__", "factory = FakeUnitFactory\n", "Contents/../../A.component/Contents/x86_64-linux/FakeUnit.so") +
                       block("none", "") + block("vers", "factory = FakeUnitFactory\nversion = 12x\n") +
                       block("lines", "factory = FakeUnitFactory\n") +  // a 5-character subtype
                       block("junk", "factory = FakeUnitFactory\nthis line has no equals sign\n") +
                       block("miss", "factory = FakeUnitFactory\n", "Contents/x86_64-linux/Missing.so") +
                       block("bad!", "factory = 1abc\n") + block("fine", "factory = FakeUnitFactory\n"));
        // Not a bundle: the wrong suffix, or a plain file.
        makeBundle("C.bundle", block("nope", "factory = FakeUnitFactory\n"));
        std::ofstream(componentsFolder() / "D.component") << block("file", "factory = FakeUnitFactory\n");
        makeBundle("E.component", universalBlock("mine", "code." + own + " = " + fake) +
                                      universalBlock("othr", "code." + other + " = " + fake) +
                                      universalBlock("both", "code." + other + " = " + missing + "\ncode." + own + " = " + fake) +
                                      universalBlock("ovrd", "code = " + fake + "\ncode." + own + " = " + missing) +
                                      universalBlock("badO", "code." + own + " = " + fake + "\ncode." + other + " = /abs.so") +
                                      universalBlock("noAr", "code = " + fake + "\ncode. = " + fake));
        AudioComponentTestRescanInstalled();
    }
};

TEST_F(DiscoveryTest, ValidBlocksAreFoundAndMalformedOnesSkipped)
{
    const AudioComponentDescription all{0, 0, kMaker, 0, 0};
    std::vector<std::string> found;
    for (AudioComponent c = AudioComponentFindNext(nullptr, &all); c; c = AudioComponentFindNext(c, &all)) {
        AudioComponentDescription d{};
        AudioComponentGetDescription(c, &d);
        const char s[5] = {char(d.componentSubType >> 24), char(d.componentSubType >> 16), char(d.componentSubType >> 8),
                           char(d.componentSubType), 0};
        found.push_back(s);
    }
    // Bundles in name order, blocks in file order.
    // A universal bundle's block counts only with code for this architecture.
    EXPECT_EQ((std::vector<std::string>{"good", "entr", "nosy", "miss", "fine", "mine", "both", "ovrd"}), found);

    const AudioComponentDescription entr{kAudioUnitType_Effect, fourCC("entr"), kMaker, 0, 0};
    UInt32 version = 0;
    AudioComponentGetVersion(AudioComponentFindNext(nullptr, &entr), &version);
    EXPECT_EQ(0xFFFFFFFFu, version);
}

TEST_F(DiscoveryTest, CodeIsLoadedAtOpenAndMissingCodeOrSymbolsFailTheOpen)
{
    struct Case {
        const char* subtype;
        OSStatus status;
    } cases[] = {
        {"good", noErr},
        {"entr", noErr},
        {"nosy", unresolvedComponentDLLErr},
        {"miss", unresolvedComponentDLLErr},
        {"mine", noErr},
        {"both", noErr},
        {"ovrd", unresolvedComponentDLLErr},  // this architecture's code wins over code for any
    };
    for (const Case& c : cases) {
        const AudioComponentDescription d{kAudioUnitType_Effect, fourCC(c.subtype), kMaker, 0, 0};
        AudioComponentInstance unit = nullptr;
        EXPECT_EQ(c.status, AudioComponentInstanceNew(AudioComponentFindNext(nullptr, &d), &unit)) << c.subtype;
        if (unit) {
            AudioUnitParameterValue value = 0;
            EXPECT_EQ(noErr, AudioUnitGetParameter(unit, 0, kAudioUnitScope_Global, 0, &value));
            EXPECT_EQ(1.0f, value);
            EXPECT_EQ(noErr, AudioComponentInstanceDispose(unit));
        }
    }
    EXPECT_EQ(0u, AudioComponentTestOpenInstanceCount());
}

}
