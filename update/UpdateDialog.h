#pragma once
// The update window: offers a newer version with install, later and skip choices. Each deliverable
// defines it for its toolkit; later and skip call postponeUpdate and skipUpdateVersion (UpdateFiles.h).
// url is empty or an http(s) address; releaseNotes holds releaseNotesLength bytes of rich text.

#include <string>

void showUpdateDialog(int productId, const char* version, const char* title, const char* message,
                      const char* releaseNotes, int releaseNotesLength, const char* url);

// An http or https address, the only kind the window's install action hands to the system: any other
// scheme could start a local program.
bool isWebAddress(const std::string& url);
