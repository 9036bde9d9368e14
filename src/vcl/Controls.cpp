#include "vcl/Controls.hpp"

#include <commctrl.h>

#include <algorithm>

#include "vcl/Forms.hpp"
#include "vcl/Scaling.hpp"

namespace {

// The controls that have a window, by window: the messages that name a child
// window (WM_COMMAND, WM_CTLCOLOR..., WM_SETCURSOR) find its control here. A
// window property would do as well, but under Wine each lookup of one is a
// round trip to the window server, and these messages come with every paint
// and every move of the mouse. GUI thread only.
std::vector<std::pair<HWND, TControl*>> windowedControls;
// The control's name as a global atom, so that a test driver in another
// process can find a control by name (GetPropW + GlobalGetAtomNameW).
const wchar_t kNameProp[] = L"VclName";

HINSTANCE instance() { return GetModuleHandleW(nullptr); }

HBRUSH brushFor(TColor color) {
    // Live for the whole process; a form paints with a handful of colours.
    static std::vector<std::pair<COLORREF, HBRUSH>> brushes;
    COLORREF rgb = resolveColor(color);
    for (const auto& known : brushes)
        if (known.first == rgb) return known.second;
    HBRUSH brush = CreateSolidBrush(rgb);
    brushes.emplace_back(rgb, brush);
    return brush;
}

// A window class for a control that paints itself.
void registerPaintedClass(const wchar_t* className, WNDPROC proc) {
    WNDCLASSEXW wc{};
    if (GetClassInfoExW(instance(), className, &wc)) return;
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = proc;
    wc.hInstance = instance();
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = className;
    RegisterClassExW(&wc);
}

int nextControlId() {
    static int id = 1000;
    return ++id;
}

// WM_SETREDRAW as Windows handles it for every window: the window is told,
// and then the default handling, which keeps a window from drawing by taking
// its WS_VISIBLE away (and gives it back without drawing), is made sure of.
// Wine's edit control answers the message without passing it on: there an
// append with "redrawing off" drew the themed scroll bar each time.
void setRedraw(HWND hwnd, bool redraw) {
    SendMessageW(hwnd, WM_SETREDRAW, redraw, 0);
    const bool drawing = (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_VISIBLE) != 0;
    if (drawing != redraw) DefWindowProcW(hwnd, WM_SETREDRAW, redraw, 0);
}

}  // namespace

COLORREF resolveColor(TColor color) {
    return (color & 0x80000000u) ? GetSysColor(static_cast<int>(color & 0xFFu)) : color;
}

// ---- TControl --------------------------------------------------------------

TControl::TControl(TWinControl* parent, const wchar_t* name)
    : parent_(parent), name_(name ? name : L""), dpi_(parent ? parent->Dpi() : kDesignDpi) {}

TControl::~TControl() {
    windowedControls.erase(std::remove_if(windowedControls.begin(), windowedControls.end(),
                                          [this](const std::pair<HWND, TControl*>& e) { return e.second == this; }),
                           windowedControls.end());
    if (hwnd_) {
        RemovePropW(hwnd_, kNameProp);
        DestroyWindow(hwnd_);
    }
    if (nameAtom_) GlobalDeleteAtom(nameAtom_);
}

void TControl::create(const wchar_t* className, DWORD style, DWORD exStyle) {
    className_ = className;
    style_ = style;
    exStyle_ = exStyle;
    // Numbered in the order the controls are made, whenever the window comes.
    id_ = nextControlId();
    if (visible_) createWindow();
}

void TControl::createWindow() {
    if (hwnd_ || !className_ || (parent_ && !parent_->Handle())) return;
    HWND parentWnd = parent_ ? parent_->Handle() : nullptr;
    hwnd_ = CreateWindowExW(exStyle_, className_, text_.c_str(),
                            WS_CHILD | WS_CLIPSIBLINGS | style_ | (visible_ ? WS_VISIBLE : 0) |
                                (enabled_ ? 0 : WS_DISABLED),
                            0, 0, 0, 0, parentWnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id_)), instance(),
                            this);
    if (!hwnd_) return;
    text_.clear();
    windowedControls.emplace_back(hwnd_, this);
    if (!name_.empty()) {
        nameAtom_ = GlobalAddAtomW(name_.c_str());
        SetPropW(hwnd_, kNameProp, reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(nameAtom_)));
    }
    SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(vclFont(fontStyles_, dpi_)), FALSE);
    // Creation order is z-order, first on top, as in a dialog template: at
    // the bottom, or, made later than its siblings, above the first sibling
    // made after it.
    HWND insertAfter = HWND_BOTTOM;
    if (parent_) {
        bool later = false;
        for (const auto& sibling : parent_->Controls()) {
            if (sibling.get() == this) {
                later = true;
            } else if (later && sibling->hwnd_) {
                insertAfter = GetWindow(sibling->hwnd_, GW_HWNDPREV);
                if (!insertAfter) insertAfter = HWND_TOP;
                break;
            }
        }
    }
    if (insertAfter != hwnd_)
        SetWindowPos(hwnd_, insertAfter, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    windowCreated();
}

void TControl::windowCreated() {
    // Made before its bounds were known only when it waited for its window.
    if (design96_.right != design96_.left || design96_.bottom != design96_.top) place();
}

TControl* TControl::fromHandle(HWND hwnd) {
    if (!hwnd) return nullptr;
    for (const auto& e : windowedControls)
        if (e.first == hwnd) return e.second;
    return nullptr;
}

void TControl::SetBounds(int left, int top, int width, int height) {
    design96_ = {left, top, left + width, top + height};
    design_ = scaleRectToDpi(design96_, dpi_);
    place();
}

void TControl::place() {
    int dx = 0, dy = 0;
    if (parent_ && parent_->Handle()) {
        RECT client;
        GetClientRect(parent_->Handle(), &client);
        if (parent_->designClient.cx) {
            dx = client.right - parent_->designClient.cx;
            dy = client.bottom - parent_->designClient.cy;
        }
    }
    applyAnchors(dx, dy);
}

void TControl::recordDesignBounds() { design_ = BoundsRect(); }

void TControl::changeDpi(int dpi) {
    dpi_ = dpi;
    design_ = scaleRectToDpi(design96_, dpi);
    if (hwnd_) SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(vclFont(fontStyles_, dpi)), TRUE);
}

RECT TControl::BoundsRect() const {
    RECT r{};
    if (!hwnd_) return r;
    GetWindowRect(hwnd_, &r);
    HWND parentWnd = GetParent(hwnd_);
    if (parentWnd && (GetWindowLongW(hwnd_, GWL_STYLE) & WS_CHILD))
        MapWindowPoints(nullptr, parentWnd, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

void TControl::applyAnchors(int dx, int dy) {
    if (!hwnd_) return;
    int left = design_.left, top = design_.top;
    int width = design_.right - design_.left, height = design_.bottom - design_.top;
    bool l = Anchors & akLeft, r = Anchors & akRight, t = Anchors & akTop, b = Anchors & akBottom;
    if (l && r) width += dx;
    else if (r) left += dx;
    else if (!l) left += dx / 2;
    if (t && b) height += dy;
    else if (b) top += dy;
    else if (!t) top += dy / 2;
    MoveWindow(hwnd_, left, top, std::max(width, 0), std::max(height, 0), TRUE);
}

bool TControl::Visible() const { return hwnd_ ? (GetWindowLongW(hwnd_, GWL_STYLE) & WS_VISIBLE) != 0 : visible_; }

void TControl::SetVisible(bool visible) {
    // Made hidden, with its children, and then shown: they are not drawn
    // one by one as they come.
    if (visible && !hwnd_) createWindow();
    visible_ = visible;
    if (hwnd_) ShowWindow(hwnd_, visible ? SW_SHOW : SW_HIDE);
}

bool TControl::Enabled() const { return hwnd_ ? IsWindowEnabled(hwnd_) != FALSE : enabled_; }

void TControl::SetEnabled(bool enabled) {
    enabled_ = enabled;
    if (hwnd_) EnableWindow(hwnd_, enabled);
}

UnicodeString TControl::Caption() const {
    if (!hwnd_) return text_;
    int n = GetWindowTextLengthW(hwnd_);
    UnicodeString text(static_cast<size_t>(n) + 1, L'\0');
    n = GetWindowTextW(hwnd_, &text[0], n + 1);
    text.resize(static_cast<size_t>(n));
    return text;
}

void TControl::SetCaption(const UnicodeString& text) {
    // As the VCL does: the same text again is no change. An edit control
    // would lay out its whole text anew (the licence is 10 KB) and send its
    // change notification for nothing.
    if (!hwnd_) text_ = text;
    else if (Caption() != text) SetWindowTextW(hwnd_, text.c_str());
}

void TControl::SetFontStyle(unsigned styles) {
    fontStyles_ = styles;
    if (hwnd_) SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(vclFont(styles, dpi_)), TRUE);
}

void TControl::BringToFront() {
    if (hwnd_) SetWindowPos(hwnd_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TControl::Click() {
    if (!OnClick) return;
    try {
        OnClick(this);
    } catch (...) {
        Application->HandleException();
    }
}

// ---- TWinControl -----------------------------------------------------------

TWinControl::~TWinControl() {
    children_.clear();
    // DestroyWindow still sends messages; without this the window procedure
    // would make a virtual call on an object that is half destroyed.
    if (hwnd_) SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
}

void TWinControl::registerContainerClass(const wchar_t* className) {
    WNDCLASSEXW wc{};
    if (GetClassInfoExW(instance(), className, &wc)) return;
    wc.cbSize = sizeof wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = containerProc;
    wc.hInstance = instance();
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hIcon = LoadIconW(instance(), L"MAINICON");
    wc.lpszClassName = className;
    RegisterClassExW(&wc);
}

LRESULT CALLBACK TWinControl::containerProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
        static_cast<TWinControl*>(cs->lpCreateParams)->hwnd_ = hwnd;
    }
    auto* self = reinterpret_cast<TWinControl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self || msg == WM_NCDESTROY) {
        if (msg == WM_NCDESTROY) SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        return DefWindowProcW(hwnd, msg, wp, lp);
    }
    return self->handleMessage(msg, wp, lp);
}

LRESULT TWinControl::handleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_COMMAND:
        // BN_CLICKED and STN_CLICKED are both 0.
        if (lp && HIWORD(wp) == BN_CLICKED) {
            if (TControl* child = fromHandle(reinterpret_cast<HWND>(lp))) child->Click();
            return 0;
        }
        break;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
        if (TControl* child = fromHandle(reinterpret_cast<HWND>(lp))) {
            HDC dc = reinterpret_cast<HDC>(wp);
            SetTextColor(dc, resolveColor(child->FontColor()));
            SetBkColor(dc, resolveColor(child->Color()));
            return reinterpret_cast<LRESULT>(brushFor(child->Color()));
        }
        break;
    case WM_SETCURSOR: {
        TControl* child = fromHandle(reinterpret_cast<HWND>(wp));
        if (child && child->HandCursor() && LOWORD(lp) == HTCLIENT) {
            SetCursor(LoadCursorW(nullptr, IDC_HAND));
            return TRUE;
        }
        break;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd_, &ps);
        RECT client;
        GetClientRect(hwnd_, &client);
        paintBackground(dc, client);
        EndPaint(hwnd_, &ps);
        return 0;
    }
    case WM_SIZE:
        layoutChildren();
        return 0;
    }
    return DefWindowProcW(hwnd_, msg, wp, lp);
}

void TWinControl::windowCreated() {
    TControl::windowCreated();
    for (auto& child : children_) child->createWindow();
}

void TWinControl::paintBackground(HDC dc, const RECT& client) { FillRect(dc, &client, brushFor(color_)); }

void TWinControl::setDesignClient(int width, int height) {
    designClient96_ = {width, height};
    // A panel's client is its own rectangle: scaled edge by edge like it, so
    // that its children start unmoved by their anchors.
    designClient = {scaleToDpi(design96_.left + width, dpi_) - scaleToDpi(design96_.left, dpi_),
                    scaleToDpi(design96_.top + height, dpi_) - scaleToDpi(design96_.top, dpi_)};
}

void TWinControl::changeDpi(int dpi) {
    TControl::changeDpi(dpi);
    if (designClient96_.cx) setDesignClient(designClient96_.cx, designClient96_.cy);
    for (auto& child : children_) child->changeDpi(dpi);
}

void TWinControl::layoutChildren() {
    if (!hwnd_ || !designClient.cx) return;
    RECT client;
    GetClientRect(hwnd_, &client);
    int dx = client.right - designClient.cx, dy = client.bottom - designClient.cy;
    for (auto& child : children_) child->applyAnchors(dx, dy);
}

bool TWinControl::showing() const {
    for (HWND h = hwnd_; h; h = GetParent(h)) {
        if (!(GetWindowLongW(h, GWL_STYLE) & WS_VISIBLE) || !IsWindowEnabled(h)) return false;
        if (!(GetWindowLongW(h, GWL_STYLE) & WS_CHILD)) break;
    }
    return hwnd_ != nullptr;
}

void TWinControl::collectTabStops(std::vector<TWinControl*>& out) {
    // Sorted by insertion, equal tab orders staying in creation order: a
    // container has a handful of children, and the library's stable sort
    // brought its merge code and buffer into the exe for them.
    std::vector<TWinControl*> ordered;
    for (auto& child : children_)
        if (auto* win = child->asWinControl()) {
            auto at = ordered.end();
            while (at != ordered.begin() && (*(at - 1))->TabOrder > win->TabOrder) --at;
            ordered.insert(at, win);
        }
    for (TWinControl* win : ordered) {
        if (!win->Visible() || !win->Enabled()) continue;
        if (!win->children_.empty()) win->collectTabStops(out);
        else if (win->TabStop) out.push_back(win);
    }
}

// ---- concrete controls -----------------------------------------------------

TPanel::TPanel(TWinControl* parent, const wchar_t* name, bool hidden) : TWinControl(parent, name) {
    registerContainerClass(L"TPanel");
    TabStop = false;
    visible_ = !hidden;
    create(L"TPanel", WS_CLIPCHILDREN);
}

void TPanel::paintBackground(HDC dc, const RECT& client) {
    TWinControl::paintBackground(dc, client);
    if (BevelOuter) {
        RECT r = client;
        DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT);
    }
}

TLabel::TLabel(TWinControl* parent, const wchar_t* name) : TControl(parent, name) {
    create(L"STATIC", SS_LEFT | SS_NOTIFY | SS_NOPREFIX);
}

void TLabel::SetCaptionSized(const UnicodeString& text) {
    SetCaption(text);
    if (!AutoSize) return;
    sizePending_ = !hwnd_;
    if (sizePending_) return;
    // A caption measured already, at this DPI and still at its size, is not
    // measured and moved again.
    if (text == sizedText_ && sizedDpi_ == dpi_ && design_.right - design_.left == sizedWidth_ &&
        design_.bottom - design_.top == sizedHeight_)
        return;
    HDC dc = GetDC(hwnd_);
    HGDIOBJ old = SelectObject(dc, vclFont(fontStyles_, dpi_));
    RECT r{0, 0, 0, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_NOPREFIX | DT_SINGLELINE);
    SelectObject(dc, old);
    ReleaseDC(hwnd_, dc);
    const LONG height = std::max<LONG>(r.bottom, scaleToDpi(13, dpi_));
    design_.right = design_.left + r.right;
    design_.bottom = design_.top + height;
    sizedText_ = text;
    sizedDpi_ = dpi_;
    sizedWidth_ = r.right;
    sizedHeight_ = height;
    SetWindowPos(hwnd_, nullptr, 0, 0, r.right, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TLabel::windowCreated() {
    TControl::windowCreated();
    if (sizePending_) SetCaptionSized(Caption());
}

void TLabel::changeDpi(int dpi) {
    TControl::changeDpi(dpi);
    // Text does not grow exactly with the DPI: measured again in the new font.
    if (AutoSize) SetCaptionSized(Caption());
}

LRESULT CALLBACK TShape::proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        if (auto* self = static_cast<TShape*>(fromHandle(hwnd))) {
            RECT r;
            GetClientRect(hwnd, &r);
            HBRUSH brush = brushFor(self->BrushColor);
            FillRect(dc, &r, brush);
            HBRUSH pen = brushFor(self->PenColor);
            FrameRect(dc, &r, pen);
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    if (msg == WM_ERASEBKGND) return 1;
    return DefWindowProcW(hwnd, msg, wp, lp);
}

TShape::TShape(TWinControl* parent, const wchar_t* name) : TControl(parent, name) {
    registerPaintedClass(L"TShape", proc);
    create(L"TShape", 0);
}

LRESULT CALLBACK TImage::proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* self = static_cast<TImage*>(fromHandle(hwnd));
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT r;
        GetClientRect(hwnd, &r);
        HWND parent = GetParent(hwnd);
        HBRUSH bg = reinterpret_cast<HBRUSH>(SendMessageW(parent, WM_CTLCOLORSTATIC,
                                                          reinterpret_cast<WPARAM>(dc),
                                                          reinterpret_cast<LPARAM>(hwnd)));
        FillRect(dc, &r, bg ? bg : GetSysColorBrush(COLOR_BTNFACE));
        if (self && self->bitmap_) {
            BITMAP bm{};
            GetObjectW(self->bitmap_, sizeof bm, &bm);
            HDC mem = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(mem, self->bitmap_);
            // Averaged, not pixel-doubled, when the form's DPI enlarges it.
            SetStretchBltMode(dc, HALFTONE);
            SetBrushOrgEx(dc, 0, 0, nullptr);
            int width = self->Stretch ? r.right : scaleToDpi(bm.bmWidth, self->dpi_);
            int height = self->Stretch ? r.bottom : scaleToDpi(bm.bmHeight, self->dpi_);
            if (width == bm.bmWidth && height == bm.bmHeight)
                BitBlt(dc, 0, 0, width, height, mem, 0, 0, SRCCOPY);
            else
                StretchBlt(dc, 0, 0, width, height, mem, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
            SelectObject(mem, old);
            DeleteDC(mem);
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_LBUTTONUP:
        if (self) self->Click();
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

TImage::TImage(TWinControl* parent, const wchar_t* name) : TControl(parent, name) {
    registerPaintedClass(L"TImage", proc);
    create(L"TImage", 0);
}

TImage::~TImage() {
    if (bitmap_) DeleteObject(bitmap_);
}

void TImage::loadBitmapResource(const wchar_t* resourceName) {
    if (bitmap_) DeleteObject(bitmap_);
    bitmap_ = static_cast<HBITMAP>(LoadImageW(instance(), resourceName, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    invalidate();
}

TBitBtn::TBitBtn(TWinControl* parent, const wchar_t* name) : TButtonControl(parent, name) {
    create(L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP);
}

void TBitBtn::SetDefault(bool isDefault) {
    default_ = isDefault;
    if (hwnd_) SendMessageW(hwnd_, BM_SETSTYLE, isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

void TBitBtn::windowCreated() {
    TButtonControl::windowCreated();
    if (default_) SetDefault(true);
}

TCheckBox::TCheckBox(TWinControl* parent, const wchar_t* name) : TButtonControl(parent, name) {
    create(L"BUTTON", BS_AUTOCHECKBOX | WS_TABSTOP);
}

bool TCheckBox::Checked() const { return hwnd_ ? SendMessageW(hwnd_, BM_GETCHECK, 0, 0) == BST_CHECKED : checked_; }

void TCheckBox::SetChecked(bool checked) {
    checked_ = checked;
    if (hwnd_) SendMessageW(hwnd_, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void TCheckBox::windowCreated() {
    TButtonControl::windowCreated();
    if (checked_) SendMessageW(hwnd_, BM_SETCHECK, BST_CHECKED, 0);
}

TEdit::TEdit(TWinControl* parent, const wchar_t* name) : TWinControl(parent, name) {
    color_ = clWindow;
    create(L"EDIT", ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE);
}

TMemo::TMemo(TWinControl* parent, const wchar_t* name, bool readOnly, bool border)
    : TWinControl(parent, name) {
    color_ = clWindow;
    create(L"EDIT",
           ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN | WS_VSCROLL | WS_HSCROLL |
               WS_TABSTOP | (readOnly ? ES_READONLY : 0),
           border ? WS_EX_CLIENTEDGE : 0);
}

void TMemo::windowCreated() {
    // No 32 KB default cap on what the log can hold.
    SendMessageW(hwnd_, EM_SETLIMITTEXT, 0, 0);
    TWinControl::windowCreated();
}

namespace {
std::vector<TMemo*> memosUpdating;  // GUI thread only
// Often enough to be seen going on (four times a second), rarely enough to
// cost little: each show costs about 11 ms under Wine, where the edit control
// draws its scroll bar on every append. A run of a fifth of a second shows
// its lines once, with its summary.
constexpr DWORD kShowInterval = 250;
}  // namespace

DWORD(WINAPI* memoClock)() = &GetTickCount;

void TMemo::appendNow(const UnicodeString& text) {
    if (text.empty()) return;
    if (!hwnd_) {
        text_ += text;
        return;
    }
    const DWORD end = static_cast<DWORD>(GetWindowTextLengthW(hwnd_));
    // After an append the caret is at the end already. Placing it there
    // again still costs the edit control about a fifth of the append under
    // Wine, and the log pane takes several appends during each run; a
    // selection of the user's is still moved out of the way.
    DWORD from = 0, to = 0;
    SendMessageW(hwnd_, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    if (from != end || to != end) SendMessageW(hwnd_, EM_SETSEL, end, end);
    SendMessageW(hwnd_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
}

void TMemo::Clear() {
    // An empty pane is left alone: told to be empty, the edit control draws
    // itself and its scroll bar again.
    if (hwnd_ ? GetWindowTextLengthW(hwnd_) == 0 : text_.empty()) return;
    SetCaption(UnicodeString());
}

void TMemo::addLine(const UnicodeString& line) {
    if (!updating_) {
        appendNow(line + L"\r\n");
        return;
    }
    pending_ += line + L"\r\n";
    if (memoClock() - shownAt_ >= kShowInterval) showPending();
}

// Without redrawing, the edit control takes the text and its new scroll
// ranges but draws nothing; its text is then painted alone. Only a pane that
// is shown: WM_SETREDRAW TRUE would show a hidden one.
void TMemo::appendTextOnly(const UnicodeString& text) {
    if (!hwnd_ || text.empty()) return appendNow(text);
    if (!(GetWindowLongPtrW(hwnd_, GWL_STYLE) & WS_VISIBLE)) return appendNow(text);
    setRedraw(hwnd_, false);
    appendNow(text);
    setRedraw(hwnd_, true);
    InvalidateRect(hwnd_, nullptr, TRUE);
    frameBehind_ = true;
}

// The frame that the appends left behind, drawn with the next paint.
void TMemo::catchUp() {
    if (frameBehind_ && hwnd_) RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME);
    frameBehind_ = false;
}

void TMemo::showPending() {
    appendTextOnly(pending_);
    pending_.clear();
    if (hwnd_) UpdateWindow(hwnd_);
    shownAt_ = memoClock();
}

void TMemo::beginUpdate() {
    if (updating_++ == 0) {
        memosUpdating.push_back(this);
        shownAt_ = memoClock();
    }
}

void TMemo::endUpdate() {
    if (updating_ == 0 || --updating_ > 0) return;
    appendNow(pending_);
    pending_.clear();
    catchUp();
    memosUpdating.erase(std::remove(memosUpdating.begin(), memosUpdating.end(), this), memosUpdating.end());
}

void TMemo::flushAllPending() {
    for (TMemo* memo : memosUpdating) {
        memo->appendTextOnly(memo->pending_);
        memo->pending_.clear();
        // Text and frame drawn together by the box's own message loop,
        // before the box shows.
        memo->catchUp();
    }
}

int TMemo::lineCount() const {
    UnicodeString text = Caption();
    int lines = 0;
    for (size_t pos = 0; (pos = text.find(L"\r\n", pos)) != UnicodeString::npos; pos += 2) ++lines;
    return lines;
}

TStatusBar::TStatusBar(TWinControl* parent, const wchar_t* name) : TWinControl(parent, name) {
    TabStop = false;
    // Placed by us: the control's own placement would size it to its font.
    create(STATUSCLASSNAMEW, SBARS_SIZEGRIP | CCS_NOPARENTALIGN | CCS_NORESIZE);
    applyAnchors(0, 0);
}

void TStatusBar::SetHeight(int height) {
    height_ = height;
    applyAnchors(0, 0);
}

void TStatusBar::applyAnchors(int, int) {
    if (!hwnd_ || !GetParent(hwnd_)) return;
    RECT client;
    GetClientRect(GetParent(hwnd_), &client);
    const int height = scaleToDpi(height_, dpi_);
    MoveWindow(hwnd_, 0, client.bottom - height, client.right, height, TRUE);
}
