#include "system/Helper.h"

#include <objbase.h>
#include <shlobj.h>

#include <cstdint>
#include <cwchar>

#include "system/ComHolders.h"
#include "vcl/Registry.hpp"

namespace {

TraceObserver traceObserver = nullptr;

}  // namespace

void setTraceObserver(TraceObserver observer) { traceObserver = observer; }

void traceLog(UnicodeString line, int level) {
    (void)level;
    if (traceObserver) traceObserver(line);
}

UnicodeString getSpecialFolderPath(int csidl) {
    // Cleared first: a failed query leaves the buffer undefined, and its
    // result code is not what callers look at.
    wchar_t buffer[MAX_PATH] = {};
    {
        ComApartment com;
        if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buffer)))
            buffer[0] = L'\0';
    }
    UnicodeString path(buffer);
    if (path.empty() || path.back() != L'\\') path += L'\\';
    return path;
}

UnicodeString getPersonalFolder() { return getSpecialFolderPath(CSIDL_PERSONAL); }
UnicodeString getProgramFilesFolder() { return getSpecialFolderPath(CSIDL_PROGRAM_FILES); }
UnicodeString getCommonDocumentsFolder() { return getSpecialFolderPath(CSIDL_COMMON_DOCUMENTS); }

double bytesToMB(unsigned long long bytes) {
    return static_cast<double>(bytes) * (1.0 / 1024) * (1.0 / 1024);
}

double getFreeDiskSpaceMB(UnicodeString path) {
    ULARGE_INTEGER availableToCaller, totalBytes, totalFree;
    if (!GetDiskFreeSpaceExW(path.c_str(), &availableToCaller, &totalBytes, &totalFree)) return -1.0;
    return bytesToMB(totalFree.QuadPart);
}

UnicodeString readRegistryString(HKEY root, UnicodeString keyPath) {
    // The accessor closes its key on every way out, the exception of a
    // non-string value included.
    TRegistry registry(KEY_READ);
    registry.RootKey = root;
    if (!registry.OpenKey(keyPath, false)) return UnicodeString();
    return registry.ReadString(UnicodeString());
}

UnicodeString formatUnsigned(int value) {
    wchar_t text[16];
    // The C runtime's own formatter: the standard name would pull in MinGW's
    // replacement printf, about 25 KB.
    _snwprintf(text, 16, L"%lu", static_cast<unsigned long>(static_cast<std::uint32_t>(value)));
    return text;
}
