#include "system/shellFolders.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include "system/ComHolders.h"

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

UnicodeString shellFolderPath(int csidl) {
    const UnicodeString path = getSpecialFolderPath(csidl);
    return path == L"\\" ? UnicodeString() : path;
}

UnicodeString getPersonalFolder() { return getSpecialFolderPath(CSIDL_PERSONAL); }
UnicodeString getProgramFilesFolder() { return getSpecialFolderPath(CSIDL_PROGRAM_FILES); }
UnicodeString getCommonDocumentsFolder() { return getSpecialFolderPath(CSIDL_COMMON_DOCUMENTS); }
