// The wizard's layout read back from the live window: every control's
// parent and rectangle against the form description, before and after the
// form is resized, the z-order of the two pages and the agreement box, and
// the colours of the form and the left-hand column.
#include <algorithm>

#include "wizardLayout.h"
#include "wizardSupport.h"

using namespace wiz;

namespace {

using layout::ALL;
using layout::B;
using layout::kAutoWidth;
using layout::kTable;
using layout::L;
using layout::Placement;
using layout::R;
using layout::show;
using layout::T;

// Where a control must be once its parent has grown by (dx, dy); all the
// containers are anchored on all sides, so every level grows by the same.
RECT expected(const Placement& p, int width, int dx, int dy) {
    int left = p.left, top = p.top, height = p.height;
    if ((p.anchors & L) && (p.anchors & R)) width += dx;
    else if (p.anchors & R) left += dx;
    if ((p.anchors & T) && (p.anchors & B)) height += dy;
    else if (p.anchors & B) top += dy;
    return {left, top, left + width, top + height};
}

SIZE clientSize(HWND hwnd) {
    RECT r{};
    GetClientRect(hwnd, &r);
    return {r.right, r.bottom};
}

// Before the first "continue" the options page and its controls have no
// windows, and none may be found.
void expectTable(App& app, int dx, int dy, bool optionsPageMade) {
    for (const Placement& p : kTable) {
        SCOPED_TRACE(narrow(p.name));
        if (!optionsPageMade && layout::onOptionsPage(p.name)) {
            EXPECT_FALSE(e2e::findControl(app.wizard(), p.name)) << "made before its page shows";
            continue;
        }
        HWND control = app.control(p.name);
        ASSERT_TRUE(control);
        HWND parent = p.parent ? app.control(p.parent) : app.wizard();
        EXPECT_EQ(GetParent(control), parent) << "wrong parent";
        RECT actual = app.rect(p.name);
        int width = p.width;
        if (width == kAutoWidth) {
            width = actual.right - actual.left;
            EXPECT_GT(width, 0);
        }
        RECT want = expected(p, width, dx, dy);
        EXPECT_TRUE(EqualRect(&actual, &want)) << "is " << show(actual) << ", should be " << show(want);
    }
    // The status bar sits on the bottom edge, as wide as the form.
    SIZE client = clientSize(app.wizard());
    RECT bar = app.rect(L"StatusBar1");
    RECT wantBar = {0, client.cy - 19, client.cx, client.cy};
    EXPECT_TRUE(EqualRect(&bar, &wantBar)) << "status bar is " << show(bar) << ", should be " << show(wantBar);
}

// Labels sized to their captions must not run past what lies to their right.
void expectLabelsFit(App& app, bool optionsPageMade) {
    for (const wchar_t* name : {L"Label3", L"Label4", L"Label5", L"Label6", L"Label7"})
        EXPECT_LE(app.rect(name).right, app.rect(L"Shape1").right - 1) << narrow(name) << " leaves the column";
    if (!optionsPageMade) return;
    for (const wchar_t* name : {L"Label1", L"Label2"})
        EXPECT_LE(app.rect(name).right, app.rect(L"edProgramPath").left) << narrow(name) << " runs under the field";
}

std::vector<std::wstring> zOrder(HWND parent) {
    std::vector<std::wstring> names;
    for (HWND h = GetWindow(parent, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) names.push_back(e2e::controlName(h));
    return names;
}

size_t position(const std::vector<std::wstring>& names, const std::wstring& name) {
    return static_cast<size_t>(std::find(names.begin(), names.end(), name) - names.begin());
}

}  // namespace

TEST(WizardLayout, EveryControlSitsWhereTheTableSaysBeforeAndAfterAResize) {
    auto app = launchWizard(1);
    ASSERT_TRUE(app);
    SIZE client = clientSize(app->wizard());
    ASSERT_EQ(client.cx, 992);
    ASSERT_EQ(client.cy, 391);
    {
        SCOPED_TRACE("as opened");
        expectTable(*app, 0, 0, false);
        expectLabelsFit(*app, false);
    }

    const int dx = 120, dy = 80;
    RECT frame{};
    GetWindowRect(app->wizard(), &frame);
    SetWindowPos(app->wizard(), nullptr, 0, 0, frame.right - frame.left + dx, frame.bottom - frame.top + dy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    app->settle();
    client = clientSize(app->wizard());
    ASSERT_EQ(client.cx, 992 + dx);
    ASSERT_EQ(client.cy, 391 + dy);
    {
        SCOPED_TRACE("grown by 120 x 80");
        expectTable(*app, dx, dy, false);
    }
    // The options page made in the grown form, placed by its anchors.
    continueToOptions(*app);
    {
        SCOPED_TRACE("options page, grown by 120 x 80");
        expectTable(*app, dx, dy, true);
    }

    SetWindowPos(app->wizard(), nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    app->settle();
    SCOPED_TRACE("back to its first size");
    expectTable(*app, 0, 0, true);
    expectLabelsFit(*app, true);
}

TEST(WizardLayout, TheOptionsPageCoversTheAgreementWhichCoversTheLicencePage) {
    auto app = launchWizard(1);
    ASSERT_TRUE(app);
    // Made at the first "continue", in its place all the same; and back on
    // the licence page.
    continueToOptions(*app);
    clickAndSettle(*app, L"btnBack");
    expectLicencePage(*app, true);
    auto names = zOrder(app->control(L"Panel1"));
    std::string all;
    for (const auto& n : names) all += narrow(n) + " ";
    EXPECT_LT(position(names, L"PanelSecondStep"), position(names, L"cbAgree")) << all;
    EXPECT_LT(position(names, L"cbAgree"), position(names, L"PanelFirstStep")) << all;
    // The white shape is the column's background, beneath everything.
    EXPECT_EQ(names.back(), L"Shape1") << all;
    EXPECT_LT(position(names, L"Image3"), position(names, L"Image2")) << all;
}

TEST(WizardLayout, FormCaptionColoursPicturesAndLinks) {
    auto app = launchWizard(1);
    ASSERT_TRUE(app);
    EXPECT_EQ(narrow(e2e::windowText(app->wizard())), "Arvex Setup - Pelko IT Solutions LTD");
    SetForegroundWindow(app->wizard());
    app->settle();
    // Between the form's edge and Panel1: the form's own colour.
    EXPECT_EQ(pixelOf(app->wizard(), 3, 3), GetSysColor(COLOR_BTNFACE));
    // Inside the left-hand column, clear of its labels and pictures.
    HWND panel = app->control(L"Panel1");
    EXPECT_EQ(pixelOf(panel, 12, 230), RGB(255, 255, 255));
    // Its outline.
    EXPECT_EQ(pixelOf(panel, 8, 230), RGB(0, 0, 0));
    // The two pictures come from the program's resources: the maker's blue
    // square and the product's red mark.
    EXPECT_EQ(pixelOf(app->control(L"Image2"), 38, 26), RGB(31, 78, 140));
    EXPECT_EQ(pixelOf(app->control(L"Image3"), 8, 25), RGB(192, 57, 43));
    // The link labels show the build's contact settings.
    EXPECT_NE(app->text(L"Label6").find(L'@'), std::wstring::npos) << narrow(app->text(L"Label6"));
    EXPECT_NE(app->text(L"Label7").find(L"://"), std::wstring::npos) << narrow(app->text(L"Label7"));
}
