// The options page reaches the run: the privilege the program runs with, the
// all-users box and the two link boxes choose the documents folder, the
// program group, the desktop shortcut and the links. Each input is turned
// once against what the full installation in install_run_e2e uses (privilege
// 1, every box checked, all users' folders); the whole table of folders and
// links is tested without the wizard in tests/unit/installRun_test.cpp. (The
// time of a run, from "install" to the summary box, is measured by bench/run.)
#include "installRunSupport.h"

using namespace inst;
using wiz::TempTree;

using InstallFolders = InstallTest;

// The user's own folders in both rows: once because the box is unchecked,
// once because privilege 0 disables it though it is checked.
TEST_F(InstallFolders, PrivilegeAndBoxesOfTheOptionsPageChooseFoldersAndLinks) {
    struct Row {
        const char* what;
        int privileges;
        bool allUsersBox, desktop, startMenu;
    };
    const Row rows[] = {
        {"privilege 1, all-users box unchecked, start-menu links only", 1, false, false, true},
        {"privilege 0, all-users box checked, desktop link only", 0, true, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        removeProductTraces();
        TempTree tree(L"install-folders");
        RunOptions options;
        options.privileges = row.privileges;
        options.allUsersBox = row.allUsersBox;
        options.desktopBox = row.desktop;
        options.startMenuBox = row.startMenu;
        auto app = optionsPage(options);
        ASSERT_TRUE(app);
        // The privilege the program runs with shows in its defaults.
        EXPECT_EQ(app->enabled(L"cbInstallForAllUsers"), row.privileges == 1);
        const std::wstring programFiles = wiz::shellFolder(CSIDL_PROGRAM_FILES);
        EXPECT_EQ(narrow(app->text(L"edProgramPath")),
                  narrow(row.privileges == 1 ? programFiles
                                             : programFiles.substr(0, programFiles.size() - 1) + L"_" +
                                                   wiz::userName() + L"\\"));

        const std::wstring field = tree.path() + L"\\programs";
        clickInstall(*app, field, tree.file(L"icad.exe"));
        auto box = wiz::expectBox(*app, wiz::kInformation, wiz::msg(msgInstalledSuccessfully));
        ASSERT_TRUE(box);
        app->press(*box, wiz::kOK);

        const std::wstring installDir = wiz::installFolderBelow(field);
        const RunFolders f = runFolders(false), other = runFolders(true);
        ASSERT_NE(narrow(f.documents), narrow(other.documents));
        EXPECT_EQ(listTree(f.documents), kDocumentFiles) << joined(listTree(f.documents));
        EXPECT_FALSE(exists(other.documents));
        EXPECT_EQ(exists(f.desktopLink), row.desktop);
        if (row.desktop) expectProductLink(f.desktopLink, installDir);
        EXPECT_FALSE(exists(other.desktopLink));
        ASSERT_TRUE(wiz::folderExists(f.startMenu)) << "the program group is made in every run";
        const std::vector<std::wstring> links =
            row.startMenu ? std::vector<std::wstring>{L"Arvex.lnk", L"uninstall.lnk"} : std::vector<std::wstring>{};
        EXPECT_EQ(listTree(f.startMenu + L"\\"), links) << joined(listTree(f.startMenu + L"\\"));
        if (row.startMenu) {
            expectProductLink(f.startMenu + L"\\Arvex.lnk", installDir);
            expectUninstallerLink(f.startMenu + L"\\uninstall.lnk", installDir);
        }
        EXPECT_FALSE(exists(other.startMenu));
        EXPECT_EQ(readFileBytes(installDir + L"arvex.ini"), settingsIni(false));
        expectRecord(installDir, f);
        EXPECT_EQ(narrow(app->text(L"Memo2")), narrow(logText(successLog(installDir, f.documents))));
    }
}
