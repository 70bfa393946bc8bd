#pragma once
// Umbrella header of the Foundation stand-in (objects, data and URL loading).

#include "Foundation/NSData.h"
#include "Foundation/NSGeometry.h"
#include "Foundation/NSObject.h"
#include "Foundation/NSThread.h"
#include "Foundation/NSURLConnection.h"
#include "Foundation/NSURLRequest.h"
