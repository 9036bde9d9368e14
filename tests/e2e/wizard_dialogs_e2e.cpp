// The two "..." buttons of the options page: the shell's folder dialog,
// which starts at the nearest existing folder of the install field, and the
// file dialog for the CAD program.
#include "wizardSupport.h"

using namespace wiz;

namespace {

struct Child {
    HWND hwnd;
    std::wstring cls;
    int id;
    std::wstring text;
};

BOOL CALLBACK collect(HWND hwnd, LPARAM lp) {
    reinterpret_cast<std::vector<Child>*>(lp)->push_back(
        {hwnd, e2e::windowClass(hwnd), GetDlgCtrlID(hwnd), e2e::windowText(hwnd)});
    return TRUE;
}

std::vector<Child> childrenOf(HWND dialog) {
    std::vector<Child> out;
    EnumChildWindows(dialog, collect, reinterpret_cast<LPARAM>(&out));
    return out;
}

std::string describe(HWND dialog) {
    std::string out = "dialog \"" + narrow(e2e::windowText(dialog)) + "\":\n";
    for (const Child& c : childrenOf(dialog))
        out += "  " + narrow(c.cls) + " id " + std::to_string(c.id) + " \"" + narrow(c.text) + "\"\n";
    return out;
}

// The dialog that the click opened.
HWND waitForDialog(App& app) {
    auto box = app.waitForMessageBox();
    return box ? box->hwnd : nullptr;
}

// Presses OK or Cancel of a common dialog and waits until it has gone.
void close(App& app, HWND dialog, int buttonId) {
    HWND button = GetDlgItem(dialog, buttonId);
    ASSERT_TRUE(button) << describe(dialog);
    PostMessageW(button, BM_CLICK, 0, 0);
    ASSERT_TRUE(waitUntil(10000, [&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }))
        << "the dialog did not close\n" << describe(dialog);
    app.settle();
}

bool hasStaticText(HWND dialog, const std::wstring& text) {
    for (const Child& c : childrenOf(dialog))
        if (c.cls == L"Static" && c.text == text) return true;
    return false;
}

// The file dialog's file-name box (edt1, or the combo box cmb13 that holds it).
std::wstring fileNameBox(HWND dialog) {
    for (int id : {0x480, 0x47c})
        if (HWND h = GetDlgItem(dialog, id)) return e2e::windowText(h);
    return L"<no file name box>";
}

std::wstring selectedFilter(HWND dialog) {
    HWND combo = GetDlgItem(dialog, 0x470);  // cmb1
    return combo ? e2e::windowText(combo) : L"<no filter box>";
}

LRESULT comboCount(HWND dialog) {
    DWORD_PTR count = 0;
    SendMessageTimeoutW(GetDlgItem(dialog, 0x470), CB_GETCOUNT, 0, 0, SMTO_NORMAL, 5000, &count);
    return static_cast<LRESULT>(count);
}

std::unique_ptr<App> optionsPage() {
    auto app = launchWizard(1);
    if (app) continueToOptions(*app);
    return app;
}

// Under Wine the first folder dialog of a fresh session does not always
// select the folder it is asked to start at (later ones do), so each test
// opens and cancels one first; that is also the cancel test.
void openAndCancelFolderDialog(App& app) {
    std::wstring field = app.text(L"edProgramPath");
    app.click(L"btnGetInstallFolder");
    HWND dialog = waitForDialog(app);
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(hasStaticText(dialog, msg(msgSelectFolder))) << describe(dialog);
    close(app, dialog, IDCANCEL);
    EXPECT_EQ(narrow(app.text(L"edProgramPath")), narrow(field)) << "cancel changed the field";
    expectOptionsPage(app, 1);
}

// Opens the folder dialog and takes what it offers.
void acceptFolderDialog(App& app) {
    app.click(L"btnGetInstallFolder");
    HWND dialog = waitForDialog(app);
    ASSERT_TRUE(dialog);
    close(app, dialog, IDOK);
}

}  // namespace

TEST(WizardFolderDialog, StartsAtTheNearestExistingFolderAndWritesItBackWithABackslash) {
    TempTree tree(L"wizard-browse");
    std::wstring existing = tree.path() + L"\\existing";
    ASSERT_TRUE(CreateDirectoryW(existing.c_str(), nullptr));
    auto app = optionsPage();
    ASSERT_TRUE(app);
    app->setText(L"edProgramPath", existing + L"\\not\\yet\\");
    openAndCancelFolderDialog(*app);
    acceptFolderDialog(*app);
    EXPECT_EQ(narrow(app->text(L"edProgramPath")), narrow(existing + L"\\"));
}

TEST(WizardFolderDialog, WithoutAnyExistingAncestorItStartsAtTheProgramFilesFolderAndARootStaysARoot) {
    auto app = optionsPage();
    ASSERT_TRUE(app);
    openAndCancelFolderDialog(*app);
    for (const std::wstring& field : {std::wstring(), std::wstring(L"no backslash"), std::wstring(L"Q:\\missing\\")}) {
        SCOPED_TRACE("field \"" + narrow(field) + "\"");
        app->setText(L"edProgramPath", field);
        acceptFolderDialog(*app);
        EXPECT_EQ(narrow(app->text(L"edProgramPath")), narrow(shellFolder(CSIDL_PROGRAM_FILES)));
    }
    // A drive root keeps its one backslash.
    app->setText(L"edProgramPath", L"C:\\");
    acceptFolderDialog(*app);
    EXPECT_EQ(narrow(app->text(L"edProgramPath")), "C:\\");
}

TEST(WizardFileDialog, OffersExeFilesAtTheFieldsPathAndTakesTheChosenFile) {
    TempTree tree(L"wizard-file");
    std::wstring folder = tree.path() + L"\\cad";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    std::wstring cad = tree.file(L"cad\\icad.exe");
    auto app = optionsPage();
    ASSERT_TRUE(app);
    app->setText(L"edCADPath", cad);

    app->click(L"btnGetCADPath");
    HWND dialog = waitForDialog(*app);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(narrow(selectedFilter(dialog)), "exe files (*.exe)") << describe(dialog);
    EXPECT_EQ(comboCount(dialog), 2);
    EXPECT_NE(fileNameBox(dialog).find(L"icad.exe"), std::wstring::npos) << describe(dialog);
    close(*app, dialog, IDOK);
    EXPECT_EQ(narrow(app->text(L"edCADPath")), narrow(cad));
}

TEST(WizardFileDialog, APathOutsideTheAnsiCodePageSurvivesTheDialog) {
    // Greek and Cyrillic letters have no place in code page 1252.
    TempTree tree(L"wizard-file-unicode");
    std::wstring folder = tree.path() + L"\\\u03A9\u043C\u0435\u0433\u0430";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    std::wstring cad = folder + L"\\icad.exe";
    ASSERT_TRUE(writeFileBytes(cad, "x"));
    auto app = optionsPage();
    ASSERT_TRUE(app);
    app->setText(L"edCADPath", cad);
    app->click(L"btnGetCADPath");
    HWND dialog = waitForDialog(*app);
    ASSERT_TRUE(dialog);
    close(*app, dialog, IDOK);
    EXPECT_EQ(narrow(app->text(L"edCADPath")), narrow(cad));
}

TEST(WizardFileDialog, AnEmptyFieldOpensWithAnEmptyNameAndCancelLeavesIt) {
    auto app = optionsPage();
    ASSERT_TRUE(app);
    app->setText(L"edCADPath", L"");
    app->click(L"btnGetCADPath");
    HWND dialog = waitForDialog(*app);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(fileNameBox(dialog), L"") << describe(dialog);
    close(*app, dialog, IDCANCEL);
    EXPECT_EQ(app->text(L"edCADPath"), L"");
    expectOptionsPage(*app, 1);
}
