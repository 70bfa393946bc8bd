/*
 * Checks LSOpenCFURLRef. With a test handler installed, it must pass only http and https addresses
 * that have a host on to the handler, and refuse everything else with an error code.
 * CFURLCreateWithString must refuse malformed text. The last test installs no handler; it puts a
 * script named xdg-open first on PATH to capture the arguments the real launch path spawns it
 * with.
 */
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "LaunchServices/LaunchServices.h"
#include "tests/support/TempDir.h"

namespace {

// The context is the fixture's vector, so each address the handler gets is appended in order.
void record(const char* address, void* context) { static_cast<std::vector<std::string>*>(context)->push_back(address); }

CFURLRef urlOf(const std::string& text)
{
    CFStringRef string = CFStringCreateWithCString(kCFAllocatorDefault, text.c_str(), kCFStringEncodingUTF8);
    // A failed string conversion gives null instead of a URL.
    if (!string)
        return nullptr;
    // No base URL is given, so the text must be a complete address on its own.
    CFURLRef url = CFURLCreateWithString(kCFAllocatorDefault, string, nullptr);
    CFRelease(string);
    return url;
}

class LaunchServicesTest : public ::testing::Test {
protected:
    // Sends opened addresses to record instead of starting a program.
    void SetUp() override { LSSetOpenURLHandlerForTesting(record, &m_opened); }
    void TearDown() override { LSSetOpenURLHandlerForTesting(nullptr, nullptr); }
    std::vector<std::string> m_opened;
};

TEST_F(LaunchServicesTest, OpensOnlyWebAddresses)
{
    struct Case {
        const char* address;
        OSStatus result;
    };
    const Case cases[] = {
        {"https://updates.example.com/lumivo/1.3.9", 0},
        {"HTTP://Example.com/a?b=1&c=%20", 0},
        {"file:///etc/passwd", kLSApplicationNotFoundErr},
        {"javascript:alert(1)", kLSApplicationNotFoundErr},
        {"ftp://example.com/x", kLSApplicationNotFoundErr},
        {"smb://server/share", kLSApplicationNotFoundErr},
        {"https://", kLSApplicationNotFoundErr},
        {"https:example.com", kLSApplicationNotFoundErr},
        {"--help", kLSApplicationNotFoundErr},
        {"/usr/bin/xterm", kLSApplicationNotFoundErr},
    };
    for (const Case& c : cases) {
        m_opened.clear();
        CFURLRef url = urlOf(c.address);
        ASSERT_TRUE(url) << c.address;
        EXPECT_EQ(LSOpenCFURLRef(url, nullptr), c.result) << c.address;
        CFRelease(url);
        // A success must reach the handler exactly once, with the address as written, upper-case
        // scheme included; a refusal must not reach it at all.
        EXPECT_EQ(m_opened, c.result == 0 ? std::vector<std::string>{c.address} : std::vector<std::string>{})
            << c.address;
    }
}

TEST_F(LaunchServicesTest, TextThatIsNoURLMakesNone)
{
    for (const char* text : {"", "https://a b", "https://a\tb", "https://example.com/\xC3\xA9", "https://x/%zz",
                             "https://x/%4", "https://x/<script>", "https://x/\"q\""})
        EXPECT_FALSE(urlOf(text)) << text;
    CFStringRef string = CFSTR("https://example.com");
    CFURLRef base = urlOf("https://example.com");
    // A base URL is rejected even when the text is already absolute.
    EXPECT_FALSE(CFURLCreateWithString(kCFAllocatorDefault, string, base));
    CFRelease(base);
}

TEST_F(LaunchServicesTest, RefusesMissingAndFileSystemURLs)
{
    // Any non-null value works as a marker, proving that the call writes null to the out
    // parameter.
    CFURLRef launched = reinterpret_cast<CFURLRef>(this);
    EXPECT_EQ(LSOpenCFURLRef(nullptr, &launched), kLSDataErr);
    EXPECT_EQ(launched, nullptr);
    CFURLRef file = CFURLCreateWithFileSystemPath(kCFAllocatorDefault, CFSTR("/tmp"), kCFURLPOSIXPathStyle, true);
    EXPECT_EQ(LSOpenCFURLRef(file, nullptr), kLSDataErr);
    CFRelease(file);
    EXPECT_TRUE(m_opened.empty());
}

// A stand-in xdg-open on PATH shows what the real one would be given.
TEST(LaunchServicesSpawn, StartsXdgOpenDirectlyWithTheAddressAsOneArgument)
{
    TestSupport::TempDir folder;
    const std::string log = folder.path() + "/arguments";
    const std::string script = folder.path() + "/xdg-open";
    {
        std::ofstream out(script);
        // The script writes each argument on its own line to a temporary file and then renames it,
        // so the reader below sees either no file or the complete list.
        out << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << log << ".tmp'\nmv '" << log
            << ".tmp' '" << log << "'\n";
    }
    ASSERT_EQ(chmod(script.c_str(), 0700), 0);
    const char* oldPath = std::getenv("PATH");
    const std::string savedPath = oldPath ? oldPath : "";
    // Puts the script's folder first, so LSOpenCFURLRef finds it before any real xdg-open.
    setenv("PATH", (folder.path() + ":" + savedPath).c_str(), 1);

    // A shell would expand or split $(id), the quotes, & and $HOME; getting the address back as
    // one unchanged line shows it was passed as a single argument.
    const std::string address = "https://example.com/x?a=$(id);b='c'&d=$HOME";
    CFURLRef url = urlOf(address);
    ASSERT_TRUE(url);
    const OSStatus result = LSOpenCFURLRef(url, nullptr);
    CFRelease(url);
    // PATH is restored before the assertion, so a failed check still leaves it as it was.
    setenv("PATH", savedPath.c_str(), 1);
    ASSERT_EQ(result, 0);

    std::string arguments;
    // The program starts asynchronously, so the log is polled up to 500 times at 10 ms, about 5
    // seconds in all.
    for (int waited = 0; waited < 500 && arguments.empty(); ++waited) {
        std::ifstream in(log);
        std::stringstream text;
        text << in.rdbuf();
        arguments = text.str();
        if (arguments.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(arguments, address + "\n");
}

}
