/*
 * Chooses the access rights for the folders a run creates, depending on whether their paths lie
 * below a folder that Windows protects. TWindowsFolders asks for those folders once, when it is
 * made; its tests then only compare path text through insideFolder. installFolderRights and
 * restartDeletionSafe build on these answers.
 */
#include "install/folderRights.h"

#include <windows.h>
#include <shlobj.h>

#include "system/shellFolders.h"
#include "system/accessRights.h"
#include "system/safeFiles.h"
#include "vcl/SysUtils.hpp"

bool insideFolder(const UnicodeString& path, UnicodeString folder) {
    if (folder.empty()) return false;
    // The closing backslash on both sides makes whole names match: "C:\Program Files (x86)\" is
    // not inside "C:\Program Files\", while the folder itself is.
    folder = IncludeTrailingPathDelimiter(folder);
    const UnicodeString full = IncludeTrailingPathDelimiter(path);
    return full.size() >= folder.size() && lstrcmpiW(full.substr(0, folder.size()).c_str(), folder.c_str()) == 0;
}

namespace {

// A 32-bit program on 64-bit Windows is told "Program Files (x86)"; the
// 64-bit folder is only in the environment.
UnicodeString nativeProgramFiles() {
    wchar_t native[MAX_PATH] = {};
    const DWORD n = GetEnvironmentVariableW(L"ProgramW6432", native, MAX_PATH);
    // 0 means the variable is not set, and MAX_PATH or more that the value did not fit; the empty
    // result then matches no path in insideFolder.
    return n > 0 && n < MAX_PATH ? UnicodeString(native, n) : UnicodeString();
}

}  // namespace

bool insideProgramFiles(const UnicodeString& folder) { return TWindowsFolders().inProgramFiles(folder); }

TWindowsFolders::TWindowsFolders()
    : programFiles_(shellFolderPath(CSIDL_PROGRAM_FILES)),
      programFilesX86_(shellFolderPath(CSIDL_PROGRAM_FILESX86)),
      programFilesNative_(nativeProgramFiles()),
      windows_(shellFolderPath(CSIDL_WINDOWS)) {}

bool TWindowsFolders::inProgramFiles(const UnicodeString& folder) const {
    return insideFolder(folder, programFiles_) || insideFolder(folder, programFilesX86_) ||
           insideFolder(folder, programFilesNative_);
}

bool TWindowsFolders::protect(const UnicodeString& folder) const {
    return inProgramFiles(folder) || insideFolder(folder, windows_);
}

std::wstring installFolderRights(const InstallFolders& f) {
    // Tested before allUsers, so an all-users run in there inherits too.
    if (insideProgramFiles(f.installDir)) return std::wstring();
    if (f.allUsers) return allUsersFolderRights;
    const std::wstring user = processUserSid();
    // Without the user's identifier the folder can only inherit as before.
    return user.empty() ? std::wstring() : perUserFolderRights(user);
}

std::wstring lispScriptRights(bool allUsers) { return allUsers ? readOnlyForUsersFileRights : std::wstring(); }

bool restartDeletionSafe(const UnicodeString& file) {
    return onlyAdministratorsWrite(ExtractFilePath(file), TWindowsFolders());
}
