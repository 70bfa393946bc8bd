#pragma once
// Test definitions of the per-deliverable update seams: pluginFormatName() answers a settable name and
// showUpdateDialog() records its calls instead of opening a window.

#include <string>
#include <vector>

namespace TestSupport {

struct UpdateDialogCall {
    int productId;
    std::string version;
    std::string title;
    std::string message;
    std::string releaseNotes;
    int releaseNotesLength;
    std::string url;
};

// The calls of showUpdateDialog so far, oldest first; tests clear it.
std::vector<UpdateDialogCall>& recordedUpdateDialogs();
// "au" until a test sets another.
void setPluginFormatName(const char* name);

}
