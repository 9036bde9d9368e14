// Our VCL stand-in: the message box, the file and string helpers and the
// string list's file format.
#include <gtest/gtest.h>

#include <windows.h>
#include <cderr.h>

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "testSupport.h"
#include "vcl/Classes.hpp"
#include "vcl/Dialogs.hpp"
#include "vcl/Forms.hpp"
#include "vcl/SysUtils.hpp"

namespace {

struct SeenBox {
    std::wstring title, text;
    std::vector<std::wstring> buttons;
};

std::wstring textOf(HWND h) {
    wchar_t buf[1024] = {};
    GetWindowTextW(h, buf, 1024);
    return buf;
}

// Answers the next dialog of this process from another thread: records what
// it shows, then presses the button captioned `press`, or, when `press` is
// empty, sends IDCANCEL as the Esc key does.
class BoxAnswerer {
public:
    explicit BoxAnswerer(std::wstring press) : thread_([this, press] { run(press); }) {}
    ~BoxAnswerer() {
        if (thread_.joinable()) thread_.join();
    }
    SeenBox finish() {
        thread_.join();
        return seen_;
    }

private:
    void run(const std::wstring& press) {
        HWND box = nullptr;
        // Only this process's box: other tests may show theirs meanwhile.
        for (int i = 0; i < 2000 && !box; ++i) {
            while ((box = FindWindowExW(nullptr, box, L"#32770", nullptr)) != nullptr) {
                DWORD pid = 0;
                GetWindowThreadProcessId(box, &pid);
                if (pid == GetCurrentProcessId() && IsWindowVisible(box)) break;
            }
            if (!box) Sleep(10);
        }
        if (!box) return;
        seen_.title = textOf(box);
        seen_.text = textOf(GetDlgItem(box, 0xFFFF));
        for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            wchar_t cls[32] = {};
            GetClassNameW(c, cls, 32);
            if (lstrcmpiW(cls, L"Button") == 0) seen_.buttons.push_back(textOf(c));
        }
        if (press.empty()) {
            PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
            return;
        }
        for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            if (textOf(c) == press) PostMessageW(c, BM_CLICK, 0, 0);
    }
    SeenBox seen_;
    std::thread thread_;
};

TEST(MessageDlg, KindsShowTheGermanPlatformTitlesAndButtons) {
    struct Row {
        TMsgDlgType type;
        TMsgDlgButtons buttons;
        const wchar_t* press;  // empty: Esc
        const wchar_t* title;
        std::vector<std::wstring> captions;
        int result;
    } rows[] = {
        {mtError, mbOK, L"OK", L"Fehler", {L"OK"}, mrOk},
        {mtWarning, mbOK, L"OK", L"Warnung", {L"OK"}, mrOk},
        {mtInformation, mbOK, L"OK", L"Informationen", {L"OK"}, mrOk},
        {mtConfirmation, mbOK | mbCancel, L"Abbrechen", L"Best\u00e4tigen", {L"OK", L"Abbrechen"}, mrCancel},
        {mtError, mbYes | mbNo, L"&Ja", L"Fehler", {L"&Ja", L"&Nein"}, mrYes},
        {mtError, mbYes | mbNo, L"&Nein", L"Fehler", {L"&Ja", L"&Nein"}, mrNo},
        // Esc answers Cancel, else No, else OK.
        {mtError, mbYes | mbNo, L"", L"Fehler", {L"&Ja", L"&Nein"}, mrNo},
        {mtError, mbOK, L"", L"Fehler", {L"OK"}, mrOk},
        {mtConfirmation, mbOK | mbCancel, L"", L"Best\u00e4tigen", {L"OK", L"Abbrechen"}, mrCancel},
    };
    const std::wstring text = L"it seems that \r\n\\Device\\HarddiskVolume1\\x\\icad.exe\r\n\u00e4\u00f6\u00fc";
    for (const auto& row : rows) {
        BoxAnswerer answer(row.press);
        int result = MessageDlg(text, row.type, row.buttons, 0);
        SeenBox seen = answer.finish();
        std::string what = narrow(row.title) + " pressing '" + narrow(row.press) + "'";
        EXPECT_EQ(result, row.result) << what;
        EXPECT_EQ(seen.title, row.title) << what;
        EXPECT_EQ(seen.text, text) << what;
        EXPECT_EQ(seen.buttons, row.captions) << what;
    }
}

// The program defines the C++ library's error helpers itself (a smaller
// exe): what the string and container code throws must still be caught as a
// std::exception with the library's text, also on the program's own path from
// an event handler to the application's error box.
TEST(LibraryErrors, ReachTheProgramsCatchesWithTheLibrarysText) {
    struct Row {
        const char* what;
        std::function<void()> fault;
    } rows[] = {
        {"vector::_M_range_check: __n (which is 3) >= this->size() (which is 0)", [] { (void)std::vector<UnicodeString>().at(3); }},
        {"basic_string::_M_create", [] { UnicodeString().reserve(UnicodeString().max_size() + 1); }},
        {"basic_string::substr: __pos (which is 5) > this->size() (which is 2)",
         [] { (void)UnicodeString(L"ab").substr(5); }},
        {"basic_string::_M_replace_aux", [] { UnicodeString(L"a").insert(0, UnicodeString().max_size(), L'x'); }},
    };
    for (const Row& row : rows) {
        try {
            row.fault();
            ADD_FAILURE() << row.what << ": nothing thrown";
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), row.what);
        }
    }
    // A handler's exception goes to the application's error box, text and all.
    TForm form(L"TVclTestForm", L"test", 300, 200);
    TCheckBox* box = form.add<TCheckBox>(L"box");
    for (const Row& row : rows) {
        box->OnClick = [&row](TObject*) { row.fault(); };
        BoxAnswerer answer(L"OK");
        box->Click();
        SeenBox seen = answer.finish();
        EXPECT_EQ(seen.text, fromAnsi(row.what) + (std::string(row.what).back() > '.' ? L"." : L"")) << row.what;
    }
}

TEST(SysUtils, PathHelpers) {
    EXPECT_EQ(ChangeFileExt(L"C:\\a\\support\\kerfset.shx.zip", L""), L"C:\\a\\support\\kerfset.shx");
    EXPECT_EQ(ChangeFileExt(L"C:\\a\\TolvaDllDB.sqlite.zip", L""), L"C:\\a\\TolvaDllDB.sqlite");
    EXPECT_EQ(ChangeFileExt(L"C:\\a.b\\noext", L".txt"), L"C:\\a.b\\noext.txt");
    EXPECT_EQ(IncludeTrailingPathDelimiter(L"C:\\x"), L"C:\\x\\");
    EXPECT_EQ(IncludeTrailingPathDelimiter(L"C:\\"), L"C:\\");
    EXPECT_EQ(IncludeTrailingPathDelimiter(L""), L"\\");
    EXPECT_EQ(ExcludeTrailingPathDelimiter(L"C:\\x\\"), L"C:\\x");
    EXPECT_EQ(ExtractFilePath(L"C:\\dir\\file.exe"), L"C:\\dir\\");
    EXPECT_EQ(ExtractFilePath(L"C:file.exe"), L"C:");
    EXPECT_EQ(ExtractFileName(L"\\Device\\HarddiskVolume1\\icad.exe"), L"icad.exe");
    EXPECT_EQ(ExtractFileName(L"C:icad.exe"), L"icad.exe");
    EXPECT_EQ(LowerCase(L"SeCoND\u00c4"), L"second\u00c4");
}

TEST(SysUtils, ForceDirectoriesCreatesEveryMissingLevel) {
    std::wstring base = freshTempDir(L"force");
    std::wstring deep = base + L"a\\b c\\d\u0416\\";
    EXPECT_TRUE(ForceDirectories(deep));
    EXPECT_TRUE(DirectoryExists(deep));
    EXPECT_TRUE(ForceDirectories(deep));  // an existing folder counts as created
    EXPECT_FALSE(ForceDirectories(L"Q:\\no\\such\\drive"));
    // A file in the way cannot become a folder.
    ASSERT_TRUE(writeFileBytes(base + L"file", "x"));
    EXPECT_FALSE(ForceDirectories(base + L"file\\sub"));
    EXPECT_FALSE(ForceDirectories(base + L"file"));
    EXPECT_FALSE(ForceDirectories(base + L"file\\"));
    EXPECT_THROW(ForceDirectories(L""), EInOutError);
    removeTree(base);
}

TEST(SysUtils, FixedFormatRoundsToPrecisionThenShowsTwoDecimals) {
    wchar_t sep = userDecimalSeparator();
    auto expect = [&](const char* ascii) {
        std::wstring out;
        for (const char* p = ascii; *p; ++p) out += (*p == '.') ? sep : static_cast<wchar_t>(*p);
        return out;
    };
    EXPECT_EQ(FloatToStrF(12.5, ffFixed, 3, 2), expect("12.50"));
    EXPECT_EQ(FloatToStrF(0.0, ffFixed, 3, 2), expect("0.00"));
    EXPECT_EQ(FloatToStrF(1.0, ffFixed, 3, 2), expect("1.00"));
    EXPECT_EQ(FloatToStrF(5.678, ffFixed, 3, 2), expect("5.68"));
    EXPECT_EQ(FloatToStrF(12.345, ffFixed, 3, 2), expect("12.30"));
    EXPECT_EQ(FloatToStrF(19.996, ffFixed, 3, 2), expect("20.00"));
    // Below one: the scale is a larger power of ten than the precision.
    EXPECT_EQ(FloatToStrF(0.012345, ffFixed, 3, 4), expect("0.0123"));
}

}  // namespace

namespace {

LONG accessViolations = 0;
LONG CALLBACK countAccessViolations(EXCEPTION_POINTERS* info) {
    if (info->ExceptionRecord->ExceptionCode == EXCEPTION_ACCESS_VIOLATION) ++accessViolations;
    return EXCEPTION_CONTINUE_SEARCH;
}

// Destroying a form sends messages to windows whose objects are being torn
// down; none of them may reach a half-destroyed object.
TEST(Forms, DestroyingAFormWithNestedPanelsFaultsNowhere) {
    PVOID handler = AddVectoredExceptionHandler(1, countAccessViolations);
    accessViolations = 0;
    {
        auto form = std::make_unique<TForm>(L"TVclTestForm", L"test", 300, 200);
        TPanel* outer = form->add<TPanel>(L"outer");
        outer->SetBounds(8, 8, 200, 150);
        TPanel* inner = outer->add<TPanel>(L"inner");
        inner->SetBounds(4, 4, 100, 100);
        inner->add<TCheckBox>(L"box")->SetBounds(2, 2, 80, 17);
        ShowWindow(form->Handle(), SW_SHOW);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }
    RemoveVectoredExceptionHandler(handler);
    EXPECT_EQ(accessViolations, 0);
}

// A line goes to the end of the log whatever the user selected in it, and
// takes nothing of the selection with it; so does the next one.
TEST(Memo, LinesGoToTheEndWhereverTheSelectionIs) {
    TForm form(L"TVclTestForm", L"test", 300, 200);
    TMemo* memo = form.add<TMemo>(L"log", true, true);
    const struct {
        const char* what;
        int from, to;
    } rows[] = {{"caret at the start", 0, 0}, {"a word selected", 6, 11}, {"all selected", 0, -1},
                {"caret at the end", -1, -1}};
    for (const auto& row : rows) {
        memo->Clear();
        memo->addLine(L"first second");
        SendMessageW(memo->Handle(), EM_SETSEL, row.from, row.to);
        memo->addLine(L"third");
        memo->addLine(L"fourth");
        EXPECT_EQ(memo->Text(), L"first second\r\nthird\r\nfourth\r\n") << row.what;
    }
}

// While a run collects its lines, each show appends without redrawing and
// then paints: a pane that is hidden must stay hidden (turning redrawing back
// on marks a window visible), and a shown one holds every line, painted.
namespace memoSteps {
DWORD now = 0;
DWORD WINAPI clock() { return now += 250; }
}  // namespace memoSteps

TEST(Memo, CollectedLinesShowInAShownPaneAndLeaveAHiddenOneHidden) {
    TForm form(L"TVclTestForm", L"test", 300, 200);
    ShowWindow(form.Handle(), SW_SHOW);
    memoClock = memoSteps::clock;
    for (bool shown : {true, false}) {
        SCOPED_TRACE(shown ? "shown" : "hidden");
        TMemo* memo = form.add<TMemo>(shown ? L"shownLog" : L"hiddenLog", false, false);
        memo->SetBounds(0, 0, 200, 60);
        if (!shown) memo->Hide();
        memo->beginUpdate();
        std::wstring expected;
        for (const wchar_t* line : {L"one", L"two", L"three", L"four", L"five", L"six"}) {
            memo->addLine(line);
            expected += std::wstring(line) + L"\r\n";
            EXPECT_EQ(memo->Text(), expected);
            EXPECT_EQ(IsWindowVisible(memo->Handle()) != FALSE, shown);
            if (shown) EXPECT_FALSE(GetUpdateRect(memo->Handle(), nullptr, FALSE)) << "not painted yet";
        }
        memo->endUpdate();
        EXPECT_EQ(IsWindowVisible(memo->Handle()) != FALSE, shown);
        SCROLLINFO bar{sizeof bar, SIF_RANGE};
        if (shown) {
            ASSERT_TRUE(GetScrollInfo(memo->Handle(), SB_VERT, &bar));
            EXPECT_GE(bar.nMax, 5) << "the scroll range covers every line";
        }
    }
    memoClock = &GetTickCount;
}

// Tab walks the tab order; controls with the same tab order go in the order
// they were made, inside a panel too.
TEST(Forms, TabStopsFollowTheTabOrderWithTiesInCreationOrder) {
    TForm form(L"TVclTestForm", L"test", 300, 200);
    const struct {
        const wchar_t* name;
        int tabOrder;
    } boxes[] = {{L"a", 2}, {L"b", 0}, {L"c", 1}, {L"d", 0}, {L"e", 2}};
    std::map<HWND, std::wstring> names;
    TPanel* panel = form.add<TPanel>(L"panel");
    panel->TabOrder = 1;
    for (const auto& b : boxes) {
        TCheckBox* box = panel->add<TCheckBox>(b.name);
        box->TabOrder = b.tabOrder;
        names[box->Handle()] = b.name;
    }
    TCheckBox* first = form.add<TCheckBox>(L"first");
    first->TabOrder = 0;
    names[first->Handle()] = L"first";
    std::vector<TWinControl*> stops;
    form.collectTabStops(stops);
    std::wstring order;
    for (TWinControl* stop : stops) order += names[stop->Handle()] + L" ";
    EXPECT_EQ(narrow(order), "first b d c a e ");
}

// A label sized to its caption keeps that size when the same caption comes
// again (the form sets its texts twice), and is sized again when its bounds
// were set anew in between.
TEST(Forms, ALabelGivenTheSameCaptionAfterNewBoundsIsSizedAgain) {
    TForm form(L"TVclTestForm", L"test", 300, 200);
    TLabel* label = form.add<TLabel>(L"label");
    label->SetBounds(10, 10, 0, 13);
    label->SetCaptionSized(L"A caption of some width");
    const RECT sized = label->BoundsRect();
    ASSERT_GT(sized.right - sized.left, 20);
    label->SetCaptionSized(L"A caption of some width");
    EXPECT_EQ(label->BoundsRect().right, sized.right);
    label->SetBounds(10, 10, 0, 13);
    label->SetCaptionSized(L"A caption of some width");
    EXPECT_EQ(label->BoundsRect().right, sized.right);
    EXPECT_EQ(label->BoundsRect().bottom, sized.bottom);
}

// A page made hidden has no windows until it is first shown, its controls'
// neither. What the program sets meanwhile (texts, check marks, enabled
// flags, lines of a log, a caption to size to) is what their windows start
// with, and the windows take their place among their siblings as if they had
// been made with them.
TEST(Controls, APageMadeHiddenGetsItsWindowsWhenShownWithTheStateSetBefore) {
    TForm form(L"TVclTestForm", L"test", 400, 300);
    ShowWindow(form.Handle(), SW_SHOW);
    TPanel* above = form.add<TPanel>(L"above");
    above->SetBounds(0, 0, 50, 50);
    TPanel* page = form.add<TPanel>(L"page", true);
    page->SetBounds(10, 20, 300, 200);
    page->setDesignClient(300, 200);
    TPanel* below = form.add<TPanel>(L"below");
    below->SetBounds(0, 0, 50, 50);

    TEdit* edit = page->add<TEdit>(L"edit");
    edit->SetBounds(5, 6, 120, 21);
    edit->SetText(L"set when made");
    edit->SetText(L"set last");
    TCheckBox* ticked = page->add<TCheckBox>(L"ticked");
    ticked->SetBounds(5, 30, 100, 17);
    ticked->SetChecked(true);
    TCheckBox* disabled = page->add<TCheckBox>(L"disabled");
    disabled->SetBounds(110, 30, 100, 17);
    disabled->SetCaption(L"disabled box");
    disabled->SetEnabled(false);
    TLabel* label = page->add<TLabel>(L"label");
    label->SetBounds(5, 50, 0, 13);
    label->SetCaptionSized(L"A caption of some width");
    TMemo* log = page->add<TMemo>(L"log", false, false);
    log->SetBounds(5, 70, 200, 100);
    log->Anchors = akAll;
    log->addLine(L"one");
    log->addLine(L"two");

    // Asked before the windows exist: what was set.
    for (TControl* c : std::initializer_list<TControl*>{page, edit, ticked, disabled, label, log})
        EXPECT_EQ(c->Handle(), nullptr) << narrow(c->Name());
    EXPECT_FALSE(page->Visible());
    EXPECT_EQ(edit->Text(), L"set last");
    EXPECT_TRUE(ticked->Checked());
    EXPECT_FALSE(disabled->Checked());
    EXPECT_FALSE(disabled->Enabled());
    EXPECT_TRUE(edit->Enabled());
    EXPECT_EQ(log->Text(), L"one\r\ntwo\r\n");
    EXPECT_EQ(log->lineCount(), 2);
    std::vector<TWinControl*> stops;
    form.collectTabStops(stops);
    for (TWinControl* stop : stops) EXPECT_NE(stop->Parent(), page) << narrow(stop->Name());

    // The form grew meanwhile: the page's anchors place it in the new size.
    RECT frame{};
    GetWindowRect(form.Handle(), &frame);
    SetWindowPos(form.Handle(), nullptr, 0, 0, frame.right - frame.left + 40, frame.bottom - frame.top + 30,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    page->Anchors = akAll;
    page->Show();

    ASSERT_TRUE(page->Handle());
    EXPECT_TRUE(IsWindowVisible(page->Handle()));
    wchar_t text[64] = {};
    ASSERT_TRUE(edit->Handle());
    GetWindowTextW(edit->Handle(), text, 64);
    EXPECT_EQ(std::wstring(text), L"set last");
    EXPECT_EQ(SendMessageW(ticked->Handle(), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageW(disabled->Handle(), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_FALSE(IsWindowEnabled(disabled->Handle()));
    EXPECT_TRUE(IsWindowEnabled(ticked->Handle()));
    GetWindowTextW(log->Handle(), text, 64);
    EXPECT_EQ(std::wstring(text), L"one\r\ntwo\r\n");
    for (TControl* c : std::initializer_list<TControl*>{edit, ticked, disabled, label, log})
        EXPECT_EQ(GetParent(c->Handle()), page->Handle()) << narrow(c->Name());

    // Placed and sized as a label made with its window at once.
    TLabel* twin = form.add<TLabel>(L"twin");
    twin->SetBounds(5, 50, 0, 13);
    twin->SetCaptionSized(L"A caption of some width");
    const RECT sized = label->BoundsRect(), expected = twin->BoundsRect();
    EXPECT_TRUE(EqualRect(&sized, &expected));
    const RECT pageAt = page->BoundsRect(), logAt = log->BoundsRect();
    EXPECT_EQ(pageAt.left, 10);
    EXPECT_EQ(pageAt.top, 20);
    EXPECT_EQ(pageAt.right, 350);
    EXPECT_EQ(pageAt.bottom, 250);
    EXPECT_EQ(logAt.right - logAt.left, 240);
    EXPECT_EQ(logAt.bottom - logAt.top, 130);

    // Between the siblings made before and after it, as in creation order.
    std::vector<HWND> order;
    for (HWND h = GetWindow(form.Handle(), GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) order.push_back(h);
    const std::vector<HWND> made{above->Handle(), page->Handle(), below->Handle(), twin->Handle()};
    EXPECT_EQ(order, made);
    // Children of the page in their own creation order too.
    order.clear();
    for (HWND h = GetWindow(page->Handle(), GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) order.push_back(h);
    const std::vector<HWND> children{edit->Handle(), ticked->Handle(), disabled->Handle(), label->Handle(),
                                     log->Handle()};
    EXPECT_EQ(order, children);

    // From now on the windows answer, and what is set goes to them.
    SendMessageW(ticked->Handle(), BM_SETCHECK, BST_UNCHECKED, 0);
    EXPECT_FALSE(ticked->Checked());
    disabled->SetEnabled(true);
    EXPECT_TRUE(IsWindowEnabled(disabled->Handle()));
    log->addLine(L"three");
    EXPECT_EQ(log->Text(), L"one\r\ntwo\r\nthree\r\n");
    page->Hide();
    EXPECT_FALSE(page->Visible());
    EXPECT_FALSE(IsWindowVisible(page->Handle()));
}

}  // namespace

// ---- the file dialog's start --------------------------------------------------

namespace fileDialog {
struct Call {
    std::wstring file, initialDir;
    DWORD flags;
};
std::vector<Call> calls;
// What each call answers: a chosen file, or an empty text for FALSE with the
// paired extended error.
std::vector<std::pair<std::wstring, DWORD>> script;
DWORD lastError = 0;

BOOL WINAPI open(LPOPENFILENAMEW ofn) {
    calls.push_back({ofn->lpstrFile, ofn->lpstrInitialDir ? ofn->lpstrInitialDir : L"", ofn->Flags});
    auto answer = script.at(calls.size() - 1);
    lastError = answer.second;
    if (answer.first.empty()) return FALSE;
    lstrcpynW(ofn->lpstrFile, answer.first.c_str(), static_cast<int>(ofn->nMaxFile));
    return TRUE;
}
DWORD WINAPI extendedError() { return lastError; }
}  // namespace fileDialog

struct FileDialogSeam {
    FileDialogSeam() { openDialogPlatform = {fileDialog::open, fileDialog::extendedError}; }
    ~FileDialogSeam() { openDialogPlatform = realOpenDialogPlatform; }
};

// Windows refuses a starting name such as a registered command line, and the
// dialog then opens once more with no name in the same folder; any other
// failure, and Cancel, end it at once.
TEST(OpenDialog, ARefusedStartingNameIsRetriedOnceWithoutAName) {
    const std::wstring start = L"\"C:\\CAD\\icad.exe\" \"%1\"";
    const std::wstring chosen = L"C:\\CAD\\icad.exe";
    const DWORD invalid = FNERR_INVALIDFILENAME;
    const struct {
        const char* name;
        std::vector<std::pair<std::wstring, DWORD>> script;
        bool result;
        std::wstring fileName;
    } rows[] = {
        {"accepted at once", {{chosen, 0}}, true, chosen},
        {"cancelled", {{L"", 0}}, false, start},
        {"another failure", {{L"", FNERR_BUFFERTOOSMALL}}, false, start},
        {"refused, then chosen", {{L"", invalid}, {chosen, 0}}, true, chosen},
        {"refused, then cancelled", {{L"", invalid}, {L"", 0}}, false, start},
        {"refused twice", {{L"", invalid}, {L"", invalid}}, false, start},
    };
    FileDialogSeam seam;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        fileDialog::calls.clear();
        fileDialog::script = row.script;
        TOpenDialog dialog;
        dialog.Filter = L"exe files (*.exe)|*.EXE|Any file (*.*)|*.*";
        dialog.InitialDir = start;
        dialog.FileName = start;
        EXPECT_EQ(dialog.Execute(nullptr), row.result);
        EXPECT_EQ(narrow(dialog.FileName), narrow(row.fileName));
        ASSERT_EQ(fileDialog::calls.size(), row.script.size());
        EXPECT_EQ(narrow(fileDialog::calls[0].file), narrow(start));
        if (row.script.size() == 2) {
            EXPECT_EQ(fileDialog::calls[1].file, L"");
            EXPECT_EQ(narrow(fileDialog::calls[1].initialDir), narrow(start));
        }
        for (const auto& call : fileDialog::calls) {
            EXPECT_EQ(narrow(call.initialDir), narrow(start));
            EXPECT_TRUE(call.flags & OFN_NOCHANGEDIR) << "the dialog may move the current folder";
        }
    }
}
