/*
 * Opens an address in the system's default handler for its scheme, but only after isWebAddress
 * accepts it. Each Core Foundation object made on the way is released, and any failed step simply
 * returns.
 */
#include "ui/WebAddress.h"

#include "LaunchServices/LaunchServices.h"
#include "update/UpdateDialog.h"

namespace Brevane {

void openWebAddress(const std::string& address, CFStringEncoding text)
{
    if (!isWebAddress(address))
        return;
    CFStringRef string = CFStringCreateWithCString(kCFAllocatorDefault, address.c_str(), text);
    if (!string)
        return;
    CFURLRef url = CFURLCreateWithString(kCFAllocatorDefault, string, nullptr);
    CFRelease(string);
    if (!url)
        return;
    // Launch Services picks the application for the URL's scheme.
    LSOpenCFURLRef(url, nullptr);
    CFRelease(url);
}

}
