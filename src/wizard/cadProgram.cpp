// The two path fields of the options page: the CAD program found through its
// registered open command, and the folder and file dialogs behind the two
// "..." buttons.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <algorithm>

#include "lang/catalogue.h"
#include "system/ComHolders.h"
#include "system/Helper.h"
#include "vcl/SysUtils.hpp"
#include "wizard/mainDlgSrc.h"

namespace {

const wchar_t kCadCommandKey[] = L"progeCAD.Drawing\\shell\\open\\command";
const wchar_t kCadCommandKeyMachine[] = L"SOFTWARE\\Classes\\progeCAD.Drawing\\shell\\open\\command";

// Selects the start folder once the dialog is up; `data` is its path.
int CALLBACK selectStartFolder(HWND dialog, UINT msg, LPARAM, LPARAM data) {
    if (msg == BFFM_INITIALIZED && data) SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, data);
    return 0;
}

}  // namespace

UnicodeString cadPathFromCommand(UnicodeString command) {
    if (command.empty() || command[0] != L'"') return command;
    command.erase(0, 1);
    size_t closing = command.find(L'"');
    if (closing != UnicodeString::npos) command.erase(closing, 1000);
    return command;
}

void TmainDlg::findCADProgram() {
    UnicodeString command = wizardPlatform.readRegistryString(HKEY_CLASSES_ROOT, kCadCommandKey);
    if (command.empty()) command = wizardPlatform.readRegistryString(HKEY_LOCAL_MACHINE, kCadCommandKeyMachine);
    // Control characters never reach a settings file.
    UnicodeString path = cadPathFromCommand(command);
    path.erase(std::remove_if(path.begin(), path.end(), [](wchar_t c) { return c < 0x20; }), path.end());
    edCADPath->SetText(path);
}

UnicodeString browseStartFolder(const UnicodeString& fieldText, const UnicodeString& fallback) {
    UnicodeString folder = fieldText;
    while (!DirectoryExists(folder)) {
        UnicodeString parent = ExcludeTrailingPathDelimiter(folder);
        size_t cut = parent.rfind(L'\\');
        if (cut != UnicodeString::npos) parent.erase(cut + 1);
        // Out of parents: an empty text, a drive that does not exist, or a
        // name without any backslash left.
        if (parent == folder || cut == UnicodeString::npos) return fallback;
        folder = parent;
    }
    return folder;
}

void TmainDlg::btnGetInstallFolderClick(TObject*) {
    UnicodeString prompt = stringRes[msgSelectFolder];
    UnicodeString start = ExpandFileName(browseStartFolder(edProgramPath->Text(), getProgramFilesFolder()));

    // The dialog's new style needs a single-threaded COM apartment.
    ComApartment com;
    wchar_t displayName[MAX_PATH] = {};
    BROWSEINFOW info{};
    info.hwndOwner = Handle();
    info.pidlRoot = nullptr;
    info.pszDisplayName = displayName;
    info.lpszTitle = prompt.c_str();
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE | BIF_EDITBOX | BIF_VALIDATE;
    info.lpfn = selectStartFolder;
    info.lParam = reinterpret_cast<LPARAM>(start.c_str());
    PidlHolder chosen;
    *chosen.out() = SHBrowseForFolderW(&info);
    if (!chosen.get()) return;
    wchar_t path[MAX_PATH] = {};
    if (!SHGetPathFromIDListW(chosen.get(), path)) return;
    edProgramPath->SetText(IncludeTrailingPathDelimiter(path));
}

void TmainDlg::btnGetCADPathClick(TObject*) {
    UnicodeString current = edCADPath->Text();
    OpenDialog1->Filter = L"exe files (*.exe)|*.EXE|Any file (*.*)|*.*";
    OpenDialog1->InitialDir = current;
    // Expanded as UTF-16: a round trip through the ANSI code page would turn
    // every character outside it into '?'.
    OpenDialog1->FileName = ExpandFileName(current);
    if (OpenDialog1->Execute(Handle())) edCADPath->SetText(OpenDialog1->FileName);
}
