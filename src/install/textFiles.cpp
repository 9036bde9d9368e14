#include "install/textFiles.h"

#include <windows.h>

#include <utility>

#include "install/installRun.h"
#include "install/uninstallRecord.h"
#include "lang/catalogue.h"
#include "vcl/Classes.hpp"
#include "vcl/SysUtils.hpp"

namespace {

// Saves `list` to `path` with its log lines. `failureLine` is the log line for
// a file that cannot be created. Returns the number of failures, 0 or 1.
int saveLogged(InstallReporter& reporter, TStringList& list, const UnicodeString& path, TMessage failureLine) {
    reporter.logLine(stringRes[msgCreatingFile] + path);
    try {
        list.SaveToFile(path);
        reporter.logLine(stringRes[msgFileOk]);
        return 0;
    } catch (const EFCreateError& e) {
        reporter.logLine(stringRes[failureLine]);
        reporter.error(stringRes[msgFileNotCreated] + path + L"\n" + e.Message);
        return 1;
    }
}

}  // namespace

UnicodeString ansiSafePath(const UnicodeString& path) {
    if (survivesAnsiCodePage(path)) return path;
    DWORD n = GetShortPathNameW(path.c_str(), nullptr, 0);
    if (n == 0) return path;
    UnicodeString shortPath(n, L'\0');
    n = GetShortPathNameW(path.c_str(), &shortPath[0], n);
    shortPath.resize(n);
    return n && survivesAnsiCodePage(shortPath) ? shortPath : path;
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
    TStringList list;
    list.Add(L"[PREFERENCES]");
    list.Add(allUsers ? L"ALLUSERS=1" : L"ALLUSERS=0");
    failures += saveLogged(reporter, list, installDir + L"arvex.ini", msgFileNotCreated);

    list.Clear();
    list.Add(L"[PREFERENCES]");
    list.Add(L"EDITOR=");
    list.Add(L"EDITPARAMS=1");
    list.Add(L"ASK_INFO=0");
    list.Add(L"USE_INTERNAL_EDITOR=1");
    list.Add(L"CAD_APP=" + ansiSafePath(cadPath));
    list.Add(L"[DEFAULTS]");
    list.Add(L"ACTRECNO=1");
    failures += saveLogged(reporter, list, documents + L"arvex.ini", msgFileNotCreated);

    list.Clear();
    list.Add(L"(vmon)");
    list.Add(L"(arxload \"" + lispLoadPath(ansiSafePath(installDir)) + L"tolva.dll\")");
    list.Add(L"(princ)");
    failures += saveLogged(reporter, list, documents + L"arvex.lsp", msgSeeLog);
    return failures;
}

void writeUninstallRecord(const UnicodeString& installDir, const UnicodeString& documents,
                          const UnicodeString& startMenuPath, const UnicodeString& desktopLink) {
    TReadStringListFromIniFile record(installDir + L"unInstall.ini", L"defaults");
    const std::pair<const wchar_t*, const UnicodeString*> entries[] = {{L"documentsPath", &documents},
                                                                       {L"programPath", &installDir},
                                                                       {L"startMenuPath", &startMenuPath},
                                                                       {L"desktopIcon", &desktopLink}};
    for (const auto& [key, value] : entries)
        if (!value->empty()) record.writeValue(key, *value);
}
