// Starting the wizard for one installation run and reading what the run
// left: the options to set before "install", "install" itself, and the checks
// of installedProduct.h for the folders of this session.
#pragma once
#include <windows.h>

#include <memory>
#include <string>

#include "installSupport.h"

namespace inst {

struct RunOptions {
    // 1: the elevated second run ("second"); 0: the test build whose probe
    // finds no administrator, started without arguments (no relaunch).
    int privileges = 1;
    bool allUsersBox = true;
    bool desktopBox = true;
    bool startMenuBox = true;
    // Empty: the build's arvexInst.exe (or arvexInst-user for privilege 0).
    std::wstring exe;
    // The program's current folder; empty: the driver's default.
    std::wstring workDir;
};

// Sets a check box of the options page. A disabled box (the all-users box
// at privilege 0) cannot be clicked; its state is set directly, which is
// what the run reads.
inline void setBox(App& app, const std::wstring& name, bool checked) {
    if (app.checked(name) == checked) return;
    if (app.enabled(name)) {
        wiz::clickAndSettle(app, name);
    } else {
        DWORD_PTR ignored = 0;
        SendMessageTimeoutW(app.control(name), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0, SMTO_NORMAL,
                            5000, &ignored);
    }
    EXPECT_EQ(app.checked(name), checked) << narrow(name);
}

// The wizard on its options page with the options set; null when it did not
// get there (the failure is already recorded).
inline std::unique_ptr<App> optionsPage(const RunOptions& o) {
    e2e::LaunchOptions launch;
    launch.exe = !o.exe.empty() ? o.exe : o.privileges == 1 ? std::wstring() : e2e::testProgramPath(L"arvexInst-user");
    if (o.privileges == 1) launch.args = {L"second"};
    launch.workDir = o.workDir;
    auto app = App::launch(launch);
    if (!app || !app->waitForWizard()) return nullptr;
    wiz::continueToOptions(*app);
    if (!app->visible(L"PanelSecondStep")) return nullptr;
    setBox(*app, L"cbInstallForAllUsers", o.allUsersBox);
    setBox(*app, L"cbCreateDesktopIcon", o.desktopBox);
    setBox(*app, L"cbCreateStartMenuItem", o.startMenuBox);
    setBox(*app, L"cbStartProgAfterInstall", false);
    return app;
}

// Fills the two fields and presses "install"; the run's first box follows.
inline void clickInstall(App& app, const std::wstring& field, const std::wstring& cadProgram) {
    app.setText(L"edProgramPath", field);
    app.setText(L"edCADPath", cadProgram);
    app.click(L"btnOK");
}

// A whole successful run: options page, "install", the summary box (message
// 29) confirmed. Null when any step failed.
inline std::unique_ptr<App> installed(const RunOptions& o, const std::wstring& field, const std::wstring& cad) {
    auto app = optionsPage(o);
    if (!app) return nullptr;
    clickInstall(*app, field, cad);
    auto box = wiz::expectBox(*app, wiz::kInformation, wiz::msg(msgInstalledSuccessfully));
    if (!box || !app->press(*box, wiz::kOK)) return nullptr;
    EXPECT_EQ(narrow(app->text(L"btnOK")), narrow(wiz::msg(msgFinishButton)));
    return app;
}

// Every product file byte-identical to its source.
inline void expectProductFiles(const std::wstring& installDir, const std::wstring& documents) {
    expectProductFiles(productFiles(), installDir, documents);
}

// The uninstall record's section "defaults" with its four keys.
inline void expectRecord(const std::wstring& installDir, const RunFolders& f) {
    expectRecord(installDir, f.documents, f.startMenu, f.desktopLink);
}

// After a failed run: msgInstalledWithErrors, then the caller's msgNotInstalled where
// missing rights are the likely cause (`rightsBox`; not after a file in use
// or a damaged setup file), then the program ends with exit code 0. `log` is
// compared while the first box is up, the last moment the log pane exists.
inline void expectFailedRunEnds(App& app, const std::vector<std::wstring>& log, bool rightsBox = true) {
    auto summary = wiz::expectBox(app, wiz::kInformation, runMsg(msgInstalledWithErrors));
    ASSERT_TRUE(summary);
    EXPECT_EQ(narrow(app.text(L"Memo2")), narrow(logText(log)));
    app.press(*summary, wiz::kOK);
    if (rightsBox) {
        auto failed = wiz::expectBox(app, wiz::kError, runMsg(msgNotInstalled));
        ASSERT_TRUE(failed);
        app.press(*failed, wiz::kOK);
    }
    auto code = app.waitForExit();
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 0u);
}

}  // namespace inst
