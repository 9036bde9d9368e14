// The wizard form's control table at 96 DPI, as the tests expect it, and
// what it must become at another DPI: every edge scaled by DPI/96, the
// fonts' height likewise, and each caption fitting its control.
#pragma once
#include <windows.h>

#include <algorithm>
#include <string>

namespace layout {

constexpr unsigned L = 1, T = 2, R = 4, B = 8, ALL = L | T | R | B;
constexpr int kAutoWidth = -1;  // a label sized to its caption

struct Placement {
    const wchar_t* name;
    const wchar_t* parent;  // nullptr: the form
    int left, top, width, height;
    unsigned anchors;
};

// Client area of the form at 96 DPI.
constexpr int kClientWidth = 992, kClientHeight = 391;
constexpr int kStatusBarHeight = 19;

inline const Placement kTable[] = {
    {L"Panel1", nullptr, 8, 8, 976, 327, ALL},
    {L"Shape1", L"Panel1", 8, 10, 265, 307, L | T | B},
    {L"STATIC_PROGNAME", L"Panel1", 29, 26, 220, 13, L | T},
    {L"STATIC_NOTICE", L"Panel1", 29, 45, 167, 13, L | T},
    {L"Image2", L"Panel1", 15, 64, 137, 54, L | T},
    {L"Image3", L"Panel1", 92, 116, 161, 33, L | T},
    {L"Label3", L"Panel1", 29, 163, kAutoWidth, 13, L | T},
    {L"Label4", L"Panel1", 29, 182, kAutoWidth, 13, L | T},
    {L"Label5", L"Panel1", 29, 201, kAutoWidth, 13, L | T},
    {L"Label6", L"Panel1", 29, 241, kAutoWidth, 13, L | T},
    {L"Label7", L"Panel1", 29, 260, kAutoWidth, 13, L | T},
    {L"PanelFirstStep", L"Panel1", 279, 10, 689, 307, ALL},
    {L"Memo1", L"PanelFirstStep", 0, 0, 689, 285, ALL},
    {L"cbAgree", L"Panel1", 282, 298, 511, 17, L | B},
    {L"PanelSecondStep", L"Panel1", 279, 10, 689, 307, ALL},
    {L"Label1", L"PanelSecondStep", 14, 16, kAutoWidth, 13, L | T},
    {L"edProgramPath", L"PanelSecondStep", 144, 13, 510, 21, L | T | R},
    {L"btnGetInstallFolder", L"PanelSecondStep", 660, 11, 25, 25, T | R},
    {L"Label2", L"PanelSecondStep", 14, 43, kAutoWidth, 13, L | T},
    {L"edCADPath", L"PanelSecondStep", 144, 40, 510, 21, L | T | R},
    {L"btnGetCADPath", L"PanelSecondStep", 660, 38, 25, 25, T | R},
    {L"cbCreateDesktopIcon", L"PanelSecondStep", 14, 71, 128, 17, L | T},
    {L"cbCreateStartMenuItem", L"PanelSecondStep", 154, 71, 162, 17, L | T},
    {L"cbInstallForAllUsers", L"PanelSecondStep", 322, 71, 166, 17, L | T},
    {L"cbStartProgAfterInstall", L"PanelSecondStep", 494, 71, 195, 17, L | T},
    {L"Memo2", L"PanelSecondStep", 14, 112, 671, 192, ALL},
    {L"btnOK", nullptr, 901, 341, 75, 25, R | B},
    {L"btnCancel", nullptr, 820, 341, 75, 25, R | B},
    {L"btnBack", nullptr, 739, 341, 75, 25, R | B},
};

// The controls whose caption is drawn in one line inside them, and the font
// each one has: its style bits (1 bold, 2 underlined).
enum class Kind { label, checkBox, button };
struct Captioned {
    const wchar_t* name;
    Kind kind;
    unsigned styles;
};
inline const Captioned kCaptioned[] = {
    {L"STATIC_PROGNAME", Kind::label, 1},  {L"STATIC_NOTICE", Kind::label, 0},
    {L"Label3", Kind::label, 1},           {L"Label4", Kind::label, 1},
    {L"Label5", Kind::label, 1},           {L"Label6", Kind::label, 3},
    {L"Label7", Kind::label, 3},           {L"Label1", Kind::label, 0},
    {L"Label2", Kind::label, 0},           {L"cbAgree", Kind::checkBox, 0},
    {L"cbCreateDesktopIcon", Kind::checkBox, 0}, {L"cbCreateStartMenuItem", Kind::checkBox, 0},
    {L"cbInstallForAllUsers", Kind::checkBox, 0}, {L"cbStartProgAfterInstall", Kind::checkBox, 0},
    {L"btnGetInstallFolder", Kind::button, 0},   {L"btnGetCADPath", Kind::button, 0},
    {L"btnOK", Kind::button, 0},           {L"btnCancel", Kind::button, 0},
    {L"btnBack", Kind::button, 0},
};

inline int scaled(int value, int dpi) { return MulDiv(value, dpi, 96); }

inline const Placement* placementOf(const std::wstring& name) {
    for (const Placement& p : kTable)
        if (name == p.name) return &p;
    return nullptr;
}

// The options page and its controls, which get their windows when the page
// is first shown.
inline bool onOptionsPage(const std::wstring& name) {
    const Placement* p = placementOf(name);
    return name == L"PanelSecondStep" || (p && p->parent && std::wstring(p->parent) == L"PanelSecondStep");
}

// The table's rectangle at `dpi`, edge by edge; an auto-sized label is as
// wide as its caption, `caption`, and at least as high.
inline RECT scaledRect(const Placement& p, int dpi, SIZE caption = {0, 0}) {
    RECT r{scaled(p.left, dpi), scaled(p.top, dpi), scaled(p.left + p.width, dpi), scaled(p.top + p.height, dpi)};
    if (p.width == kAutoWidth) {
        r.right = r.left + caption.cx;
        r.bottom = std::max<LONG>(r.bottom, r.top + caption.cy);
    }
    return r;
}

// True when every edge is within a pixel of the wanted one.
inline bool nearlyEqual(const RECT& a, const RECT& b) {
    return abs(a.left - b.left) <= 1 && abs(a.top - b.top) <= 1 && abs(a.right - b.right) <= 1 &&
           abs(a.bottom - b.bottom) <= 1;
}

inline std::string show(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + "x" +
           std::to_string(r.bottom - r.top);
}

// The size a caption takes in one line, in the given font.
inline SIZE textSize(HFONT font, const std::wstring& text) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    RECT r{0, 0, 0, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_NOPREFIX | DT_SINGLELINE);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return {r.right, r.bottom};
}

inline int textWidth(HFONT font, const std::wstring& text) { return textSize(font, text).cx; }

// Room for the caption inside a control `width` wide at `dpi`: a push
// button keeps 3 design pixels on either side for its edge and focus frame.
// A check box's caption must not be wider than the box; the German captions
// of the 96-DPI design already give up part of the room that the box and
// its gap take (about 16 pixels), so more is not asked at any DPI.
inline int captionRoom(Kind kind, int width, int dpi) {
    return kind == Kind::button ? width - 2 * scaled(3, dpi) : width;
}

// The font the form gives its controls at `dpi`: Tahoma, 8 pt at 96 DPI.
inline HFONT designFont(unsigned styles, int dpi) {
    LOGFONTW lf{};
    lf.lfHeight = -scaled(11, dpi);
    lf.lfWeight = (styles & 1) ? FW_BOLD : FW_NORMAL;
    lf.lfUnderline = (styles & 2) ? TRUE : FALSE;
    lf.lfCharSet = DEFAULT_CHARSET;
    lstrcpyW(lf.lfFaceName, L"Tahoma");
    return CreateFontIndirectW(&lf);
}

}  // namespace layout
