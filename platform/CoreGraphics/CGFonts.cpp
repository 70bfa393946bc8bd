/*
 * When LUMIVO_TAHOMA_FONT is defined, adds that font file to fontconfig's current configuration
 * once per process, however often this is called.
 */
#include <mutex>

#include <fontconfig/fontconfig.h>

#include "platform/CoreGraphics/CGInternal.h"

void CGRegisterFonts()
{
    static std::once_flag once;
    std::call_once(once, [] {
#ifdef LUMIVO_TAHOMA_FONT
        // fonts-wine installs its files outside fontconfig's folders.
        FcConfigAppFontAddFile(FcConfigGetCurrent(), reinterpret_cast<const FcChar8*>(LUMIVO_TAHOMA_FONT));
#endif
    });
}
