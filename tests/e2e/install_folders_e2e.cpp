// Where a run puts the documents, the program group and the desktop
// shortcut: all users' folders only with the all-users box checked and
// privilege 1, the user's own otherwise; which links the two link boxes ask
// for. (The time of a run, from "install" to the summary box, is measured by
// bench/run.)
#include "installRunSupport.h"

using namespace inst;
using wiz::TempTree;

namespace {

const std::vector<std::wstring> kDocumentFiles = {L"TolvaDllDB.sqlite", L"arvex.ini", L"arvex.lsp"};

}  // namespace

using InstallFolders = InstallTest;

TEST_F(InstallFolders, AllUsersFoldersOnlyWithTheBoxCheckedAndPrivilegeOne) {
    struct Row {
        const char* what;
        int privileges;
        bool box;
        bool allUsers;  // what the run must use
    };
    const Row rows[] = {
        {"privilege 1, box checked", 1, true, true},
        {"privilege 1, box unchecked", 1, false, false},
        {"privilege 0, box checked", 0, true, false},
        {"privilege 0, box unchecked", 0, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        removeProductTraces();
        TempTree tree(L"install-folders");
        RunOptions options;
        options.privileges = row.privileges;
        options.allUsersBox = row.box;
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
        auto box = wiz::expectBox(*app, wiz::kInformation, wiz::msg(29));
        ASSERT_TRUE(box);
        app->press(*box, wiz::kOK);

        const std::wstring installDir = wiz::installFolderBelow(field);
        const RunFolders f = runFolders(row.allUsers), other = runFolders(!row.allUsers);
        ASSERT_NE(narrow(f.documents), narrow(other.documents));
        EXPECT_EQ(listTree(f.documents), kDocumentFiles) << joined(listTree(f.documents));
        EXPECT_FALSE(exists(other.documents));
        expectProductLink(f.desktopLink, installDir);
        EXPECT_FALSE(exists(other.desktopLink));
        expectProductLink(f.startMenu + L"\\Arvex.lnk", installDir);
        expectUninstallerLink(f.startMenu + L"\\uninstall.lnk", installDir);
        EXPECT_FALSE(exists(other.startMenu));
        EXPECT_EQ(readFileBytes(installDir + L"arvex.ini"), settingsIni(row.allUsers));
        expectRecord(installDir, f);
        EXPECT_EQ(narrow(app->text(L"Memo2")), narrow(logText(successLog(installDir, f.documents))));
    }
}

// The two link boxes choose the links; the program group is made and named
// in the record in every case, and the record names the desktop shortcut
// also when none was made.
TEST_F(InstallFolders, LinkBoxesChooseTheLinksAndTheRecordNamesThemAlways) {
    struct Row {
        const char* what;
        bool desktop, startMenu;
    };
    const Row rows[] = {
        {"desktop and start menu", true, true},
        {"start menu only", false, true},
        {"desktop only", true, false},
        {"no links", false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        removeProductTraces();
        TempTree tree(L"install-links");
        RunOptions options;
        options.desktopBox = row.desktop;
        options.startMenuBox = row.startMenu;
        const std::wstring field = tree.path() + L"\\programs\\";
        auto app = installed(options, field, tree.file(L"icad.exe"));
        ASSERT_TRUE(app);
        const std::wstring installDir = wiz::installFolderBelow(field);
        const RunFolders f = runFolders(true);

        EXPECT_EQ(exists(f.desktopLink), row.desktop);
        if (row.desktop) expectProductLink(f.desktopLink, installDir);
        ASSERT_TRUE(wiz::folderExists(f.startMenu)) << "the program group is made in every run";
        const std::vector<std::wstring> links =
            row.startMenu ? std::vector<std::wstring>{L"Arvex.lnk", L"uninstall.lnk"} : std::vector<std::wstring>{};
        EXPECT_EQ(listTree(f.startMenu + L"\\"), links) << joined(listTree(f.startMenu + L"\\"));
        if (row.startMenu) {
            expectProductLink(f.startMenu + L"\\Arvex.lnk", installDir);
            expectUninstallerLink(f.startMenu + L"\\uninstall.lnk", installDir);
        }
        expectRecord(installDir, f);
        EXPECT_EQ(narrow(app->text(L"Memo2")), narrow(logText(successLog(installDir, f.documents))));
    }
}
