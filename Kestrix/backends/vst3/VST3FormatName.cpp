// The VST3 deliverable's name of its plug-in format, as the update check's user agent reports it.
#include "update/UserAgent.h"

const char* pluginFormatName()
{
    return "vst3";
}
