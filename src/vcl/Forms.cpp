#include "vcl/Forms.hpp"

#include <commctrl.h>

#include <algorithm>
#include <cstring>
#include <exception>

#include "vcl/Dialogs.hpp"
#include "vcl/Scaling.hpp"
#include "vcl/SysUtils.hpp"

namespace {
TApplication theApplication;
}
TApplication* Application = &theApplication;

HFONT vclFont(unsigned styles, int dpi) {
    // By DPI and style, live for the whole process: a form meets one DPI, or
    // a few when it is moved between monitors.
    struct Fonts {
        int dpi;
        HFONT byStyle[4];
    };
    static Fonts cache[8] = {};
    static size_t used = 0;
    Fonts* fonts = nullptr;
    for (size_t i = 0; i < used && !fonts; ++i)
        if (cache[i].dpi == dpi) fonts = &cache[i];
    if (!fonts) {
        // A ninth DPI (not met in practice) takes over the first entry,
        // whose fonts stay alive: controls may still hold them.
        fonts = &cache[used < 8 ? used++ : 0];
        *fonts = Fonts{dpi, {}};
    }
    styles &= 3;
    HFONT& font = fonts->byStyle[styles];
    if (!font) {
        LOGFONTW lf{};
        lf.lfHeight = -scaleToDpi(11, dpi);
        lf.lfWeight = (styles & fsBold) ? FW_BOLD : FW_NORMAL;
        lf.lfUnderline = (styles & fsUnderline) ? TRUE : FALSE;
        lf.lfCharSet = DEFAULT_CHARSET;
        static const wchar_t face[] = L"Tahoma";
        std::memcpy(lf.lfFaceName, face, sizeof face);
        font = CreateFontIndirectW(&lf);
    }
    return font;
}

// ---- TForm -----------------------------------------------------------------

TForm::TForm(const wchar_t* className, const UnicodeString& caption, int clientWidth, int clientHeight)
    : TWinControl(nullptr, className) {
    registerContainerClass(className);
    dpi_ = systemDpi();
    RECT frame = placement(clientWidth, clientHeight);
    CreateWindowExW(WS_EX_APPWINDOW, className, caption.c_str(), kStyle, frame.left, frame.top,
                    frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, GetModuleHandleW(nullptr),
                    static_cast<TWinControl*>(this));
    // A per-monitor aware window takes the DPI of the monitor it opened on,
    // which may differ from the system's; the children are not made yet.
    if (hwnd_ && windowDpi(hwnd_) != dpi_) {
        dpi_ = windowDpi(hwnd_);
        frame = placement(clientWidth, clientHeight);
        SetWindowPos(hwnd_, nullptr, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (hwnd_) SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(vclFont(0, dpi_)), FALSE);
    setDesignClient(clientWidth, clientHeight);
}

RECT TForm::placement(int clientWidth, int clientHeight) const {
    RECT r{0, 0, scaleToDpi(clientWidth, dpi_), scaleToDpi(clientHeight, dpi_)};
    adjustWindowRectForDpi(&r, kStyle, WS_EX_APPWINDOW, dpi_);
    int width = r.right - r.left, height = r.bottom - r.top;
    // poScreenCenter, kept inside the work area (clear of the task bar) as
    // far as it fits there: a form scaled for a high DPI may not.
    int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    RECT wanted{x, y, x + width, y + height};
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (GetMonitorInfoW(MonitorFromRect(&wanted, MONITOR_DEFAULTTOPRIMARY), &monitor)) {
        const RECT& work = monitor.rcWork;
        x = std::max(work.left, std::min<LONG>(x, work.right - width));
        y = std::max(work.top, std::min<LONG>(y, work.bottom - height));
    }
    return {x, y, x + width, y + height};
}

void TForm::applyDpi(int dpi, const RECT& suggested) {
    if (dpi != dpi_) changeDpi(dpi);
    SetWindowPos(hwnd_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    // Also where a container kept its size and so had no WM_SIZE to lay
    // out its children again.
    relayout(*this);
    InvalidateRect(hwnd_, nullptr, TRUE);
}

void TForm::relayout(TWinControl& container) {
    container.layoutChildren();
    for (const auto& child : container.Controls())
        if (auto* inner = child->asWinControl()) relayout(*inner);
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
    if (!closable_) return;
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
        if (auto* button = child->asBitBtn())
            if (wanted(*button)) return button;
        if (auto* container = child->asWinControl())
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
        TControl* control = TControl::fromHandle(msg.hwnd);
        TBitBtn* focused = control ? control->asBitBtn() : nullptr;
        press(focused ? focused : findButton(*this, [](const TBitBtn& b) { return b.Default(); }));
        return true;
    }
    case VK_ESCAPE:
        if (closable_) press(findButton(*this, [](const TBitBtn& b) { return b.Cancel; }));
        return true;
    }
    return false;
}

void TForm::setClosable(bool closable) {
    closable_ = closable;
    if (HMENU menu = GetSystemMenu(hwnd_, FALSE))
        EnableMenuItem(menu, SC_CLOSE, MF_BYCOMMAND | (closable ? MF_ENABLED : MF_GRAYED));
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
    if (msg == WM_NCCREATE) enableNonClientDpiScaling(hwnd_);
    // Moved to a monitor with another scale: Windows suggests the rectangle
    // (the same place at the new size), we lay the form out for the new DPI.
    if (msg == WM_DPICHANGED && lp) {
        applyDpi(LOWORD(wp), *reinterpret_cast<const RECT*>(lp));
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
    while (!terminated_) {
        if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // Nothing waiting: idle work until it is done, then a wait.
            if (!idle()) WaitMessage();
            continue;
        }
        if (msg.message == WM_QUIT) break;
        dispatch(msg);
    }
}

void TApplication::dispatch(MSG& msg) {
    // The platform's dialog navigation follows the z-order and needs a
    // dialog window; ours follows each control's TabOrder on a plain
    // window, so the dialog keys are handled here.
    if (msg.message == WM_KEYDOWN) {
        HWND top = GetAncestor(msg.hwnd, GA_ROOT);
        for (auto& form : forms_)
            if (form->Handle() == top) {
                if (form->dialogKey(msg)) return;
                break;
            }
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
}

void TApplication::ProcessMessages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        dispatch(msg);
    }
}

void waitHandlingMessages(DWORD milliseconds) {
    const DWORD start = GetTickCount();
    // What came before the wait would not wake it.
    Application->ProcessMessages();
    for (;;) {
        const DWORD passed = GetTickCount() - start;
        if (passed >= milliseconds) return;
        // Sent messages are handled by the wait's own peek too; a posted quit
        // message stays queued, so the rest of the wait sleeps past it.
        if (MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds - passed, QS_ALLINPUT) == WAIT_OBJECT_0) {
            MSG quit;
            if (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE)) {
                Sleep(milliseconds - std::min(milliseconds, GetTickCount() - start));
                return;
            }
            Application->ProcessMessages();
        }
    }
}

bool TApplication::idle() {
    if (!OnIdle) return false;
    bool done = true;
    try {
        OnIdle(this, done);
    } catch (...) {
        HandleException();
    }
    return !done;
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
