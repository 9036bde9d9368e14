#include "system/safeFiles.h"

#include <aclapi.h>
#include <ntsecapi.h>
#include <sddl.h>

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "system/Handles.h"
#include "system/SystemLibrary.h"
#include "system/accessRights.h"

DWORD(WINAPI* linkLevelAttributes)(LPCWSTR path) = GetFileAttributesW;

BOOL(WINAPI* fileInfoByHandleApi)(HANDLE file, int infoClass, LPVOID info, DWORD size) =
    exportAs<BOOL(WINAPI*)(HANDLE, int, LPVOID, DWORD)>(kernel32Export("GetFileInformationByHandleEx"));

bool namesAnotherPlace(DWORD reparseTag) { return reparseTag == 0 || IsReparseTagNameSurrogate(reparseTag); }

namespace {

// FILE_ATTRIBUTE_TAG_INFO and its class number, which XP's headers lack.
struct AttributeTagInfo {
    DWORD fileAttributes;
    DWORD reparseTag;
};
constexpr int kFileAttributeTagInfo = 9;

// FILE_STANDARD_INFO (its link count), which XP's headers lack too.
struct StandardInfo {
    LARGE_INTEGER allocationSize;
    LARGE_INTEGER endOfFile;
    DWORD numberOfLinks;
    BOOLEAN deletePending;
    BOOLEAN directory;
};
constexpr int kFileStandardInfo = 1;
static_assert(sizeof(StandardInfo) == 24, "FILE_STANDARD_INFO is 24 bytes");

// One class of information about an open file; false where the platform
// has no such query (XP) or the file system does not answer it.
template <typename Info>
bool fileInfoOf(HANDLE file, int infoClass, Info& info) {
    return fileInfoByHandleApi && fileInfoByHandleApi(file, infoClass, &info, sizeof info);
}

// The reparse tag of an open file; 0 where the platform cannot tell (XP).
DWORD reparseTagOf(HANDLE file) {
    AttributeTagInfo info{};
    return fileInfoOf(file, kFileAttributeTagInfo, info) ? info.reparseTag : 0;
}

// Whether an open file or folder is a link to another place, where the
// platform answers from the file alone: GetFileInformationByHandle asks the
// volume for its serial number as well, which under Wine is a round trip to
// the volume's driver (about 0.6 ms, and a run asks some forty times).
bool linkByTag(HANDLE file, bool& link) {
    AttributeTagInfo info{};
    if (!fileInfoOf(file, kFileAttributeTagInfo, info)) return false;
    link = (info.fileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && namesAnotherPlace(info.reparseTag);
    return true;
}

// The reparse tag of a folder level by its name; 0 where it cannot be read.
DWORD reparseTagOf(const UnicodeString& path) {
    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileW(path.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return 0;
    FindClose(find);
    return (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? data.dwReserved0 : 0;
}

}  // namespace

bool isPlainSingleLinkFile(HANDLE file) {
    StandardInfo standard{};
    bool link = true;
    if (fileInfoOf(file, kFileStandardInfo, standard) && linkByTag(file, link))
        return standard.numberOfLinks == 1 && !link;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file, &info) || info.nNumberOfLinks != 1) return false;
    return (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 || !namesAnotherPlace(reparseTagOf(file));
}

namespace {

// The opened file when it is plain; else closed, and empty with the last
// error kErrorPlantedLink. A file that did not open keeps the platform's error.
UniqueFileHandle plainOrRefused(UniqueFileHandle file) {
    if (!file || isPlainSingleLinkFile(file.get())) return file;
    file.reset();
    SetLastError(kErrorPlantedLink);
    return UniqueFileHandle();
}

}  // namespace

UniqueFileHandle createNewFile(const UnicodeString& path, DWORD access, DWORD share, DWORD flagsAndAttributes,
                               SECURITY_ATTRIBUTES* rights) {
    // The check below reads the file's attributes, which the access must allow.
    UniqueFileHandle file(accessRightsApi.createFile(path.c_str(), access | FILE_READ_ATTRIBUTES, share, rights,
                                                     CREATE_NEW, flagsAndAttributes | FILE_FLAG_OPEN_REPARSE_POINT,
                                                     nullptr));
    // New, yet a second name may have been added between the create and
    // here by whoever may write the folder.
    return plainOrRefused(std::move(file));
}

UniqueFileHandle createFreshFile(const UnicodeString& path, DWORD access, DWORD share, DWORD flagsAndAttributes,
                                 SECURITY_ATTRIBUTES* rights) {
    // Deleting a name removes that name only: a hard link's other names and a
    // symbolic link's target stay as they are. Whatever is left (a folder, a
    // file in use) makes the create below fail.
    DeleteFileW(path.c_str());
    return createNewFile(path, access, share, flagsAndAttributes, rights);
}

UniqueFileHandle openPlainFile(const UnicodeString& path, DWORD access, DWORD share) {
    return plainOrRefused(UniqueFileHandle(CreateFileW(path.c_str(), access | FILE_READ_ATTRIBUTES, share, nullptr,
                                                       OPEN_EXISTING,
                                                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                                                       nullptr)));
}

namespace {

// The whole of `from` into `to`; false with `error` set when it could not.
bool copyBytes(HANDLE from, HANDLE to, DWORD& error) {
    LARGE_INTEGER zero{};
    if (!SetFilePointerEx(from, zero, nullptr, FILE_BEGIN)) {
        error = GetLastError();
        return false;
    }
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        DWORD got = 0, written = 0;
        if (!ReadFile(from, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
            error = GetLastError();
            return false;
        }
        if (got == 0) return true;
        if (!WriteFile(to, buffer.data(), got, &written, nullptr) || written != got) {
            error = GetLastError();
            // A short write without a code: the disk took no more.
            if (error == ERROR_SUCCESS) error = ERROR_DISK_FULL;
            return false;
        }
    }
}

// The end of the server and share names that begin at `from`, past the
// backslash that follows them.
size_t afterShare(const UnicodeString& path, size_t from) {
    size_t slash = path.find(L'\\', from);
    if (slash != UnicodeString::npos) slash = path.find(L'\\', slash + 1);
    return slash == UnicodeString::npos ? path.size() : slash + 1;
}

// Where the levels of `path` begin: after "C:\", after "\\server\share\",
// after "\\?\C:\", or after "\\?\UNC\server\share\" (the attributes of
// "\\?\UNC" and of a bare server cannot be read: a check starting there
// would end at once). 0 for a relative path (every level counts).
size_t rootLength(const UnicodeString& path) {
    if (path.size() >= 3 && path[1] == L':' && path[2] == L'\\') return 3;
    static const wchar_t uncPrefix[] = L"\\\\?\\UNC\\";
    const size_t uncLength = sizeof uncPrefix / sizeof uncPrefix[0] - 1;
    if (path.size() >= uncLength &&
        CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, path.c_str(), static_cast<int>(uncLength), uncPrefix,
                       static_cast<int>(uncLength)) == CSTR_EQUAL)
        return afterShare(path, uncLength);
    if (path.compare(0, 4, L"\\\\?\\") == 0) return 4 + rootLength(path.substr(4));
    if (path.compare(0, 2, L"\\\\") == 0) return afterShare(path, 2);
    return 0;
}

bool startsWithFolder(const UnicodeString& path, const UnicodeString& base) {
    return path.size() >= base.size() &&
           CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, path.c_str(), static_cast<int>(base.size()),
                          base.c_str(), static_cast<int>(base.size())) == CSTR_EQUAL;
}

// Hands `visit` each level of `path` from the one that ends after `start`
// characters down to `path` itself (empty parts skipped), until it returns
// false.
void forEachLevel(const UnicodeString& path, size_t start, CallableRef<bool(const UnicodeString&)> visit) {
    for (size_t pos = start; pos < path.size();) {
        size_t end = path.find(L'\\', pos);
        if (end == UnicodeString::npos) end = path.size();
        if (end > pos && !visit(path.substr(0, end))) return;
        pos = end + 1;
    }
}

// Hands `visit` each level of `folder` below `base` (every level below the
// root when `folder` does not lie inside `base`, or without one), until it
// returns false.
void forEachLevelBelow(const UnicodeString& folder, const UnicodeString& base,
                       CallableRef<bool(const UnicodeString&)> visit) {
    UnicodeString path = folder;
    while (!path.empty() && path.back() == L'\\') path.pop_back();
    size_t start = rootLength(path);
    if (!base.empty()) {
        UnicodeString b = base;
        if (b.back() != L'\\') b += L'\\';
        if (startsWithFolder(path + L"\\", b)) start = b.size();
    }
    forEachLevel(path, start, visit);
}

// True when `level`, whose attributes (read without following a link) are
// `attributes`, is a link to another place.
bool linksElsewhere(const UnicodeString& level, DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
           namesAnotherPlace(reparseTagOf(level));
}

}  // namespace

bool copyToNewFile(HANDLE from, const UnicodeString& to, DWORD& error) {
    // As the platform's copy has it: the attributes and the time of the last
    // change go with the bytes.
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(from, &info)) {
        error = GetLastError();
        return false;
    }
    const DWORD attributes = info.dwFileAttributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                                      FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE);
    UniqueFileHandle out(createNewFile(to, GENERIC_WRITE, 0, attributes ? attributes : FILE_ATTRIBUTE_NORMAL));
    if (!out) {
        error = GetLastError();
        return false;
    }
    if (!copyBytes(from, out.get(), error)) {
        out.reset();
        SetFileAttributesW(to.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(to.c_str());  // a partial copy (full disk) is no copy
        return false;
    }
    SetFileTime(out.get(), nullptr, nullptr, &info.ftLastWriteTime);
    return true;
}

UnicodeString firstLinkedLevel(const UnicodeString& folder, const UnicodeString& trustedBase) {
    UnicodeString linked;
    // A folder outside the base gets every level checked.
    forEachLevelBelow(folder, trustedBase, [&](const UnicodeString& level) {
        const DWORD attributes = linkLevelAttributes(level.c_str());
        if (linksElsewhere(level, attributes)) linked = level;
        return attributes != INVALID_FILE_ATTRIBUTES && linked.empty();
    });
    return linked;
}

const LevelRightsApi realLevelRightsApi = {::GetSecurityInfo, ::SetSecurityInfo, ::GetVolumeInformationW};
LevelRightsApi levelRightsApi = realLevelRightsApi;

namespace {

// A folder level opened as itself, never through a link, for reading its
// rights; every sharing, so that the check disturbs nobody.
UniqueFileHandle openLevel(const UnicodeString& path) {
    return UniqueFileHandle(CreateFileW(path.c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

bool isLink(HANDLE level) {
    bool link = true;
    if (linkByTag(level, link)) return link;
    // Without the tag (XP) every reparse point counts as a link.
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(level, &info)) return true;
    return (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// The owner and DACL of an open level; empty when they cannot be read.
LocalMemory<void> rightsOf(HANDLE level) {
    LocalMemory<void> descriptor;
    if (levelRightsApi.getSecurityInfo(level, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                       nullptr, nullptr, nullptr, nullptr, descriptor.put()) != ERROR_SUCCESS)
        descriptor.reset();
    return descriptor;
}

// The account of this process as a SID; empty when it cannot be read.
LocalMemory<void> processUser() {
    LocalMemory<void> sid;
    const std::wstring text = processUserSid();
    if (!text.empty()) ConvertStringSidToSidW(text.c_str(), sid.put());
    return sid;
}

bool volumeKeepsRights(const UnicodeString& root) {
    DWORD flags = 0;
    return levelRightsApi.getVolumeInformation(root.c_str(), nullptr, 0, nullptr, nullptr, &flags, nullptr, 0) &&
           (flags & FILE_PERSISTENT_ACLS);
}

}  // namespace

UnsafeLevel firstUnsafeLevel(const UnicodeString& folder,
                             CallableRef<bool(const UnicodeString&)> protectedByWindows) {
    UnicodeString path = folder;
    while (!path.empty() && path.back() == L'\\') path.pop_back();
    const size_t start = rootLength(path);
    const UnicodeString root = path.substr(0, start);
    const LocalMemory<void> user = processUser();
    // The rights of the level above the one judged (the root's above the
    // first), while that level is judged itself.
    LocalMemory<void> parentRights;
    bool parentJudged = false;
    bool volumeChecked = false;
    UnicodeString parentName = root;
    UnsafeLevel found;
    const auto stop = [&found](UnsafeLevel fault) {
        found = std::move(fault);
        return false;
    };
    bool first = true;
    forEachLevel(path, start, [&](const UnicodeString& level) {
        const DWORD attributes = linkLevelAttributes(level.c_str());
        const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
        if (linksElsewhere(level, attributes)) return stop({LevelFault::link, level});
        const bool judged = !protectedByWindows(level);
        if (judged && !volumeChecked) {
            // Without stored rights anybody may change anything there.
            if (!volumeKeepsRights(root)) return stop({LevelFault::othersCanChange, level});
            volumeChecked = true;
            if (first) {
                const UniqueFileHandle rootLevel = openLevel(root);
                if (rootLevel) parentRights = rightsOf(rootLevel.get());
                // A root whose rights cannot be read (a share's) is not
                // judged; its levels are.
                parentJudged = static_cast<bool>(parentRights);
            }
        }
        const bool othersMayDeleteIn =
            judged && parentJudged && othersHoldRights(parentRights.get(), FILE_DELETE_CHILD, user.get(), false);
        if (!exists) {
            // The run makes this level: where others may delete, what it
            // makes would not stay its own.
            if (othersMayDeleteIn) return stop({LevelFault::othersCanChange, parentName});
            return false;
        }
        parentJudged = false;
        if (judged) {
            const UniqueFileHandle opened = openLevel(level);
            if (!opened) return stop({LevelFault::othersCanChange, level});
            if (isLink(opened.get())) return stop({LevelFault::link, level});
            LocalMemory<void> rights = rightsOf(opened.get());
            if (!rights || othersHoldRights(rights.get(), kLevelChangeRights, user.get(), true) || othersMayDeleteIn)
                return stop({LevelFault::othersCanChange, level});
            parentRights = std::move(rights);
            parentJudged = true;
        }
        parentName = level;
        first = false;
        return true;
    });
    return found;
}

TakeOver takeOverLevel(const UnicodeString& path) {
    const UniqueFileHandle level(CreateFileW(path.c_str(), READ_CONTROL | WRITE_DAC | WRITE_OWNER | FILE_READ_ATTRIBUTES,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                             nullptr));
    if (!level) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? TakeOver::notNeeded : TakeOver::failed;
    }
    if (isLink(level.get())) return TakeOver::failed;
    const LocalMemory<void> user = processUser();
    const LocalMemory<void> rights = rightsOf(level.get());
    if (rights && !othersHoldRights(rights.get(), kLevelChangeRights, user.get(), true)) return TakeOver::notNeeded;
    // Unprotected: the entries that the parent hands down come back beside these.
    SecurityFromSddl wanted(L"O:BAD:(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)");
    if (wanted.failed() || !wanted.get()) return TakeOver::failed;
    PSECURITY_DESCRIPTOR descriptor = wanted.get()->lpSecurityDescriptor;
    PSID owner = nullptr;
    BOOL defaulted = FALSE, present = FALSE;
    PACL dacl = nullptr;
    if (!GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) ||
        !GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted))
        return TakeOver::failed;
    return levelRightsApi.setSecurityInfo(level.get(), SE_FILE_OBJECT,
                                          OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION |
                                              UNPROTECTED_DACL_SECURITY_INFORMATION,
                                          owner, nullptr, dacl, nullptr) == ERROR_SUCCESS
               ? TakeOver::taken
               : TakeOver::failed;
}

bool onlyAdministratorsWrite(const UnicodeString& folder,
                             CallableRef<bool(const UnicodeString&)> protectedByWindows) {
    UnicodeString path = folder;
    while (!path.empty() && path.back() == L'\\') path.pop_back();
    if (path.empty() || firstUnsafeLevel(path, protectedByWindows).fault != LevelFault::none) return false;
    if (protectedByWindows(path)) return true;
    const UniqueFileHandle opened = openLevel(path);
    if (!opened || isLink(opened.get())) return false;
    const LocalMemory<void> rights = rightsOf(opened.get());
    const LocalMemory<void> user = processUser();
    return rights && !othersHoldRights(rights.get(),
                                       FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_DELETE_CHILD | kLevelChangeRights,
                                       user.get(), true);
}

UnicodeString unguessablePart() {
    unsigned char bytes[4] = {};
    if (!RtlGenRandom(bytes, sizeof bytes)) {
        // Never seen to fail; should it, the name is still new (CREATE_NEW),
        // only easier to foresee.
        LARGE_INTEGER counter{};
        QueryPerformanceCounter(&counter);
        const DWORD mixed = counter.LowPart ^ (GetCurrentProcessId() << 16) ^ GetTickCount();
        memcpy(bytes, &mixed, sizeof bytes);
    }
    static const wchar_t digits[] = L"0123456789abcdef";
    UnicodeString text;
    for (unsigned char b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

namespace {

// FILE_RENAME_INFO and its class number, which XP's headers lack.
constexpr int kFileRenameInfo = 3;
struct RenameInfoHead {
    BOOLEAN replaceIfExists;
    HANDLE rootDirectory;
    DWORD fileNameLength;
};

BOOL(WINAPI* lookUpRenameByHandle())(HANDLE, int, LPVOID, DWORD) {
    using InfoByHandle = BOOL(WINAPI*)(HANDLE, int, LPVOID, DWORD);
    return exportAs<InfoByHandle>(kernel32Export("SetFileInformationByHandle"));
}

// Errors of a file system or platform that cannot rename through a handle
// (or cannot take the name in this form): the rename by name is tried.
bool renameByHandleUnsupported(DWORD error) {
    return error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION ||
           error == ERROR_CALL_NOT_IMPLEMENTED || error == ERROR_INVALID_NAME;
}

}  // namespace

BOOL(WINAPI* renameByHandleApi)(HANDLE file, int infoClass, LPVOID info, DWORD size) = lookUpRenameByHandle();

DWORD sharingForMoveOpenFile() { return FILE_SHARE_READ | (renameByHandleApi ? 0 : FILE_SHARE_DELETE); }

namespace {

// The platform's own form of a full path, which a rename through a handle
// takes as it is: "\??\C:\...", "\??\UNC\server\share\...".
UnicodeString ntPathOf(UnicodeString path) {
    const bool drive = path.size() >= 3 && path[1] == L':' && path[2] == L'\\';
    if (!drive && path.compare(0, 2, L"\\\\") != 0) {
        wchar_t full[MAX_PATH * 2] = {};
        const DWORD n = GetFullPathNameW(path.c_str(), MAX_PATH * 2, full, nullptr);
        if (n > 0 && n < MAX_PATH * 2) path.assign(full, n);
    }
    if (path.compare(0, 4, L"\\\\?\\") == 0) return L"\\??\\" + path.substr(4);
    if (path.compare(0, 2, L"\\\\") == 0) return L"\\??\\UNC\\" + path.substr(2);
    return L"\\??\\" + path;
}

}  // namespace

BOOL WINAPI moveOpenFile(HANDLE file, LPCWSTR from, LPCWSTR to, DWORD flags) {
    if (file && file != INVALID_HANDLE_VALUE && renameByHandleApi) {
        const UnicodeString target = ntPathOf(to);
        const size_t chars = target.size();
        // The platform's structure: the name follows the length, with a
        // terminator to spare.
        const size_t nameOffset = offsetof(RenameInfoHead, fileNameLength) + sizeof(DWORD);
        std::vector<unsigned char> buffer(std::max(sizeof(RenameInfoHead), nameOffset + (chars + 1) * sizeof(WCHAR)));
        RenameInfoHead head{};
        head.replaceIfExists = (flags & MOVEFILE_REPLACE_EXISTING) ? TRUE : FALSE;
        head.rootDirectory = nullptr;
        head.fileNameLength = static_cast<DWORD>(chars * sizeof(WCHAR));
        memcpy(buffer.data(), &head, sizeof head);
        memcpy(buffer.data() + nameOffset, target.c_str(), chars * sizeof(WCHAR));
        if (renameByHandleApi(file, kFileRenameInfo, buffer.data(), static_cast<DWORD>(buffer.size()))) return TRUE;
        const DWORD error = GetLastError();
        if (!renameByHandleUnsupported(error)) {
            SetLastError(error);
            return FALSE;
        }
    }
    return MoveFileExW(from, to, flags);
}

bool THeldLevels::hold(const UnicodeString& folder, const UnicodeString& base) {
    bool all = true;
    forEachLevelBelow(folder, base, [&](const UnicodeString& level) {
        for (const auto& entry : held_)
            if (lstrcmpiW(entry.first.c_str(), level.c_str()) == 0) return true;
        // A handle of attribute access alone would not count: the platform
        // weighs sharing only for handles that may read, write or delete.
        UniqueFileHandle handle(CreateFileW(level.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE,
                                            nullptr, OPEN_EXISTING,
                                            FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        if (!handle) {
            const DWORD error = GetLastError();
            if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) all = false;
            return false;
        }
        if (isLink(handle.get())) {
            all = false;
            return false;
        }
        held_.push_back({level, std::move(handle)});
        return true;
    });
    return all;
}

BOOL(WINAPI* setMitigationPolicyApi)(int policy, PVOID buffer, SIZE_T length) =
    exportAs<BOOL(WINAPI*)(int, PVOID, SIZE_T)>(kernel32Export("SetProcessMitigationPolicy"));

bool enforceRedirectionTrust() {
    // ProcessRedirectionTrustPolicy and its flag EnforceRedirectionTrust,
    // which the headers of older SDKs lack. Windows before 11 22H2 refuses
    // the policy number.
    constexpr int kProcessRedirectionTrustPolicy = 16;
    DWORD flags = 1;
    return setMitigationPolicyApi &&
           setMitigationPolicyApi(kProcessRedirectionTrustPolicy, &flags, sizeof flags) != FALSE;
}

bool makeFolderWithRights(const UnicodeString& path, const wchar_t* sddl) {
    // The rights converted and given at the creation as createFolderLevels
    // gives them to the topmost level it makes.
    SecurityFromSddl rights(sddl);
    if (rights.failed()) return false;
    if (accessRightsApi.createDirectory(path.c_str(), rights.get())) return true;
    if (GetLastError() != ERROR_ALREADY_EXISTS) return false;
    // An earlier run's folder, or one that somebody made before: it gets the
    // rights all the same, or it is not used.
    const DWORD existing = GetFileAttributesW(path.c_str());
    if (existing == INVALID_FILE_ATTRIBUTES || !(existing & FILE_ATTRIBUTE_DIRECTORY) ||
        (existing & FILE_ATTRIBUTE_REPARSE_POINT) || !rights.get())
        return false;
    const PSECURITY_DESCRIPTOR descriptor = rights.get()->lpSecurityDescriptor;
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    if (!GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) || !present) return false;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(descriptor, &control, &revision);
    const SECURITY_INFORMATION what = DACL_SECURITY_INFORMATION | ((control & SE_DACL_PROTECTED)
                                                                       ? PROTECTED_DACL_SECURITY_INFORMATION
                                                                       : UNPROTECTED_DACL_SECURITY_INFORMATION);
    return SetNamedSecurityInfoW(const_cast<LPWSTR>(path.c_str()), SE_FILE_OBJECT, what, nullptr, nullptr, dacl,
                                 nullptr) == ERROR_SUCCESS;
}

bool (*folderWithRights)(const UnicodeString& path, const wchar_t* sddl) = makeFolderWithRights;
