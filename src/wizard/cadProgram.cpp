// The two path fields of the options page: the CAD program found through its
// registered open command, and the folder and file dialogs behind the two
// "..." buttons.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <cwchar>

#include "lang/catalogue.h"
#include "system/ComHolders.h"
#include "system/registryRead.h"
#include "system/shellFolders.h"
#include "vcl/SysUtils.hpp"
#include "wizard/mainDlg.h"

namespace {

UnicodeString withoutOuterBlanks(const UnicodeString& text) {
    size_t first = text.find_first_not_of(L' ');
    if (first == UnicodeString::npos) return UnicodeString();
    return text.substr(first, text.find_last_not_of(L' ') - first + 1);
}

struct FolderDialogState {
    UnicodeString start;  // selected once the dialog is up
    UnicodeString typed;  // a typed folder that does not exist yet, when taken
};

int CALLBACK folderDialogEvent(HWND dialog, UINT msg, LPARAM param, LPARAM data) {
    auto* state = reinterpret_cast<FolderDialogState*>(data);
    if (msg == BFFM_INITIALIZED && !state->start.empty())
        SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(state->start.c_str()));
    if (msg == BFFM_VALIDATEFAILEDW) {
        // Users type the new folder that "install" is to create. Returning
        // 0 closes the dialog (which then returns no item), anything else
        // keeps it open.
        UnicodeString typed = withoutOuterBlanks(reinterpret_cast<const wchar_t*>(param));
        if (!acceptsTypedFolder(typed)) return 1;
        state->typed = typed;
    }
    return 0;
}

}  // namespace

PIDLIST_ABSOLUTE(WINAPI* browseForFolder)(LPBROWSEINFOW info) = SHBrowseForFolderW;

void TmainDlg::findCADProgram() { edCADPath->SetText(registeredCadProgram()); }

bool acceptsTypedFolder(const UnicodeString& typed) {
    UnicodeString text = withoutOuterBlanks(typed);
    size_t rest;
    if (text.size() >= 3 && ((text[0] >= L'A' && text[0] <= L'Z') || (text[0] >= L'a' && text[0] <= L'z')) &&
        text[1] == L':' && text[2] == L'\\') {
        rest = 3;
    } else if (text.size() >= 5 && text.compare(0, 2, L"\\\\") == 0) {
        // Server and share, each named.
        size_t share = text.find(L'\\', 2);
        if (share == UnicodeString::npos || share == 2 || share + 1 >= text.size() || text[share + 1] == L'\\')
            return false;
        rest = 2;
    } else {
        return false;
    }
    for (size_t i = rest; i < text.size(); ++i)
        if (text[i] < L' ' || wcschr(L"<>:\"/|?*", text[i])) return false;
    return true;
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
    FolderDialogState state{start, UnicodeString()};
    info.lpfn = folderDialogEvent;
    info.lParam = reinterpret_cast<LPARAM>(&state);
    PidlHolder chosen;
    *chosen.out() = browseForFolder(&info);
    if (!state.typed.empty()) {
        edProgramPath->SetText(IncludeTrailingPathDelimiter(state.typed));
        return;
    }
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
