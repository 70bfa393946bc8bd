#pragma once
// The bounded archive reader moved to Kestrix/util; this name stays for readers not yet switched over.
#include "Kestrix/util/BoundedTextIArchive.h"

using Brevane::BoundedTextIArchive;
