#pragma once
// The update windows' install action: hands the offered address to the system's browser.

#include <string>

#include "CoreFoundation/CFString.h"

namespace Brevane {

// Opens address when it is a web address (isWebAddress); anything else is dropped. text encodes address.
void openWebAddress(const std::string& address, CFStringEncoding text);

}
