// Shared steps of the wizard's end-to-end tests: the catalogue texts the
// wizard must show, starting it with a privilege value, walking to a page,
// and the folders the tests make and remove again.
#pragma once
#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "Driver.h"
#include "expectedMessages.h"
#include "testSupport.h"

namespace wiz {

using e2e::App;
using e2e::MessageBoxInfo;

using ::narrow;

// A catalogue text in the language of this session's system locale.
inline std::wstring msg(TMessage name) { return expectedMessage(name, e2e::germanCatalogue()); }

// The platform's German box titles and buttons, whatever the catalogue says.
inline const std::wstring kError = L"Fehler";
inline const std::wstring kInformation = L"Informationen";
inline const std::wstring kOK = L"OK";
inline const std::wstring kYes = L"&Ja";
inline const std::wstring kNo = L"&Nein";

// Privilege 1 is the elevated second run ("second" on a Windows version with
// user account control); privilege 0 a first run that found no administrator.
inline std::unique_ptr<App> launchWizard(int privileges) {
    e2e::LaunchOptions options;
    if (privileges == 1) options.args = {L"second"};
    auto app = App::launch(options);
    if (app && !app->waitForWizard()) return nullptr;
    return app;
}

inline void clickAndSettle(App& app, const std::wstring& name) {
    app.click(name);
    app.settle();
}

// Waits for the next box and checks its title, text and buttons.
inline std::optional<MessageBoxInfo> expectBox(App& app, const std::wstring& title, const std::wstring& text,
                                               std::vector<std::wstring> buttons = {kOK}) {
    auto box = app.waitForMessageBox();
    if (!box) return box;
    EXPECT_EQ(narrow(box->title), narrow(title));
    EXPECT_EQ(narrow(box->text), narrow(text));
    EXPECT_EQ(box->buttons, buttons);
    return box;
}

inline void expectNoBox(App& app) {
    app.settle();
    auto box = app.currentMessageBox();
    EXPECT_FALSE(box.has_value()) << "unexpected box: " << (box ? narrow(box->text) : "");
}

// The state of each row of the wizard's state table.
inline void expectLicencePage(App& app, bool agreed) {
    EXPECT_TRUE(app.visible(L"PanelFirstStep"));
    // The options page has no window until it is first shown, then a hidden one.
    HWND optionsPage = e2e::findControl(app.wizard(), L"PanelSecondStep");
    EXPECT_FALSE(optionsPage && (GetWindowLongW(optionsPage, GWL_STYLE) & WS_VISIBLE));
    EXPECT_TRUE(app.visible(L"cbAgree"));
    EXPECT_EQ(app.checked(L"cbAgree"), agreed);
    EXPECT_EQ(narrow(app.text(L"btnOK")), narrow(msg(msgContinueButton)));
    EXPECT_EQ(app.enabled(L"btnOK"), agreed);
    EXPECT_FALSE(app.visible(L"btnBack"));
    EXPECT_FALSE(app.enabled(L"btnBack"));
    EXPECT_TRUE(app.enabled(L"btnCancel"));
}

// Enabled on the options page, disabled after the run: the "..." buttons go
// with the fields they fill.
inline const wchar_t* const kOptionInputs[] = {L"edProgramPath",         L"btnGetInstallFolder",
                                               L"edCADPath",             L"btnGetCADPath",
                                               L"cbCreateDesktopIcon",   L"cbCreateStartMenuItem",
                                               L"cbStartProgAfterInstall"};

// The second page before the run ("install", the inputs open) and after it
// ("finish", the inputs fixed).
inline void expectSecondPage(App& app, TMessage okCaption, bool inputsEnabled, bool allUsersEnabled) {
    EXPECT_FALSE(app.visible(L"PanelFirstStep"));
    EXPECT_TRUE(app.visible(L"PanelSecondStep"));
    EXPECT_EQ(narrow(app.text(L"btnOK")), narrow(msg(okCaption)));
    EXPECT_TRUE(app.enabled(L"btnOK"));
    EXPECT_TRUE(app.visible(L"btnBack"));
    EXPECT_TRUE(app.enabled(L"btnBack"));
    for (const wchar_t* name : kOptionInputs) EXPECT_EQ(app.enabled(name), inputsEnabled) << narrow(name);
    EXPECT_EQ(app.enabled(L"cbInstallForAllUsers"), allUsersEnabled);
}

inline void expectOptionsPage(App& app, int privileges) {
    expectSecondPage(app, msgInstallButton, true, privileges == 1);
}

inline void expectInstalledPage(App& app) { expectSecondPage(app, msgFinishButton, false, false); }

// The program's own thread's keyboard focus: its window (none while no
// window of the program has it) and the program's name for it.
inline HWND focusedWindow(App& app) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    DWORD thread = GetWindowThreadProcessId(app.wizard(), nullptr);
    return GetGUIThreadInfo(thread, &info) ? info.hwndFocus : nullptr;
}

inline std::wstring focusedControl(App& app) { return e2e::controlName(focusedWindow(app)); }

// A key as the keyboard would bring it: to the window with the focus, else
// to the wizard. Posted, so a key that opens a box does not block the
// driver; the program has handled it when this returns, unless a box waits.
inline void pressKey(App& app, WPARAM key) {
    HWND target = focusedWindow(app);
    if (!target) target = app.wizard();
    PostMessageW(target, WM_KEYDOWN, key, 1);
    PostMessageW(target, WM_KEYUP, key, 0xC0000001);
    app.settle();
}

inline void pressTab(App& app) {
    PostMessageW(app.wizard(), WM_KEYDOWN, VK_TAB, 0);
    app.settle();
}

// Tab until the control `name` has the focus, at most 20 times (more than a
// page has tab stops); the test checks where the focus ended.
inline void tabTo(App& app, const std::wstring& name) {
    for (int i = 0; i < 20 && focusedControl(app) != name; ++i) pressTab(app);
}

inline void pressSpaceOnFocus(App& app) { pressKey(app, VK_SPACE); }

// Licence page -> options page.
inline void continueToOptions(App& app) {
    clickAndSettle(app, L"cbAgree");
    clickAndSettle(app, L"btnOK");
    ASSERT_TRUE(app.visible(L"PanelSecondStep"));
}

// Options page -> installed: install into `field`, with an existing CAD
// program so that no question comes up, and confirm the run's summary.
inline void installInto(App& app, const std::wstring& field, const std::wstring& cadProgram) {
    app.setText(L"edProgramPath", field);
    app.setText(L"edCADPath", cadProgram);
    app.click(L"btnOK");
    auto box = expectBox(app, kInformation, msg(msgInstalledSuccessfully));
    ASSERT_TRUE(box);
    app.press(*box, kOK);
    ASSERT_EQ(narrow(app.text(L"btnOK")), narrow(msg(msgFinishButton)));
}

// The installation folder below an install-folder field.
inline std::wstring installFolderBelow(const std::wstring& field) {
    std::wstring base = field;
    if (base.empty() || base.back() != L'\\') base += L'\\';
    return base + L"Pelko IT Solutions LTD\\Arvex\\";
}

// A fresh folder for one test, removed again when the test ends.
class TempTree {
public:
    explicit TempTree(const std::wstring& tag) : path_(freshTempDir(tag)) {
        if (!path_.empty() && path_.back() == L'\\') path_.pop_back();
    }
    ~TempTree() { removeTree(path_); }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;
    // Without a trailing backslash.
    const std::wstring& path() const { return path_; }
    std::wstring file(const std::wstring& name, const std::string& bytes = "x") const {
        std::wstring full = path_ + L"\\" + name;
        writeFileBytes(full, bytes);
        return full;
    }

private:
    std::wstring path_;
};

inline bool folderExists(const std::wstring& path) {
    DWORD attr = GetFileAttributesW(path.c_str());
    return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY);
}

// As the program under test sees it.
inline std::wstring shellFolder(int csidl) {
    wchar_t path[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, e2e::programFolderId(csidl), nullptr, SHGFP_TYPE_CURRENT, path);
    std::wstring out = path;
    if (out.empty() || out.back() != L'\\') out += L'\\';
    return out;
}

inline std::wstring userName() {
    wchar_t name[256] = {};
    DWORD size = 256;
    GetUserNameW(name, &size);
    return name;
}

}  // namespace wiz

namespace wiz {

// Polls for a condition that another process brings about; false after the
// time-out.
inline bool waitUntil(DWORD timeoutMs, const std::function<bool()>& done) {
    DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start >= timeoutMs) return false;
        Sleep(10);
    }
    return true;
}

// A pixel of the screen, at a point of a control's client area.
inline COLORREF pixelOf(HWND control, int x, int y) {
    POINT p{x, y};
    ClientToScreen(control, &p);
    HDC screen = GetDC(nullptr);
    COLORREF colour = GetPixel(screen, p.x, p.y);
    ReleaseDC(nullptr, screen);
    return colour;
}

}  // namespace wiz
