// Starting the wizard for one installation run and reading what the run
// left: the options to set before "install", and the checks of the installed
// files, the settings files and the shortcuts that several tests share.
#pragma once
#include <windows.h>

#include <memory>
#include <string>

#include "installSupport.h"
#include "linkReader.h"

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
    auto box = wiz::expectBox(*app, wiz::kInformation, wiz::msg(29));
    if (!box || !app->press(*box, wiz::kOK)) return nullptr;
    EXPECT_EQ(narrow(app->text(L"btnOK")), narrow(wiz::msg(11)));
    return app;
}

// The installation folder's path with forward slashes: the script's load path.
inline std::wstring forwardSlashes(std::wstring path) {
    std::replace(path.begin(), path.end(), L'\\', L'/');
    return path;
}

inline std::string settingsIni(bool allUsers) {
    return std::string("[PREFERENCES]\r\nALLUSERS=") + (allUsers ? "1" : "0") + "\r\n";
}

inline std::string documentsIni(const std::string& ansiCadPath) {
    return "[PREFERENCES]\r\nEDITOR=\r\nEDITPARAMS=1\r\nASK_INFO=0\r\nUSE_INTERNAL_EDITOR=1\r\nCAD_APP=" + ansiCadPath +
           "\r\n[DEFAULTS]\r\nACTRECNO=1\r\n";
}

inline std::string script(const std::string& ansiLoadPath) {
    return "(vmon)\r\n(arxload \"" + ansiLoadPath + "tolva.dll\")\r\n(princ)\r\n";
}

// Every product file byte-identical to its source.
inline void expectProductFiles(const std::wstring& installDir, const std::wstring& documents) {
    for (const ProductFile& f : productFiles()) {
        SCOPED_TRACE(narrow(f.name));
        ASSERT_FALSE(f.source.empty()) << "no source recorded by the build";
        const std::string want = readFileBytes(f.source);
        ASSERT_FALSE(want.empty()) << narrow(f.source);
        const std::string got = readFileBytes((f.inDocuments ? documents : installDir) + f.name);
        EXPECT_EQ(got.size(), want.size());
        EXPECT_TRUE(got == want) << "the installed file differs from its source";
    }
}

enum class TargetCheck { compare, skip };

// A link with the product's fields and the given target and working folder;
// the icon is the target's.
inline void expectLink(const std::wstring& path, const std::wstring& target, const std::wstring& workingFolder,
                       TargetCheck targetCheck = TargetCheck::compare) {
    SCOPED_TRACE(narrow(path));
    LoadedLink link = loadLink(path);
    ASSERT_TRUE(link.loaded) << "the link cannot be loaded";
    if (targetCheck == TargetCheck::compare) {
        EXPECT_EQ(narrow(link.target), narrow(target));
    }
    EXPECT_EQ(narrow(link.arguments), "");
    EXPECT_EQ(narrow(link.workingFolder), narrow(workingFolder));
    EXPECT_EQ(narrow(link.description), narrow(kDescription));
    EXPECT_EQ(narrow(link.iconFile), narrow(target));
    EXPECT_EQ(link.iconIndex, 0);
    EXPECT_EQ(link.hotkey, kCtrlShiftF8);
    EXPECT_EQ(link.showCommand, SW_SHOWNORMAL);
}

inline void expectProductLink(const std::wstring& path, const std::wstring& installDir) {
    expectLink(path, installDir + L"Arvex.exe", installDir);
}

inline void expectUninstallerLink(const std::wstring& path, const std::wstring& installDir) {
    expectLink(path, installDir + L"ArvexUninst.exe", L"c:\\");
}

// The uninstall record's section "defaults" with its four keys.
inline void expectRecord(const std::wstring& installDir, const RunFolders& f) {
    const std::wstring record = installDir + L"unInstall.ini";
    EXPECT_EQ(narrow(profileValue(record, L"defaults", L"documentsPath")), narrow(f.documents));
    EXPECT_EQ(narrow(profileValue(record, L"defaults", L"programPath")), narrow(installDir));
    EXPECT_EQ(narrow(profileValue(record, L"defaults", L"startMenuPath")), narrow(f.startMenu + L"\\"));
    EXPECT_EQ(narrow(profileValue(record, L"defaults", L"desktopIcon")), narrow(f.desktopLink));
}

}  // namespace inst
