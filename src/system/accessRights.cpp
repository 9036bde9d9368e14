#include "system/accessRights.h"

#include <sddl.h>

#include <vector>

#include "system/trace.h"
#include "vcl/SysUtils.hpp"

const AccessRightsApi realAccessRightsApi = {::CreateDirectoryW, ::CreateFileW};
AccessRightsApi accessRightsApi = realAccessRightsApi;

// OICI: handed down to the folders and files created inside.
const wchar_t allUsersFolderRights[] = L"D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)";
const wchar_t readOnlyForUsersFileRights[] = L"D:P(A;;FA;;;BA)(A;;FA;;;SY)(A;;FR;;;BU)";

std::wstring perUserFolderRights(const std::wstring& userSid) {
    return L"D:P(A;OICI;FA;;;" + userSid + L")(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
}

std::wstring processUserSid() {
    HANDLE opened = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &opened)) return std::wstring();
    UniqueHandle token(opened);
    DWORD size = 0;
    GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    if (size == 0) return std::wstring();
    std::vector<BYTE> buffer(size);
    if (!GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size)) return std::wstring();
    LocalMemory<wchar_t> text;
    if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, text.put()))
        return std::wstring();
    return text.get();
}

SecurityFromSddl::SecurityFromSddl(const std::wstring& sddl) {
    if (sddl.empty()) return;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, descriptor_.put(),
                                                              nullptr)) {
        traceLog(L"SecurityFromSddl():ConvertStringSecurityDescriptorToSecurityDescriptorW() failed", 0);
        failed_ = true;
        return;
    }
    attributes_.nLength = sizeof attributes_;
    attributes_.lpSecurityDescriptor = descriptor_.get();
    attributes_.bInheritHandle = FALSE;
}

bool createFolderLevels(const UnicodeString& folder, const std::wstring& sddl) {
    // The missing levels, the deepest first.
    std::vector<UnicodeString> missing;
    UnicodeString level = ExcludeTrailingPathDelimiter(folder);
    while (!level.empty() && !DirectoryExists(level)) {
        missing.push_back(level);
        const size_t slash = level.find_last_of(L'\\');
        if (slash == UnicodeString::npos || slash == 0 || level[slash - 1] == L':' || level[slash - 1] == L'\\')
            break;
        level.resize(slash);
    }
    SecurityFromSddl rights(sddl);
    if (rights.failed()) return false;
    bool top = true;
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (accessRightsApi.createDirectory(it->c_str(), top ? rights.get() : nullptr)) {
            top = false;
            continue;
        }
        // Made in between by someone else: the next level, the first that is
        // ours, takes the rights.
        if (GetLastError() != ERROR_ALREADY_EXISTS) return false;
    }
    return DirectoryExists(folder);
}
