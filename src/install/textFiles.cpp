#include "install/textFiles.h"

#include <utility>

#include "install/folderRights.h"
#include "install/installRun.h"
#include "install/replaceFiles.h"
#include "lang/catalogue.h"
#include "vcl/SysUtils.hpp"

DWORD(WINAPI* shortPathName)(LPCWSTR path, LPWSTR shortPath, DWORD size) = GetShortPathNameW;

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
