#include "vcl/Forms.hpp"

#include <commctrl.h>

#include <exception>

#include "vcl/Dialogs.hpp"
#include "vcl/SysUtils.hpp"

namespace {
TApplication theApplication;
}
TApplication* Application = &theApplication;

HFONT vclFont(unsigned styles) {
    static HFONT fonts[4] = {};
    styles &= 3;
    if (!fonts[styles]) {
        LOGFONTW lf{};
        lf.lfHeight = -11;
        lf.lfWeight = (styles & fsBold) ? FW_BOLD : FW_NORMAL;
        lf.lfUnderline = (styles & fsUnderline) ? TRUE : FALSE;
        lf.lfCharSet = DEFAULT_CHARSET;
        lstrcpyW(lf.lfFaceName, L"Tahoma");
        fonts[styles] = CreateFontIndirectW(&lf);
    }
    return fonts[styles];
}

// ---- TForm -----------------------------------------------------------------

TForm::TForm(const wchar_t* className, const UnicodeString& caption, int clientWidth, int clientHeight)
    : TWinControl(nullptr, className) {
    registerContainerClass(className);
    const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    RECT r{0, 0, clientWidth, clientHeight};
    AdjustWindowRectEx(&r, style, FALSE, 0);
    int width = r.right - r.left, height = r.bottom - r.top;
    // poScreenCenter
    int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    CreateWindowExW(WS_EX_APPWINDOW, className, caption.c_str(), style, x, y, width, height, nullptr,
                    nullptr, GetModuleHandleW(nullptr), static_cast<TWinControl*>(this));
    if (hwnd_) SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(vclFont(0)), FALSE);
    setDesignClient(clientWidth, clientHeight);
}

TForm::~TForm() {
    // Children go first, while the window they live in still exists.
    children_.clear();
}

void TForm::Show() {
    if (OnShow) {
        try {
            OnShow(this);
        } catch (...) {
            Application->HandleException();
        }
    }
    ShowWindow(hwnd_, SW_SHOW);
    UpdateWindow(hwnd_);
    SetForegroundWindow(hwnd_);
    std::vector<TWinControl*> stops;
    collectTabStops(stops);
    if (!stops.empty()) SetFocus(stops.front()->Handle());
}

void TForm::Close() {
    if (Application->MainForm() == this) {
        ShowWindow(hwnd_, SW_HIDE);
        Application->Terminate();
    } else {
        ShowWindow(hwnd_, SW_HIDE);
    }
}

void TForm::selectNext(bool forward) {
    std::vector<TWinControl*> stops;
    collectTabStops(stops);
    if (stops.empty()) return;
    HWND focus = GetFocus();
    int current = -1;
    for (size_t i = 0; i < stops.size() && current < 0; ++i)
        if (stops[i]->Handle() == focus || IsChild(stops[i]->Handle(), focus)) current = static_cast<int>(i);
    int n = static_cast<int>(stops.size());
    int next = current < 0 ? (forward ? 0 : n - 1) : (current + (forward ? 1 : n - 1)) % n;
    SetFocus(stops[static_cast<size_t>(next)]->Handle());
}

namespace {

TBitBtn* findButton(const TWinControl& parent, bool (*wanted)(const TBitBtn&)) {
    for (const auto& child : parent.Controls()) {
        if (auto* button = dynamic_cast<TBitBtn*>(child.get()))
            if (wanted(*button)) return button;
        if (auto* container = dynamic_cast<TWinControl*>(child.get()))
            if (TBitBtn* found = findButton(*container, wanted)) return found;
    }
    return nullptr;
}

void press(TBitBtn* button) {
    if (button && button->showing()) button->Click();
}

}  // namespace

bool TForm::dialogKey(const MSG& msg) {
    if (msg.message != WM_KEYDOWN) return false;
    switch (msg.wParam) {
    case VK_TAB:
        selectNext(GetKeyState(VK_SHIFT) >= 0);
        return true;
    case VK_RETURN: {
        // A multi-line edit (a memo) keeps its Enter, as the platform's
        // dialog manager leaves it to any control that asks for all keys: a
        // line break there, or a move to the next line when read-only.
        MSG asked = msg;
        if (SendMessageW(msg.hwnd, WM_GETDLGCODE, msg.wParam, reinterpret_cast<LPARAM>(&asked)) & DLGC_WANTALLKEYS)
            return false;
        auto* focused = dynamic_cast<TBitBtn*>(TControl::fromHandle(msg.hwnd));
        press(focused ? focused : findButton(*this, [](const TBitBtn& b) { return b.Default(); }));
        return true;
    }
    case VK_ESCAPE:
        press(findButton(*this, [](const TBitBtn& b) { return b.Cancel; }));
        return true;
    }
    return false;
}

void TForm::keepFocusOnATabStop() {
    std::vector<TWinControl*> stops;
    collectTabStops(stops);
    HWND focus = GetFocus();
    for (TWinControl* stop : stops)
        if (stop->Handle() == focus || IsChild(stop->Handle(), focus)) return;
    if (!stops.empty()) SetFocus(stops.front()->Handle());
}

LRESULT TForm::handleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_CLOSE) {
        Close();
        return 0;
    }
    // Lets an automation client (accessibility tools, the test driver) know
    // when everything it posted before has been handled: posted messages are
    // handled in order, so the echo of its ping comes after them. A modal box
    // pumps them too, so a ping also comes back while a box waits for input.
    static const UINT settlePing = RegisterWindowMessageW(L"VclSettlePing");
    if (msg == settlePing) {
        SetPropW(hwnd_, L"VclSettlePong", reinterpret_cast<HANDLE>(wp));
        return 0;
    }
    return TWinControl::handleMessage(msg, wp, lp);
}

// ---- TApplication ----------------------------------------------------------

TApplication::~TApplication() {
    mainForm_ = nullptr;
    forms_.clear();
}

void TApplication::Initialize() {
    // Loaded here rather than imported: a run without a window (unattended)
    // then never loads the common controls, nor the theming and the display
    // connection that they set up when loaded. Named without a folder on
    // purpose: the manifest's side-by-side dependency maps the name to
    // version 6 before any folder is searched, as it does for an import. Kept
    // loaded for the process's life: every control of the form lives on it.
    HMODULE comctl = LoadLibraryW(L"comctl32.dll");
    using InitFn = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
    auto init = comctl ? reinterpret_cast<InitFn>(reinterpret_cast<void*>(GetProcAddress(comctl, "InitCommonControlsEx")))
                       : nullptr;
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_STANDARD_CLASSES | ICC_BAR_CLASSES | ICC_WIN95_CLASSES};
    if (init) init(&icc);
}

void TApplication::Run() {
    if (!mainForm_ || terminated_) return;
    mainForm_->Show();
    MSG msg;
    while (!terminated_ && GetMessageW(&msg, nullptr, 0, 0) > 0) {
        // The platform's dialog navigation follows the z-order and needs a
        // dialog window; ours follows each control's TabOrder on a plain
        // window, so the dialog keys are handled here.
        if (msg.message == WM_KEYDOWN) {
            HWND top = GetAncestor(msg.hwnd, GA_ROOT);
            bool handled = false;
            for (auto& form : forms_)
                if (form->Handle() == top) {
                    handled = form->dialogKey(msg);
                    break;
                }
            if (handled) continue;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

void TApplication::Terminate() {
    if (!terminated_) PostQuitMessage(0);
    terminated_ = true;
}

UnicodeString TApplication::ExeName() const { return ParamStr(0); }

UnicodeString TApplication::Title() const {
    UnicodeString name = ExtractFileName(ExeName());
    size_t dot = name.rfind(L'.');
    return dot == UnicodeString::npos ? name : name.substr(0, dot);
}

void TApplication::ShowException(const Exception& e) {
    UnicodeString text = e.Message;
    if (!text.empty() && text.back() > L'.') text += L'.';
    showMessageBox(Title(), text, mtError, mbOK);
}

void TApplication::HandleException() {
    try {
        throw;
    } catch (const Exception& e) {
        ShowException(e);
    } catch (const std::exception& e) {
        ShowException(Exception(fromAnsi(e.what())));
    } catch (...) {
        ShowException(Exception(UnicodeString()));
    }
}
