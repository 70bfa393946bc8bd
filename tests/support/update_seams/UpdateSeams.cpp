/*
 * Defines the two global seam functions over state kept in TestSupport: a format name behind a
 * mutex, and an unlocked list of dialog calls.
 */
#include "tests/support/update_seams/UpdateSeams.h"

#include <mutex>

#include "update/UpdateDialog.h"
#include "update/UserAgent.h"

namespace TestSupport {

namespace {
std::mutex g_lock;
std::string g_format = "au";
}

std::vector<UpdateDialogCall>& recordedUpdateDialogs()
{
    static std::vector<UpdateDialogCall> calls;
    return calls;
}

void setPluginFormatName(const char* name)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_format = name;
}

}

const char* pluginFormatName()
{
    std::lock_guard<std::mutex> guard(TestSupport::g_lock);
    // Points into g_format, so it stays valid only until the next setPluginFormatName call.
    return TestSupport::g_format.c_str();
}

void showUpdateDialog(int productId, const char* version, const char* title, const char* message,
                      const char* releaseNotes, int releaseNotesLength, const char* url)
{
    // The release notes are copied by length, so they need no terminating NUL and may contain
    // NULs. The other strings are read as C strings and must be non-null.
    TestSupport::recordedUpdateDialogs().push_back(TestSupport::UpdateDialogCall{
        productId, version, title, message, std::string(releaseNotes, static_cast<size_t>(releaseNotesLength)),
        releaseNotesLength, url});
}
