// The wizard form moved to a monitor with another scale: Windows sends it
// WM_DPICHANGED with the new DPI and a suggested rectangle. The form, made
// in this process at 96 DPI, must take that rectangle and lay itself out
// from the 96-DPI table again: places, sizes and fonts scaled, captions
// measured in the new font; back at 96 DPI it is the table exactly.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "lang/languageTables.h"
#include "testSupport.h"
#include "winapiFunction.h"
#include "vcl/Scaling.hpp"
#include "wizard/mainDlg.h"
#include "wizardLayout.h"

namespace {

using layout::scaled;
using layout::show;

HWND named(HWND root, const std::wstring& name) {
    struct Search {
        std::wstring name;
        HWND found;
    } search{name, nullptr};
    EnumChildWindows(
        root,
        winapi([](HWND h, LPARAM lp) -> BOOL {
            auto* s = reinterpret_cast<Search*>(lp);
            auto atom = static_cast<ATOM>(reinterpret_cast<UINT_PTR>(GetPropW(h, L"VclName")));
            wchar_t text[256] = {};
            if (atom && GlobalGetAtomNameW(atom, text, 256) && s->name == text) {
                s->found = h;
                return FALSE;
            }
            return TRUE;
        }),
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

RECT inParent(HWND h) {
    RECT r{};
    GetWindowRect(h, &r);
    MapWindowPoints(nullptr, GetParent(h), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

std::wstring textOf(HWND h) {
    wchar_t text[512] = {};
    GetWindowTextW(h, text, 512);
    return text;
}

HFONT fontOf(HWND h) { return reinterpret_cast<HFONT>(SendMessageW(h, WM_GETFONT, 0, 0)); }

// The rectangle Windows would suggest for a client area of this size.
RECT suggestedFrame(HWND form, int left, int top, int clientWidth, int clientHeight) {
    RECT r{0, 0, clientWidth, clientHeight};
    AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongW(form, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongW(form, GWL_EXSTYLE)));
    OffsetRect(&r, left - r.left, top - r.top);
    return r;
}

void changeDpi(HWND form, int dpi, const RECT& suggested) {
    SendMessageW(form, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
}

class WizardDpiChange : public ::testing::Test {
protected:
    static void SetUpTestSuite() { fillStringRes(); }
};

}  // namespace

TEST_F(WizardDpiChange, TheFormTakesTheSuggestedRectangleAndLaysItselfOutFromTheTableAgain) {
    TmainDlg form;
    HWND wnd = form.Handle();
    ASSERT_TRUE(wnd);
    ASSERT_EQ(form.Dpi(), 96) << "this test starts from a form made at 96 DPI";
    // Up, further up, down, and back to where the table holds exactly.
    for (int dpi : {144, 192, 120, 96}) {
        SCOPED_TRACE("at " + std::to_string(dpi) + " DPI");
        RECT suggested = suggestedFrame(wnd, 40 + dpi, 30, scaled(layout::kClientWidth, dpi),
                                        scaled(layout::kClientHeight, dpi));
        changeDpi(wnd, dpi, suggested);
        // The options page gets its windows at the first "continue": here
        // at the first scale that is not the one the form was made at.
        if (form.step == 1) {
            for (const layout::Placement& p : layout::kTable)
                if (layout::onOptionsPage(p.name)) {
                    EXPECT_FALSE(named(wnd, p.name)) << narrow(p.name);
                }
            form.btnOKClick(&form);
            ASSERT_EQ(form.step, 2);
        }
        RECT frame{};
        GetWindowRect(wnd, &frame);
        EXPECT_TRUE(EqualRect(&frame, &suggested)) << "window " << show(frame) << ", suggested " << show(suggested);

        for (const layout::Placement& p : layout::kTable) {
            SCOPED_TRACE(narrow(p.name));
            HWND h = named(wnd, p.name);
            ASSERT_TRUE(h);
            EXPECT_EQ(GetParent(h), p.parent ? named(wnd, p.parent) : wnd);
            SIZE caption = p.width == layout::kAutoWidth ? layout::textSize(fontOf(h), textOf(h)) : SIZE{};
            RECT want = layout::scaledRect(p, dpi, caption);
            RECT actual = inParent(h);
            if (dpi == 96)
                EXPECT_TRUE(EqualRect(&actual, &want)) << "is " << show(actual) << ", should be " << show(want);
            else
                EXPECT_TRUE(layout::nearlyEqual(actual, want)) << "is " << show(actual) << ", should be " << show(want);
        }
        RECT bar = inParent(named(wnd, L"StatusBar1"));
        EXPECT_EQ(bar.bottom - bar.top, scaled(layout::kStatusBarHeight, dpi));

        // Every control with text has the scaled font.
        std::vector<const wchar_t*> withText{L"Memo1", L"Memo2", L"edProgramPath", L"edCADPath"};
        for (const layout::Captioned& c : layout::kCaptioned) withText.push_back(c.name);
        for (const wchar_t* name : withText) {
            LOGFONTW font{};
            EXPECT_TRUE(GetObjectW(fontOf(named(wnd, name)), sizeof font, &font)) << narrow(name);
            EXPECT_EQ(font.lfHeight, -scaled(11, dpi)) << narrow(name);
        }

        // Every caption fits its control in the control's own font.
        for (const layout::Captioned& c : layout::kCaptioned) {
            HWND h = named(wnd, c.name);
            RECT r = inParent(h);
            EXPECT_LE(layout::textWidth(fontOf(h), textOf(h)), layout::captionRoom(c.kind, r.right - r.left, dpi))
                << narrow(c.name) << ": \"" << narrow(textOf(h)) << "\"";
        }
    }
}

// A window the user made larger keeps its extra room at the new DPI: the
// anchors work from the scaled table.
TEST_F(WizardDpiChange, AnEnlargedFormKeepsItsAnchorsAtTheNewDpi) {
    TmainDlg form;
    HWND wnd = form.Handle();
    ASSERT_TRUE(wnd);
    const int dpi = 144, dx = 90, dy = 60;
    changeDpi(wnd, dpi,
              suggestedFrame(wnd, 20, 20, scaled(layout::kClientWidth, dpi) + dx, scaled(layout::kClientHeight, dpi) + dy));
    RECT client{};
    GetClientRect(wnd, &client);
    ASSERT_EQ(client.right, scaled(layout::kClientWidth, dpi) + dx);
    // Right and bottom: moved by the extra room; all four sides: grown by it.
    RECT ok = inParent(named(wnd, L"btnOK"));
    EXPECT_EQ(client.right - ok.right, scaled(layout::kClientWidth, dpi) - scaled(976, dpi));
    EXPECT_EQ(client.bottom - ok.bottom, scaled(layout::kClientHeight, dpi) - scaled(366, dpi));
    RECT memo = inParent(named(wnd, L"Memo1"));
    EXPECT_EQ(memo.right - memo.left, scaled(689, dpi) + dx);
    EXPECT_EQ(memo.bottom - memo.top, scaled(285, dpi) + dy);
}
