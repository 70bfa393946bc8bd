// The Audio Unit deliverables' name of their plug-in format, as the update check's user agent reports it.
#include "update/UserAgent.h"

const char* pluginFormatName()
{
    return "au";
}
