// The wizard at the display scales people use (100, 125, 150 and 200 %),
// set through the DPI that Wine reports to every program: the form is the
// 96-DPI table scaled, its captions fit their controls in the scaled font,
// nothing overlaps that the table keeps apart, and the window sits centred
// in the work area. ctest runs it once per test locale (German, English).
#include <algorithm>
#include <vector>

#include "screenshot.h"
#include "wizardLayout.h"
#include "wizardSupport.h"

using namespace wiz;
using layout::kTable;
using layout::scaled;
using layout::show;

namespace {

const wchar_t kDesktopKey[] = L"Control Panel\\Desktop";

// The DPI that Wine reports to programs started while the object lives.
class ScopedDpi {
public:
    explicit ScopedDpi(int dpi) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kDesktopKey, 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
            DWORD size = sizeof saved_;
            had_ = RegQueryValueExW(key, L"LogPixels", nullptr, nullptr, reinterpret_cast<BYTE*>(&saved_), &size) ==
                   ERROR_SUCCESS;
            RegCloseKey(key);
        }
        EXPECT_TRUE(e2e::regSetDword(HKEY_CURRENT_USER, kDesktopKey, L"LogPixels", static_cast<DWORD>(dpi)));
    }
    ~ScopedDpi() {
        if (had_) {
            e2e::regSetDword(HKEY_CURRENT_USER, kDesktopKey, L"LogPixels", saved_);
        } else {
            HKEY key = nullptr;
            if (RegOpenKeyExW(HKEY_CURRENT_USER, kDesktopKey, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
                RegDeleteValueW(key, L"LogPixels");
                RegCloseKey(key);
            }
        }
    }
    ScopedDpi(const ScopedDpi&) = delete;
    ScopedDpi& operator=(const ScopedDpi&) = delete;

private:
    bool had_ = false;
    DWORD saved_ = 96;
};

SIZE clientSize(HWND hwnd) {
    RECT r{};
    GetClientRect(hwnd, &r);
    return {r.right, r.bottom};
}

// A control's rectangle in the form's client coordinates.
RECT onForm(App& app, const std::wstring& name) {
    HWND control = app.control(name);
    RECT r{};
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, app.wizard(), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

class Fonts {
public:
    explicit Fonts(int dpi) {
        for (unsigned styles = 0; styles < 4; ++styles) fonts_[styles] = layout::designFont(styles, dpi);
    }
    ~Fonts() {
        for (HFONT f : fonts_) DeleteObject(f);
    }
    HFONT operator[](unsigned styles) const { return fonts_[styles & 3]; }

private:
    HFONT fonts_[4] = {};
};

unsigned stylesOf(const std::wstring& name) {
    for (const auto& c : layout::kCaptioned)
        if (name == c.name) return c.styles;
    return 0;
}

// Before the first "continue" the options page has no windows: none is
// looked for there, and none may be found.
bool notMadeYet(App& app, const std::wstring& name, bool optionsPageMade) {
    if (optionsPageMade || !layout::onOptionsPage(name)) return false;
    EXPECT_FALSE(e2e::findControl(app.wizard(), name)) << narrow(name) << " made before its page shows";
    return true;
}

// Every control of the table at its scaled place. An auto-sized label is as
// wide as its caption in the scaled font: that it is shows the program uses
// the font the caption checks below measure with.
void expectScaledTable(App& app, int dpi, const Fonts& fonts, bool optionsPageMade) {
    SIZE client = clientSize(app.wizard());
    EXPECT_EQ(client.cx, scaled(layout::kClientWidth, dpi));
    EXPECT_EQ(client.cy, scaled(layout::kClientHeight, dpi));
    for (const layout::Placement& p : kTable) {
        SCOPED_TRACE(narrow(p.name));
        if (notMadeYet(app, p.name, optionsPageMade)) continue;
        SIZE caption{};
        if (p.width == layout::kAutoWidth) caption = layout::textSize(fonts[stylesOf(p.name)], app.text(p.name));
        RECT want = layout::scaledRect(p, dpi, caption);
        RECT actual = app.rect(p.name);
        EXPECT_TRUE(layout::nearlyEqual(actual, want)) << "is " << show(actual) << ", should be " << show(want);
    }
    RECT bar = app.rect(L"StatusBar1");
    RECT wantBar = {0, client.cy - scaled(layout::kStatusBarHeight, dpi), client.cx, client.cy};
    EXPECT_TRUE(EqualRect(&bar, &wantBar)) << "status bar is " << show(bar) << ", should be " << show(wantBar);
}

void expectCaptionsFit(App& app, int dpi, const Fonts& fonts, bool optionsPageMade) {
    for (const auto& c : layout::kCaptioned) {
        if (notMadeYet(app, c.name, optionsPageMade)) continue;
        std::wstring text = app.text(c.name);
        RECT r = app.rect(c.name);
        int room = layout::captionRoom(c.kind, r.right - r.left, dpi);
        EXPECT_LE(layout::textWidth(fonts[c.styles], text), room)
            << narrow(c.name) << " cannot show \"" << narrow(text) << "\" in its " << r.right - r.left << " pixels";
    }
    // The column's labels do not run past its edge.
    for (const wchar_t* name : {L"Label3", L"Label4", L"Label5", L"Label6", L"Label7", L"STATIC_PROGNAME",
                                L"STATIC_NOTICE"})
        EXPECT_LE(app.rect(name).right, app.rect(L"Shape1").right - 1) << narrow(name) << " leaves the column";
}

// A control's place on the form at 96 DPI, its caption's width for a label
// sized to it; the status bar's too.
RECT designOnForm(App& app, const std::wstring& name, const Fonts& fonts96) {
    if (name == L"StatusBar1")
        return {0, layout::kClientHeight - layout::kStatusBarHeight, layout::kClientWidth, layout::kClientHeight};
    const layout::Placement* p = layout::placementOf(name);
    SIZE caption{};
    if (p->width == layout::kAutoWidth) caption = layout::textSize(fonts96[stylesOf(name)], app.text(name));
    RECT r = layout::scaledRect(*p, 96, caption);
    if (p->parent) {
        RECT parent = designOnForm(app, p->parent, fonts96);
        OffsetRect(&r, parent.left, parent.top);
    }
    return r;
}

// No two visible controls overlap unless they do in the 96-DPI design with
// the same captions: the product's picture over the maker's, the options
// page over the agreement box over the licence page, the white shape
// beneath the left-hand column, and any caption of the design that runs
// into its neighbour (the German install-folder label does, by 4 pixels).
void expectNoOverlaps(App& app, bool optionsPageMade) {
    Fonts fonts96(96);
    struct Seen {
        std::wstring name;
        HWND hwnd;
        RECT rect, design;
    };
    std::vector<Seen> shown;
    std::vector<std::wstring> names{L"StatusBar1"};
    for (const auto& p : kTable)
        if (optionsPageMade || !layout::onOptionsPage(p.name)) names.push_back(p.name);
    for (const auto& name : names) {
        HWND h = app.control(name);
        if (h && IsWindowVisible(h)) shown.push_back({name, h, onForm(app, name), designOnForm(app, name, fonts96)});
    }
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j) {
            const Seen& a = shown[i];
            const Seen& b = shown[j];
            if (IsChild(a.hwnd, b.hwnd) || IsChild(b.hwnd, a.hwnd)) continue;
            RECT common{};
            if (!IntersectRect(&common, &a.rect, &b.rect)) continue;
            EXPECT_TRUE(IntersectRect(&common, &a.design, &b.design))
                << narrow(a.name) << " " << show(a.rect) << " overlaps " << narrow(b.name) << " " << show(b.rect)
                << ", apart at 96 DPI";
        }
}

// Centred on the screen as before, and inside its monitor's work area.
void expectCentredInTheWorkArea(App& app) {
    RECT frame{};
    GetWindowRect(app.wizard(), &frame);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(app.wizard(), MONITOR_DEFAULTTONEAREST), &monitor));
    RECT joint{};
    UnionRect(&joint, &frame, &monitor.rcWork);
    EXPECT_TRUE(EqualRect(&joint, &monitor.rcWork)) << "window " << show(frame) << ", work area " << show(monitor.rcWork);
    int width = frame.right - frame.left, height = frame.bottom - frame.top;
    EXPECT_NEAR(frame.left, (GetSystemMetrics(SM_CXSCREEN) - width) / 2, 1);
    EXPECT_NEAR(frame.top, (GetSystemMetrics(SM_CYSCREEN) - height) / 2, 1);
}

class WizardAtDpi : public ::testing::TestWithParam<int> {};

}  // namespace

TEST_P(WizardAtDpi, BothPagesAreTheTableScaledWithCaptionsThatFitAndNoOverlaps) {
    const int dpi = GetParam();
    ScopedDpi scale(dpi);
    auto app = launchWizard(1);
    ASSERT_TRUE(app);
    Fonts fonts(dpi);
    {
        SCOPED_TRACE("licence page");
        expectScaledTable(*app, dpi, fonts, false);
        expectCaptionsFit(*app, dpi, fonts, false);
        expectNoOverlaps(*app, false);
        expectCentredInTheWorkArea(*app);
    }
    continueToOptions(*app);
    SCOPED_TRACE("options page");
    expectScaledTable(*app, dpi, fonts, true);
    expectCaptionsFit(*app, dpi, fonts, true);
    expectNoOverlaps(*app, true);
}

INSTANTIATE_TEST_SUITE_P(Scales, WizardAtDpi, ::testing::Values(96, 120, 144, 192),
                         [](const ::testing::TestParamInfo<int>& info) { return "dpi" + std::to_string(info.param); });

// At 150 % a 1920 x 1080 screen keeps 1032 pixels above its task bar (40
// pixels at 100 %): the whole window fits there. Screenshots of both pages
// at that scale go beside the ones at 100 %.
TEST(WizardAt150Percent, FitsAFullHdWorkAreaScreenshotsOfBothPages) {
    ScopedDpi scale(144);
    auto app = launchWizard(1);
    ASSERT_TRUE(app);
    RECT frame{};
    GetWindowRect(app->wizard(), &frame);
    EXPECT_LE(frame.right - frame.left, 1920);
    EXPECT_LE(frame.bottom - frame.top, 1080 - 60);
    // The pictures are drawn at their scaled size: the product's red mark
    // reaches as far down its control as at 100 % (rows 26 to 28 of 33),
    // below where the picture at its own size would end.
    SetForegroundWindow(app->wizard());
    app->settle();
    EXPECT_EQ(pixelOf(app->control(L"Image3"), 11, 40), RGB(192, 57, 43));
    EXPECT_TRUE(screenshot(*app, "wizard-page1-150"));
    TempTree tree(L"wizard-screenshot");
    continueToOptions(*app);
    app->setText(L"edCADPath", L"C:\\Program Files\\progeCAD\\progeCAD 2024 Professional\\icad.exe");
    EXPECT_TRUE(screenshot(*app, "wizard-page2-150"));
}
