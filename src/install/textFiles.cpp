#include "install/textFiles.h"

#include <windows.h>

#include "install/uninstallRecord.h"
#include "lang/catalogue.h"
#include "vcl/Classes.hpp"
#include "vcl/SysUtils.hpp"
#include "wizard/mainDlgSrc.h"

namespace {

bool fitsAnsi(const UnicodeString& text) { return fromAnsi(toAnsi(text)) == text; }

// Saves `list` to `path` with its log lines. `failureLine` is the log line for
// a file that cannot be created.
void saveLogged(TmainDlg& form, TStringList& list, const UnicodeString& path, int failureLine) {
    form.Memo2->addLine(stringRes[21] + path);
    try {
        list.SaveToFile(path);
        form.Memo2->addLine(stringRes[22]);
    } catch (const EFCreateError& e) {
        ++form.errorCount;
        form.Memo2->addLine(stringRes[failureLine]);
        MessageDlg(stringRes[23] + path + L"\n" + e.Message, mtError, mbOK, 0);
    }
}

}  // namespace

UnicodeString ansiSafePath(const UnicodeString& path) {
    if (fitsAnsi(path)) return path;
    DWORD n = GetShortPathNameW(path.c_str(), nullptr, 0);
    if (n == 0) return path;
    UnicodeString shortPath(n, L'\0');
    n = GetShortPathNameW(path.c_str(), &shortPath[0], n);
    shortPath.resize(n);
    return n && fitsAnsi(shortPath) ? shortPath : path;
}

UnicodeString lispLoadPath(const UnicodeString& installDir) {
    UnicodeString out;
    for (wchar_t c : installDir) {
        if (c == L'"') continue;
        out += (c == L'\\') ? L'/' : c;
    }
    return out;
}

void writeSettingsFiles(TmainDlg& form, bool allUsers, const UnicodeString& documents) {
    const UnicodeString& installDir = form.installDir;
    TStringList list;
    list.Add(L"[PREFERENCES]");
    list.Add(allUsers ? L"ALLUSERS=1" : L"ALLUSERS=0");
    saveLogged(form, list, installDir + L"arvex.ini", 23);

    list.Clear();
    list.Add(L"[PREFERENCES]");
    list.Add(L"EDITOR=");
    list.Add(L"EDITPARAMS=1");
    list.Add(L"ASK_INFO=0");
    list.Add(L"USE_INTERNAL_EDITOR=1");
    list.Add(L"CAD_APP=" + ansiSafePath(form.edCADPath->Text()));
    list.Add(L"[DEFAULTS]");
    list.Add(L"ACTRECNO=1");
    saveLogged(form, list, documents + L"arvex.ini", 23);

    list.Clear();
    list.Add(L"(vmon)");
    list.Add(L"(arxload \"" + lispLoadPath(ansiSafePath(installDir)) + L"tolva.dll\")");
    list.Add(L"(princ)");
    saveLogged(form, list, documents + L"arvex.lsp", 24);
}

void writeUninstallRecord(const UnicodeString& installDir, const UnicodeString& documents,
                          const UnicodeString& startMenuPath, const UnicodeString& desktopLink) {
    TReadStringListFromIniFile record(installDir + L"unInstall.ini", L"defaults");
    record.writeValue(L"documentsPath", documents);
    record.writeValue(L"programPath", installDir);
    record.writeValue(L"startMenuPath", startMenuPath);
    record.writeValue(L"desktopIcon", desktopLink);
}
