/*
 * Queries a volume's free bytes and divides them twice by 1024 in floating point, so 1572864 bytes
 * give 1.5.
 */
#include "system/diskSpace.h"

#include <windows.h>

double bytesToMB(unsigned long long bytes) {
    return static_cast<double>(bytes) * (1.0 / 1024) * (1.0 / 1024);
}

double getFreeDiskSpaceMB(UnicodeString path) {
    ULARGE_INTEGER availableToCaller, totalBytes, totalFree;
    if (!GetDiskFreeSpaceExW(path.c_str(), &availableToCaller, &totalBytes, &totalFree)) return -1.0;
    return bytesToMB(totalFree.QuadPart);
}
