/*
 * Shows modal message boxes, laid out in pixels from a dialog template built in memory, and runs
 * the system's file-open dialog. A box request fills a BoxState on the stack; runBox writes the
 * template and blocks while boxProc sizes the window, waits for a button and ends with its id.
 * MessageDlg and MessageDlgButtons ask messageDlgHook before they show anything, while
 * showMessageBox goes straight to the box. TOpenDialog makes its system calls through the
 * replaceable openDialogPlatform table.
 */
#include "vcl/Dialogs.hpp"

#include <cderr.h>
#include <commdlg.h>

#include <algorithm>
#include <vector>

#include "vcl/Forms.hpp"
#include "vcl/SysUtils.hpp"

namespace {

// The id is both the control's id and the box's result. The caption is only borrowed, so its text
// must outlive the call to runBox.
struct BoxButton {
    TMsgDlgBtn flag;
    int id;
    const wchar_t* caption;
};
// The platform library's German captions, in the VCL's button order.
const BoxButton kButtons[] = {
    {mbYes, IDYES, L"&Ja"}, {mbNo, IDNO, L"&Nein"}, {mbOK, IDOK, L"OK"}, {mbCancel, IDCANCEL, L"Abbrechen"}};

const wchar_t* titleFor(TMsgDlgType type) {
    switch (type) {
    case mtWarning: return L"Warnung";
    case mtError: return L"Fehler";
    case mtInformation: return L"Informationen";
    case mtConfirmation: return L"Bestätigen";
    default: return L"";
    }
}

// Null means no icon: boxProc then hides the icon control and starts the text at the left margin.
const wchar_t* iconFor(TMsgDlgType type) {
    switch (type) {
    case mtWarning: return IDI_EXCLAMATION;
    case mtError: return IDI_HAND;
    case mtInformation: return IDI_ASTERISK;
    case mtConfirmation: return IDI_QUESTION;
    default: return nullptr;
    }
}

constexpr int kTextId = 0xFFFF;  // where MessageBox keeps its text, too
constexpr int kIconId = 0xFFFE;

// The buttons point into kButtons or a vector of the calling function. At least one is required,
// as front() picks the default button and the first focus.
struct BoxState {
    UnicodeString text;
    TMsgDlgType type;
    std::vector<const BoxButton*> buttons;
    int escapeResult;
};

// Builds a DLGTEMPLATE in memory. Sizes are placeholders: the real layout is
// done in pixels when the dialog is initialised.
class TemplateWriter {
public:
    void word(WORD w) { bytes_.push_back(w); }
    void dword(DWORD d) { word(LOWORD(d)); word(HIWORD(d)); }
    void text(const wchar_t* s) {
        for (; *s; ++s) word(static_cast<WORD>(*s));
        word(0);
    }
    // Each item of a dialog template must start on a DWORD boundary. The buffer counts in WORDs,
    // so an odd size, say 21, gets one zero WORD to make 22.
    void align() {
        if (bytes_.size() % 2) word(0);
    }
    std::vector<WORD> bytes_;
};

// The 0xFFFF before the class says that a predefined class's atom follows instead of a name:
// 0x0080 is a button, 0x0082 a static control.
void addItem(TemplateWriter& w, DWORD style, WORD id, WORD classAtom, const wchar_t* text) {
    w.align();
    w.dword(style | WS_CHILD | WS_VISIBLE);
    w.dword(0);                      // extended style
    w.word(0); w.word(0); w.word(10); w.word(10);
    w.word(id);
    w.word(0xFFFF); w.word(classAtom);
    w.text(text);
    w.word(0);                       // no creation data
}

// Messages that arrive before WM_INITDIALOG find a null state, so only that case, which stores the
// pointer, and later ones may use it.
INT_PTR CALLBACK boxProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    auto* state = reinterpret_cast<BoxState*>(GetWindowLongPtrW(dlg, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG: {
        state = reinterpret_cast<BoxState*>(lp);
        SetWindowLongPtrW(dlg, DWLP_USER, lp);
        HWND textWnd = GetDlgItem(dlg, kTextId);
        SetWindowTextW(textWnd, state->text.c_str());
        // The text is measured in the dialog's own font; with another one the lines could wrap
        // differently from how the static control draws them.
        HFONT font = reinterpret_cast<HFONT>(SendMessageW(dlg, WM_GETFONT, 0, 0));
        HDC dc = GetDC(dlg);
        HGDIOBJ old = SelectObject(dc, font);
        // 420 pixels is the width at which lines wrap. DT_CALCRECT draws nothing: it shrinks the
        // width for shorter text and sets the bottom to the height needed.
        RECT text{0, 0, 420, 0};
        DrawTextW(dc, state->text.c_str(), static_cast<int>(state->text.size()), &text,
                  DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
        SelectObject(dc, old);
        ReleaseDC(dlg, dc);

        // Example: an icon, text of 200 x 16 and two buttons give textLeft 56, contentH 32,
        // textTop 20 and buttonsW 156. The client area becomes 268 x 93, with the buttons at y 56,
        // starting at x 56.
        const int margin = 12, icon = 32, btnW = 75, btnH = 25, gap = 6;
        bool hasIcon = iconFor(state->type) != nullptr;
        int textLeft = margin + (hasIcon ? icon + margin : 0);
        int contentH = std::max<int>(hasIcon ? icon : 0, text.bottom);
        int textTop = margin + (contentH - text.bottom) / 2;
        int nButtons = static_cast<int>(state->buttons.size());
        int buttonsW = nButtons * btnW + (nButtons - 1) * gap;
        int clientW = std::max<int>(textLeft + text.right + margin, buttonsW + 2 * margin);
        int buttonsTop = margin + contentH + margin;
        int clientH = buttonsTop + btnH + margin;

        HWND iconWnd = GetDlgItem(dlg, kIconId);
        if (hasIcon) {
            SendMessageW(iconWnd, STM_SETICON,
                         reinterpret_cast<WPARAM>(LoadIconW(nullptr, iconFor(state->type))), 0);
            MoveWindow(iconWnd, margin, margin, icon, icon, FALSE);
        } else {
            ShowWindow(iconWnd, SW_HIDE);
        }
        MoveWindow(textWnd, textLeft, textTop, text.right, text.bottom, FALSE);
        int x = (clientW - buttonsW) / 2;
        for (const BoxButton* b : state->buttons) {
            MoveWindow(GetDlgItem(dlg, b->id), x, buttonsTop, btnW, btnH, FALSE);
            x += btnW + gap;
        }
        // Turns the client size into a window size. The left and top edges come out negative,
        // hence the differences below.
        RECT frame{0, 0, clientW, clientH};
        AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongW(dlg, GWL_STYLE)), FALSE,
                           static_cast<DWORD>(GetWindowLongW(dlg, GWL_EXSTYLE)));
        int w = frame.right - frame.left, h = frame.bottom - frame.top;
        RECT area;
        HWND owner = GetWindow(dlg, GW_OWNER);
        if (owner && IsWindowVisible(owner)) GetWindowRect(owner, &area);
        else SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
        SetWindowPos(dlg, HWND_TOP, area.left + (area.right - area.left - w) / 2,
                     area.top + (area.bottom - area.top - h) / 2, w, h, 0);
        SetForegroundWindow(dlg);
        // The first button is the default one, as in the VCL's boxes.
        SetFocus(GetDlgItem(dlg, state->buttons.front()->id));
        // FALSE tells the dialog manager that the focus is already set; TRUE would let it choose
        // the control itself.
        return FALSE;
    }
    case WM_COMMAND: {
        int id = LOWORD(wp);
        // A real Cancel button arrives here too; escapeResult is IDCANCEL whenever one is shown,
        // so both ways give the same answer.
        if (id == IDCANCEL) {  // Esc or the title bar's close button
            EndDialog(dlg, state->escapeResult);
            return TRUE;
        }
        for (const BoxButton* b : state->buttons)
            if (b->id == id) {
                EndDialog(dlg, id);
                return TRUE;
            }
        break;
    }
    }
    return FALSE;
}

// Prefers the thread's active window, so a box raised over another dialog belongs to that one.
// Without an active window or a visible main form the box has no owner and is centred on the work
// area.
HWND boxOwner() {
    HWND active = GetActiveWindow();
    if (active) return active;
    TForm* main = Application ? Application->MainForm() : nullptr;
    return main && IsWindowVisible(main->Handle()) ? main->Handle() : nullptr;
}

int runBox(const UnicodeString& title, BoxState& state) {
    TMemo::flushAllPending();
    TemplateWriter w;
    w.dword(DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU);
    w.dword(0);
    // The item count must match the addItem calls below: icon, text and one for each button, so 4
    // for a Yes/No box.
    w.word(static_cast<WORD>(2 + state.buttons.size()));
    w.word(0); w.word(0); w.word(100); w.word(50);
    w.word(0);  // no menu
    w.word(0);  // standard dialog class
    w.text(title.c_str());
    // DS_SETFONT makes the point size and the typeface a required part of the header, right after
    // the title.
    w.word(8);
    w.text(L"Tahoma");
    addItem(w, SS_ICON, kIconId, 0x0082, L"");
    addItem(w, SS_LEFT | SS_NOPREFIX, kTextId, 0x0082, L"");
    for (const BoxButton* b : state.buttons)
        addItem(w, (b == state.buttons.front() ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | WS_TABSTOP,
                static_cast<WORD>(b->id), 0x0080, b->caption);
    INT_PTR result = DialogBoxIndirectParamW(GetModuleHandleW(nullptr),
                                             reinterpret_cast<LPCDLGTEMPLATEW>(w.bytes_.data()),
                                             boxOwner(), boxProc, reinterpret_cast<LPARAM>(&state));
    // A dialog that could not be created returns -1 or 0, which is answered as a cancel.
    return result > 0 ? static_cast<int>(result) : mrCancel;
}

}  // namespace

int showMessageBox(const UnicodeString& title, const UnicodeString& message, TMsgDlgType type,
                   TMsgDlgButtons buttons) {
    BoxState state{message, type, {}, IDOK};
    for (const BoxButton& b : kButtons)
        if (buttons & b.flag) state.buttons.push_back(&b);
    // Index 2 is the OK entry, so this depends on the order of kButtons.
    if (state.buttons.empty()) state.buttons.push_back(&kButtons[2]);
    // Esc answers Cancel, else No, else OK: the VCL's choice.
    state.escapeResult = (buttons & mbCancel) ? IDCANCEL : (buttons & mbNo) ? IDNO : IDOK;
    return runBox(title, state);
}

TMessageDlgHook messageDlgHook = nullptr;

// A nonzero answer from the hook replaces the box; zero lets it appear. The last parameter is
// ignored.
int MessageDlg(const UnicodeString& message, TMsgDlgType type, TMsgDlgButtons buttons, int) {
    if (messageDlgHook)
        if (int answer = messageDlgHook(message, type, buttons)) return answer;
    return showMessageBox(titleFor(type), message, type, buttons);
}

// Each result serves as a control id, so results must be distinct, positive and below kIconId. Any
// nonzero answer from the hook counts as mrCancel, and Esc gives IDCANCEL even when no button has
// that result.
int MessageDlgButtons(const UnicodeString& message, TMsgDlgType type, const std::vector<TDlgButton>& buttons) {
    if (messageDlgHook && messageDlgHook(message, type, mbCancel)) return mrCancel;
    std::vector<BoxButton> own;
    for (const TDlgButton& b : buttons) own.push_back({mbOK, b.result, b.caption.c_str()});
    if (own.empty()) return showMessageBox(titleFor(type), message, type, mbOK);
    BoxState state{message, type, {}, IDCANCEL};
    // Pointers are taken only once the vector is complete, since a growing vector would move its
    // elements and leave them dangling.
    for (const BoxButton& b : own) state.buttons.push_back(&b);
    return runBox(titleFor(type), state);
}

namespace {

// The file dialog's DLL, loaded at its first use and kept for the process's
// life: as an import it would be loaded, with the common controls that it
// imports, into every run, the unattended ones without a window included. By
// name, as an import would be: it is one of Windows' known DLLs, always taken
// from the system folder.
FARPROC comdlgExport(const char* name) {
    // Initialised once: a failed load is remembered as null and not tried again.
    static const HMODULE comdlg = LoadLibraryW(L"comdlg32.dll");
    return comdlg ? GetProcAddress(comdlg, name) : nullptr;
}

BOOL WINAPI systemGetOpenFileName(LPOPENFILENAMEW ofn) {
    auto call = reinterpret_cast<decltype(&GetOpenFileNameW)>(
        reinterpret_cast<void*>(comdlgExport("GetOpenFileNameW")));
    return call ? call(ofn) : FALSE;
}

DWORD WINAPI systemCommDlgExtendedError() {
    auto call = reinterpret_cast<decltype(&CommDlgExtendedError)>(
        reinterpret_cast<void*>(comdlgExport("CommDlgExtendedError")));
    // Without the DLL this code differs from FNERR_INVALIDFILENAME, so Execute returns false
    // without a second try.
    return call ? call() : CDERR_INITIALIZATION;
}

}  // namespace

const OpenDialogPlatform realOpenDialogPlatform = {systemGetOpenFileName, systemCommDlgExtendedError};
// Execute calls through this changeable copy; the constant above keeps the system functions for
// putting back.
OpenDialogPlatform openDialogPlatform = realOpenDialogPlatform;

// FileName is both the suggested name and the result; it stays unchanged unless a file is chosen.
bool TOpenDialog::Execute(HWND owner) {
    // The API wants null-terminated pairs with an extra null at the end: "Text|*.txt" becomes
    // "Text", null, "*.txt", null, null.
    std::vector<wchar_t> filter(Filter.begin(), Filter.end());
    for (auto& c : filter)
        if (c == L'|') c = L'\0';
    filter.push_back(L'\0');
    filter.push_back(L'\0');
    std::vector<wchar_t> file(32768, L'\0');
    // Copies at most 32767 characters, so a longer name is cut and the buffer keeps its
    // terminating null.
    std::copy_n(FileName.begin(), std::min(FileName.size(), file.size() - 1), file.begin());
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filter.data();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = static_cast<DWORD>(file.size());
    ofn.lpstrInitialDir = InitialDir.empty() ? nullptr : InitialDir.c_str();
    ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_NOCHANGEDIR;
    if (!openDialogPlatform.getOpenFileName(&ofn)) {
        // Windows checks the starting name before it shows anything and
        // answers FALSE, which would read as Cancel.
        if (openDialogPlatform.commDlgExtendedError() != FNERR_INVALIDFILENAME) return false;
        // Tries once more with an empty name, so an unusable suggestion still lets the user pick a
        // file.
        file[0] = L'\0';
        if (!openDialogPlatform.getOpenFileName(&ofn)) return false;
    }
    FileName = file.data();
    return true;
}
