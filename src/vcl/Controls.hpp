// Controls of our VCL stand-in: each one a thin wrapper over a real Win32
// child window. Controls are created with their parent and destroyed with it;
// the parent owns them. As in the VCL, a control may be without its window
// for a while (a page made hidden gets it when first shown, its children with
// it): until then it keeps its text, state and enabled flag itself, and its
// window starts with them.
#pragma once
#include <windows.h>

#include <memory>
#include <vector>

#include "vcl/Classes.hpp"

enum TAnchorKind : unsigned { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };
using TAnchors = unsigned;
constexpr TAnchors akAll = akLeft | akTop | akRight | akBottom;

enum TFontStyle : unsigned { fsBold = 1, fsUnderline = 2 };

using TColor = COLORREF;
constexpr TColor clWhite = RGB(255, 255, 255);
constexpr TColor clBlack = RGB(0, 0, 0);
constexpr TColor clBlue = RGB(0, 0, 255);
// System colours are resolved when painted, as the VCL does.
constexpr TColor clBtnFace = 0x80000000u | COLOR_BTNFACE;
constexpr TColor clWindow = 0x80000000u | COLOR_WINDOW;
constexpr TColor clWindowText = 0x80000000u | COLOR_WINDOWTEXT;
COLORREF resolveColor(TColor color);

class TWinControl;
class TBitBtn;

class TControl : public TObject {
public:
    ~TControl() override;
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;

    // Null while the control waits for its window.
    HWND Handle() const { return hwnd_; }
    TWinControl* Parent() const { return parent_; }
    const UnicodeString& Name() const { return name_; }

    // Position relative to the parent's client area, in pixels of the
    // 96-DPI design; the window gets them scaled to the form's DPI.
    void SetBounds(int left, int top, int width, int height);
    RECT BoundsRect() const;
    TAnchors Anchors = akLeft | akTop;

    bool Visible() const;
    void SetVisible(bool visible);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    bool Enabled() const;
    void SetEnabled(bool enabled);
    UnicodeString Caption() const;
    void SetCaption(const UnicodeString& text);
    UnicodeString Text() const { return Caption(); }
    void SetText(const UnicodeString& text) { SetCaption(text); }

    void SetFontStyle(unsigned styles);
    void SetColor(TColor color) { color_ = color; invalidate(); }
    void SetFontColor(TColor color) { fontColor_ = color; invalidate(); }
    TColor Color() const { return color_; }
    TColor FontColor() const { return fontColor_; }
    void SetHandCursor(bool hand) { handCursor_ = hand; }
    bool HandCursor() const { return handCursor_; }
    // Keeps the control above its siblings (topmost first is creation order).
    void BringToFront();

    TNotifyEvent OnClick;
    // Raises OnClick; an exception from the handler goes to the application's
    // error box, the way the VCL treats any event.
    void Click();

    // Recomputes the position from the design rectangle and the anchors after
    // the parent's client area changed by (dx, dy) from its design size.
    virtual void applyAnchors(int dx, int dy);
    static TControl* fromHandle(HWND hwnd);
    // Keeps the design rectangle for the anchors; the parent records its own.
    void recordDesignBounds();
    // The DPI the control is laid out for: its form's.
    int Dpi() const { return dpi_; }
    // Lays the control out for another DPI: its design rectangle and font
    // (a container's children too). The anchors then place it.
    virtual void changeDpi(int dpi);
    // The kinds that the walks over a form's children look for, asked of
    // the control itself: the shipped build carries no run-time type
    // information for dynamic_cast.
    virtual TWinControl* asWinControl() { return nullptr; }
    virtual TBitBtn* asBitBtn() { return nullptr; }

protected:
    friend class TWinControl;  // makes its children's windows with its own
    TControl(TWinControl* parent, const wchar_t* name);
    // Records the window's class and styles, and makes the window now unless
    // the control waits: it was made hidden (visible_ false before this), or
    // its parent has no window yet and makes it with its own.
    void create(const wchar_t* className, DWORD style, DWORD exStyle = 0);
    // Makes the window that create recorded, if the parent has its own.
    void createWindow();
    // The new window gets what the control kept while it had none; a
    // container makes its children's windows here.
    virtual void windowCreated();
    void invalidate() { if (hwnd_) InvalidateRect(hwnd_, nullptr, TRUE); }
    // Places the window from the design rectangle and the parent's size.
    void place();

    HWND hwnd_ = nullptr;
    TWinControl* parent_ = nullptr;
    UnicodeString name_;
    RECT design_{};     // at the form's DPI, what the anchors work from
    RECT design96_{};   // as SetBounds was given it
    int dpi_ = 96;
    TColor color_ = clBtnFace;
    TColor fontColor_ = clWindowText;
    bool handCursor_ = false;
    unsigned fontStyles_ = 0;
    ATOM nameAtom_ = 0;
    // Kept while there is no window; the window is asked once it exists.
    UnicodeString text_;
    bool visible_ = true;
    bool enabled_ = true;

private:
    const wchar_t* className_ = nullptr;
    DWORD style_ = 0, exStyle_ = 0;
    int id_ = 0;
};

// A control that holds others and takes part in the tab order.
class TWinControl : public TControl {
public:
    // Children go first; then the window is detached from this object, whose
    // derived parts are already gone, before the base destroys it.
    ~TWinControl() override;
    TWinControl* asWinControl() override { return this; }
    int TabOrder = 0;
    bool TabStop = true;
    // Children in creation order; owned.
    const std::vector<std::unique_ptr<TControl>>& Controls() const { return children_; }
    template <class T, class... Args>
    T* add(Args&&... args) {
        auto child = std::unique_ptr<T>(new T(this, std::forward<Args>(args)...));
        T* raw = child.get();
        children_.push_back(std::move(child));
        return raw;
    }
    // Client size the children's anchors were designed against: given at 96
    // DPI, kept at the form's DPI.
    SIZE designClient{};
    void setDesignClient(int width, int height);
    void layoutChildren();
    void changeDpi(int dpi) override;
    // Visible, enabled tab stops below this control, in tab order.
    void collectTabStops(std::vector<TWinControl*>& out);
    bool showing() const;

protected:
    using TControl::TControl;
    // The window procedure that all our containers share.
    static LRESULT CALLBACK containerProc(HWND, UINT, WPARAM, LPARAM);
    virtual LRESULT handleMessage(UINT msg, WPARAM wp, LPARAM lp);
    virtual void paintBackground(HDC dc, const RECT& client);
    static void registerContainerClass(const wchar_t* className);
    void windowCreated() override;

    std::vector<std::unique_ptr<TControl>> children_;

private:
    SIZE designClient96_{};
};

class TPanel : public TWinControl {
public:
    // `hidden`: made hidden, the panel (a page the user may never see) and
    // its children get their windows when it is first shown.
    TPanel(TWinControl* parent, const wchar_t* name, bool hidden = false);
    bool BevelOuter = true;

protected:
    void paintBackground(HDC dc, const RECT& client) override;
};

class TLabel : public TControl {
public:
    TLabel(TWinControl* parent, const wchar_t* name);
    // Grows the label to its caption, as the VCL's AutoSize does.
    bool AutoSize = true;
    void SetCaptionSized(const UnicodeString& text);
    void changeDpi(int dpi) override;

protected:
    void windowCreated() override;

private:
    // Sized when its window comes: SetCaptionSized came before it.
    bool sizePending_ = false;
    // What SetCaptionSized measured last.
    UnicodeString sizedText_;
    int sizedDpi_ = 0;
    LONG sizedWidth_ = -1, sizedHeight_ = -1;
};

class TShape : public TControl {
public:
    TShape(TWinControl* parent, const wchar_t* name);
    TColor BrushColor = clWhite;
    TColor PenColor = clBlack;
    static LRESULT CALLBACK proc(HWND, UINT, WPARAM, LPARAM);
};

class TImage : public TControl {
public:
    TImage(TWinControl* parent, const wchar_t* name);
    ~TImage() override;
    // Takes a bitmap resource of the executable.
    void loadBitmapResource(const wchar_t* resourceName);
    // True: the picture fills the control; false: it keeps its own size,
    // scaled like the form to the form's DPI.
    bool Stretch = false;
    static LRESULT CALLBACK proc(HWND, UINT, WPARAM, LPARAM);

private:
    HBITMAP bitmap_ = nullptr;
};

class TButtonControl : public TWinControl {
protected:
    using TWinControl::TWinControl;
};

class TBitBtn : public TButtonControl {
public:
    TBitBtn(TWinControl* parent, const wchar_t* name);
    TBitBtn* asBitBtn() override { return this; }
    // Enter presses the form's default button unless the focus is on another
    // push button; Escape presses its cancel button (TForm::dialogKey).
    bool Default() const { return default_; }
    void SetDefault(bool isDefault);  // with the platform's heavier frame
    bool Cancel = false;

protected:
    void windowCreated() override;

private:
    bool default_ = false;
};
using TButton = TBitBtn;

class TCheckBox : public TButtonControl {
public:
    TCheckBox(TWinControl* parent, const wchar_t* name);
    bool Checked() const;
    // Unlike a click, setting the state from code raises no OnClick.
    void SetChecked(bool checked);

protected:
    void windowCreated() override;

private:
    bool checked_ = false;
};

class TEdit : public TWinControl {
public:
    TEdit(TWinControl* parent, const wchar_t* name);
};

class TMemo : public TWinControl {
public:
    TMemo(TWinControl* parent, const wchar_t* name, bool readOnly, bool border);
    // Appends one line (the text gets a CR LF after it).
    void addLine(const UnicodeString& line);
    // Between these, added lines are collected and appended together, and
    // painted at once, when 250 ms have passed since the last time (and at
    // the end): the caller holds the message loop, so nothing else paints
    // the pane, and a repaint per line costs about 10 ms under Wine. Those
    // appends paint the text at once and leave the frame, with its scroll
    // bars, to the end: an edit control draws both bars again on every
    // append, which under Wine's theming costs several times the text. A
    // message box first takes in whatever is collected, and its own message
    // loop draws the pane, text and frame at once, before the box shows: no
    // box stands over a log that lags behind.
    void beginUpdate();
    void endUpdate();
    static void flushAllPending();
    void Clear();
    int lineCount() const;

protected:
    void windowCreated() override;

private:
    void appendNow(const UnicodeString& text);
    void appendTextOnly(const UnicodeString& text);
    void showPending();
    void catchUp();
    int updating_ = 0;
    bool frameBehind_ = false;
    UnicodeString pending_;
    DWORD shownAt_ = 0;
};

// The clock that paces a memo's collected lines (GetTickCount); tests swap it.
extern DWORD(WINAPI* memoClock)();

// Sits on the parent's bottom edge, as wide as the parent; anchors do not
// apply. The VCL keeps its height, not the platform's font-based one.
class TStatusBar : public TWinControl {
public:
    TStatusBar(TWinControl* parent, const wchar_t* name);
    void applyAnchors(int, int) override;
    void SetHeight(int height);  // at 96 DPI

private:
    int height_ = 19;
};
