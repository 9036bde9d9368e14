#include "system/accessRights.h"

#include <sddl.h>

#include <cstring>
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
    return tokenUserSid(token.get());
}

std::wstring tokenUserSid(HANDLE token) {
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    if (size == 0) return std::wstring();
    std::vector<BYTE> buffer(size);
    if (!GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) return std::wstring();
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

namespace {

// What the generic rights stand for on a file or folder.
GENERIC_MAPPING fileRightsMapping = {FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};

// Those whom a level may belong to and who may hold every right on it: the
// groups that Windows' own folders belong to.
bool trustedSid(PSID sid, PSID runUser) {
    if (runUser && EqualSid(sid, runUser)) return true;
    static const WELL_KNOWN_SID_TYPE trusted[] = {WinBuiltinAdministratorsSid, WinLocalSystemSid};
    for (WELL_KNOWN_SID_TYPE type : trusted)
        if (IsWellKnownSid(sid, type)) return true;
    // NT SERVICE\TrustedInstaller, which XP does not know by that name.
    static const std::vector<BYTE> installer = [] {
        std::vector<BYTE> bytes;
        PSID converted = nullptr;
        if (ConvertStringSidToSidW(L"S-1-5-80-956008885-3425899438-2992302302-1009851012-2919059476", &converted)) {
            bytes.assign(static_cast<BYTE*>(converted), static_cast<BYTE*>(converted) + GetLengthSid(converted));
            LocalFree(converted);
        }
        return bytes;
    }();
    return !installer.empty() && EqualSid(sid, const_cast<BYTE*>(installer.data()));
}

// CREATOR OWNER and OWNER RIGHTS: in an entry that is not only handed down
// they stand for the owner, who is judged on its own.
bool standsForTheOwner(PSID sid) {
    static const SID_IDENTIFIER_AUTHORITY creator = SECURITY_CREATOR_SID_AUTHORITY;
    return memcmp(GetSidIdentifierAuthority(sid), &creator, sizeof creator) == 0;
}

}  // namespace

bool othersHoldRights(PSECURITY_DESCRIPTOR descriptor, DWORD rights, PSID runUser, bool ownerToo) {
    if (!descriptor) return true;
    if (ownerToo) {
        PSID owner = nullptr;
        BOOL defaulted = FALSE;
        if (!GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) || !owner || !trustedSid(owner, runUser))
            return true;
    }
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    if (!GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted)) return true;
    if (!present || !dacl) return true;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* entry = nullptr;
        if (!GetAce(dacl, i, &entry)) return true;
        const auto* header = static_cast<ACE_HEADER*>(entry);
        if (header->AceFlags & INHERIT_ONLY_ACE) continue;
        // The allowing entries whose rights and SID lie where ACCESS_ALLOWED_ACE
        // has them (a callback entry has them there too).
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE && header->AceType != ACCESS_ALLOWED_CALLBACK_ACE_TYPE)
            continue;
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
        PSID sid = &allowed->SidStart;
        if (trustedSid(sid, runUser) || standsForTheOwner(sid)) continue;
        DWORD mask = allowed->Mask;
        MapGenericMask(&mask, &fileRightsMapping);
        if (mask & rights) return true;
    }
    return false;
}

bool processMayMakeFolder(const UnicodeString& folder) {
    UnicodeString level = ExcludeTrailingPathDelimiter(folder);
    DWORD wanted = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY;
    for (;;) {
        const DWORD attributes = GetFileAttributesW(level.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES) {
            if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
            break;
        }
        const size_t slash = level.find_last_of(L'\\');
        if (slash == UnicodeString::npos || slash == 0) return false;
        level.resize(slash);
        // A drive's root is asked as "C:\\", not as "C:".
        if (!level.empty() && level.back() == L':') level += L'\\';
        wanted = FILE_ADD_SUBDIRECTORY;
    }
    const SECURITY_INFORMATION parts = OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION |
                                       DACL_SECURITY_INFORMATION;
    DWORD size = 0;
    GetFileSecurityW(level.c_str(), parts, nullptr, 0, &size);
    if (size == 0) return false;
    std::vector<BYTE> descriptor(size);
    if (!GetFileSecurityW(level.c_str(), parts, descriptor.data(), size, &size)) return false;
    // The access check wants an impersonation token: this process's own,
    // duplicated, so that the answer is the one its writes will get.
    HANDLE opened = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE, &opened)) return false;
    UniqueHandle primary(opened);
    HANDLE duplicated = nullptr;
    if (!DuplicateToken(primary.get(), SecurityImpersonation, &duplicated)) return false;
    UniqueHandle token(duplicated);
    PRIVILEGE_SET privileges{};
    DWORD privilegesSize = sizeof privileges;
    DWORD granted = 0;
    BOOL allowed = FALSE;
    if (!AccessCheck(descriptor.data(), token.get(), wanted, &fileRightsMapping, &privileges, &privilegesSize, &granted,
                     &allowed))
        return false;
    return allowed != FALSE;
}
