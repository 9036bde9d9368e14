// Message boxes and the file-open dialog.
#pragma once
#include <windows.h>
#include <commdlg.h>

#include <functional>
#include <vector>

#include "vcl/Controls.hpp"

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn : unsigned { mbYes = 1, mbNo = 2, mbOK = 4, mbCancel = 8 };
using TMsgDlgButtons = unsigned;
enum TModalResult : int {
    mrNone = 0,
    mrOk = IDOK,
    mrCancel = IDCANCEL,
    mrYes = IDYES,
    mrNo = IDNO,
    mrRetry = IDRETRY
};

// A modal message box of our own: a standard dialog window (#32770) with the
// text in the static control 0xFFFF. Titles and button captions are the
// platform's German ones, whatever language the program's texts are in.
int MessageDlg(const UnicodeString& message, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext);

// Sees every MessageDlg box before it opens (the log file of a run). A
// nonzero result is taken as the box's answer and the box does not open at
// all (a run with nobody to answer it); 0 lets it open. It carries its own
// state (the log it writes to), so that nobody needs a global for it.
using TMessageDlgHook = std::function<int(const UnicodeString& message, TMsgDlgType type, TMsgDlgButtons buttons)>;
extern TMessageDlgHook messageDlgHook;

// One button of MessageDlgButtons: what it answers, and its caption.
struct TDlgButton {
    int result;
    UnicodeString caption;
};

// The same box with buttons of the caller's own captions (catalogue texts),
// in the order given, the first one the default; each answers its result.
// Esc and the title bar's close button answer mrCancel. messageDlgHook sees
// it as a box with a Cancel button; an answer of the hook reads as mrCancel.
int MessageDlgButtons(const UnicodeString& message, TMsgDlgType type, const std::vector<TDlgButton>& buttons);

// The same box with a title of the caller's choosing (the application's error box).
int showMessageBox(const UnicodeString& title, const UnicodeString& message, TMsgDlgType type,
                   TMsgDlgButtons buttons);

// The file dialog's platform calls, swapped by tests: Wine accepts starting
// names that Windows refuses.
struct OpenDialogPlatform {
    BOOL(WINAPI* getOpenFileName)(LPOPENFILENAMEW);
    DWORD(WINAPI* commDlgExtendedError)();
};
extern OpenDialogPlatform openDialogPlatform;
// Windows' own: the file dialog's DLL is loaded at the first call.
extern const OpenDialogPlatform realOpenDialogPlatform;

class TOpenDialog : public TObject {
public:
    // Pairs of description and pattern separated by '|'.
    UnicodeString Filter;
    UnicodeString InitialDir;
    UnicodeString FileName;
    // True when the user chose a file; FileName then holds its full path.
    // A FileName that the platform refuses as a starting name (a whole
    // command line, say) does not stop the dialog: it opens once more with
    // no name, in the same initial folder. The process's current folder
    // stays as it was.
    bool Execute(HWND owner);
};
