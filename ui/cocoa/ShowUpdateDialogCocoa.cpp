// The update window of the Cocoa deliverables (the Audio Unit Cocoa view bundle and the VST3 plug-in).

#include "ui/cocoa/CocoaDialog.h"
#include "update/UpdateDialog.h"

void showUpdateDialog(int productId, const char* version, const char* title, const char* message,
                      const char* releaseNotes, int releaseNotesLength, const char* url)
{
    // The dialog owns itself from here on.
    Brevane::CocoaDialog* dialog =
        new Brevane::CocoaDialog(message, title, url, releaseNotes, releaseNotesLength, productId, version);
    dialog->show();
}
