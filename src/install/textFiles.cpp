#include "install/textFiles.h"

#include <utility>

#include "install/folderRights.h"
#include "install/installRun.h"
#include "install/replaceFiles.h"
#include "lang/catalogue.h"
#include "system/Handles.h"
#include "system/accessRights.h"
#include "system/safeFiles.h"
#include "system/fileRetry.h"
#include "vcl/SysUtils.hpp"

DWORD(WINAPI* shortPathName)(LPCWSTR path, LPWSTR shortPath, DWORD size) = GetShortPathNameW;
BOOL(WINAPI* textFileFlush)(HANDLE file) = FlushFileBuffers;

namespace {

// The lines of a settings file, each ended by CR LF, in the ANSI code page.
AnsiString fileBytes(std::initializer_list<UnicodeString> lines) {
    UnicodeString text;
    for (const UnicodeString& line : lines) text += line + L"\r\n";
    return toAnsi(text);
}

// Writes one settings file with its log lines. `failureLine` is the log line
// for a file that cannot be written. Returns the number of failures, 0 or 1.
int saveLogged(InstallReporter& reporter, const AnsiString& bytes, const UnicodeString& path, TMessage failureLine,
               const std::wstring& rights = std::wstring()) {
    reporter.logLine(stringRes[msgCreatingFile] + path);
    DWORD error = 0;
    if (replaceFileWith(path, bytes, error, rights)) {
        reporter.logLine(stringRes[msgFileOk]);
        return 0;
    }
    reporter.logLine(stringRes[failureLine]);
    // The platform library's own wording, as the wizard always showed it.
    reporter.error(stringRes[msgFileNotCreated] + path + L"\n" + FileCreateErrorText(path, error));
    return 1;
}

// A file that would have to hold `path`, which the code page cannot carry:
// logged and shown, not written.
int refuseLogged(InstallReporter& reporter, const UnicodeString& file, const UnicodeString& path) {
    reporter.logLine(stringRes[msgCreatingFile] + file);
    reporter.logLine(stringRes[msgPathNotInCodePage] + path);
    reporter.error(stringRes[msgPathNotInCodePage] + path);
    return 1;
}

}  // namespace

bool replaceFileWith(const UnicodeString& path, const AnsiString& bytes, DWORD& error, const std::wstring& rights) {
    // As for the product files: only a file that replaces an earlier one
    // goes to the disk before the rename; a first one is left to the cache
    // (a flush costs a few milliseconds each, and a first installation writes
    // three of these).
    const bool earlierFile = GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    // The rights come with the file: moved over the old one, it keeps them.
    SecurityFromSddl security(rights);
    if (security.failed()) {
        error = ERROR_INVALID_SECURITY_DESCR;
        return false;
    }
    // The documents folder is every user's: the new file has a name that
    // nobody can take in advance, and it is moved in through the handle that
    // wrote it.
    UnicodeString temp;
    UniqueFileHandle file(createFreshSideFile(path, GENERIC_WRITE | DELETE, sharingForMoveOpenFile(), security.get(), temp));
    if (!file) {
        error = GetLastError();
        return false;
    }
    DWORD written = 0;
    if (!bytes.empty() &&
        (!WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
         written != bytes.size())) {
        error = GetLastError();
        // A short write without a code: the disk took no more.
        if (error == ERROR_SUCCESS) error = ERROR_DISK_FULL;
        file.reset();
        DeleteFileW(temp.c_str());
        return false;
    }
    // On the disk before the rename: see TFileReplacement::replaceAll.
    if (earlierFile) textFileFlush(file.get());
    if (!moveFreshFileOver(file.get(), temp, path, error)) {
        file.reset();
        DWORD ignored = 0;
        deleteFileRetrying(temp, true, ignored);
        return false;
    }
    return true;
}

bool ansiSafePath(const UnicodeString& path, UnicodeString& safe) {
    safe = path;
    if (survivesAnsiCodePage(path)) return true;
    DWORD n = shortPathName(path.c_str(), nullptr, 0);
    if (n == 0) return false;
    UnicodeString shortPath(n, L'\0');
    n = shortPathName(path.c_str(), &shortPath[0], n);
    if (n == 0 || n >= shortPath.size()) return false;
    shortPath.resize(n);
    if (!survivesAnsiCodePage(shortPath)) return false;
    safe = shortPath;
    return true;
}

UnicodeString lispLoadPath(const UnicodeString& installDir) {
    UnicodeString out;
    for (wchar_t c : installDir) {
        if (c == L'"') continue;
        out += (c == L'\\') ? L'/' : c;
    }
    return out;
}

int writeSettingsFiles(InstallReporter& reporter, const UnicodeString& installDir, const UnicodeString& documents,
                       bool allUsers, const UnicodeString& cadPath) {
    int failures = 0;
    failures += saveLogged(reporter, fileBytes({L"[PREFERENCES]", allUsers ? L"ALLUSERS=1" : L"ALLUSERS=0"}),
                           installDir + L"arvex.ini", msgFileNotCreated);

    UnicodeString cad;
    if (ansiSafePath(cadPath, cad)) {
        failures += saveLogged(reporter,
                               fileBytes({L"[PREFERENCES]", L"EDITOR=", L"EDITPARAMS=1", L"ASK_INFO=0",
                                          L"USE_INTERNAL_EDITOR=1", L"CAD_APP=" + cad, L"[DEFAULTS]",
                                          L"ACTRECNO=1"}),
                               documents + L"arvex.ini", msgFileNotCreated);
    } else {
        failures += refuseLogged(reporter, documents + L"arvex.ini", cadPath);
    }

    UnicodeString folder;
    if (ansiSafePath(installDir, folder)) {
        failures += saveLogged(reporter,
                               fileBytes({L"(vmon)", L"(arxload \"" + lispLoadPath(folder) + L"tolva.dll\")",
                                          L"(princ)"}),
                               documents + L"arvex.lsp", msgSeeLog, lispScriptRights(allUsers));
    } else {
        failures += refuseLogged(reporter, documents + L"arvex.lsp", installDir);
    }
    return failures;
}
