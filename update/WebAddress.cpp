#include <strings.h>

#include "update/UpdateDialog.h"

bool isWebAddress(const std::string& url)
{
    return strncasecmp(url.c_str(), "https://", 8) == 0 || strncasecmp(url.c_str(), "http://", 7) == 0;
}
