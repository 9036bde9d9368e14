// Free space on a volume. No window.
#pragma once
#include "vcl/System.hpp"

// Total free space of the volume holding `path`, in MiB with fraction (not
// the share a disk quota leaves to the caller); -1.0 when the query fails.
double getFreeDiskSpaceMB(UnicodeString path);
// The unit conversion alone: bytes to MiB.
double bytesToMB(unsigned long long bytes);
