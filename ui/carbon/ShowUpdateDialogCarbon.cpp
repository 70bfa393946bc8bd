/*
 * Creates the self-owning Carbon update dialog and shows it; a construction error reaches the
 * caller as an exception.
 */
#include "ui/carbon/CarbonDialog.h"
#include "update/UpdateDialog.h"

void showUpdateDialog(int productId, const char* version, const char* title, const char* message,
                      const char* releaseNotes, int releaseNotesLength, const char* url)
{
    // The dialog owns itself from here on.
    Brevane::CarbonDialog* dialog =
        new Brevane::CarbonDialog(title, message, url, productId, version, releaseNotes, releaseNotesLength);
    dialog->show();
}
