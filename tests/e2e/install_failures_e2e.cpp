// Installation runs that fail part-way, through the real program: each case
// makes one path unusable on disk (a folder or a file where the run needs the
// other), or runs a test build with a damaged payload, and checks the log,
// the boxes in their order, the result (the "finish" page, or msgNotInstalled and
// the end of the program) and what is left. The run's whole failure table is
// tested without the wizard in tests/unit/installRun_test.cpp.
#include <algorithm>

#include "installRunSupport.h"

using namespace inst;
using wiz::TempTree;

namespace {

std::wstring failedFileLine(const std::wstring& tempPath) { return runMsg(msgFileNotCreated) + tempPath + runMsg(msgRestartAsAdministrator); }

// The first `count` product files' log lines of a good run.
std::vector<std::wstring> goodFileLines(const std::wstring& installDir, size_t count) {
    std::vector<std::wstring> lines;
    for (size_t i = 0; i < count; ++i) {
        lines.push_back(runMsg(msgCreatingFile) + installDir + productFiles()[i].name);
        lines.push_back(runMsg(msgFileOk));
    }
    return lines;
}


// After a run that installed the product with some errors: msgInstalledWithErrors and
// the "finish" page.
void expectRunWithErrorsGoesOn(App& app, const std::vector<std::wstring>& log) {
    auto summary = wiz::expectBox(app, wiz::kInformation, runMsg(msgInstalledWithErrors));
    ASSERT_TRUE(summary);
    EXPECT_EQ(narrow(app.text(L"Memo2")), narrow(logText(log)));
    app.press(*summary, wiz::kOK);
    wiz::expectNoBox(app);
    wiz::expectInstalledPage(app);
}

void expectNothingBeyondTheFolders(const RunFolders& f, bool documentsMade) {
    inst::expectNothingBeyondTheFolders(f.documents, f.startMenu, f.desktopLink, documentsMade);
}

}  // namespace

using InstallFailures = InstallTest;

// A folder where the first temporary file must go: it is not deleted as a
// leftover file would be, and the first extraction fails. The other six
// temporary files of an earlier run are deleted before that, though their
// extraction never comes.
TEST_F(InstallFailures, FirstProductFileFailsNothingElseIsWrittenAndTheProgramEnds) {
    TempTree tree(L"install-first-fails");
    const std::wstring field = tree.path() + L"\\programs";
    const std::wstring installDir = wiz::installFolderBelow(field);
    const RunFolders f = runFolders(true);
    ASSERT_TRUE(makeFolder(installDir + L"tolva.dll.zip"));
    ASSERT_TRUE(makeFolder(installDir + L"support"));
    ASSERT_TRUE(makeFolder(f.documents));
    for (size_t i = 1; i < productFiles().size(); ++i) {
        const ProductFile& p = productFiles()[i];
        ASSERT_TRUE(writeFileBytes((p.inDocuments ? f.documents : installDir) + p.name + L".zip", "left over"));
    }
    auto app = optionsPage({});
    ASSERT_TRUE(app);
    clickInstall(*app, field, tree.file(L"icad.exe"));
    expectFailedRunEnds(*app, {runMsg(msgCreatingFile) + installDir + L"tolva.dll", failedFileLine(installDir + L"tolva.dll.zip")});

    EXPECT_EQ(listTree(installDir), (std::vector<std::wstring>{L"support\\", L"tolva.dll.zip\\"}))
        << joined(listTree(installDir));
    expectNothingBeyondTheFolders(f, true);
}

// A cut-short stream (a test build of the program whose table describes the
// cut stream, so that it passes the check before the first write): the log
// names the temporary file; neither it nor the part inflated so far stays,
// and no file is put in place. A later good run installs everything.
TEST_F(InstallFailures, TruncatedStreamLeavesNothingAndAGoodRunInstalls) {
    TempTree tree(L"install-truncated");
    const std::wstring field = tree.path() + L"\\programs";
    const std::wstring installDir = wiz::installFolderBelow(field);
    const std::wstring cad = tree.file(L"icad.exe");
    {
        RunOptions options;
        options.exe = e2e::testProgramPath(L"arvexInst-truncated");
        auto app = optionsPage(options);
        ASSERT_TRUE(app);
        clickInstall(*app, field, cad);
        std::vector<std::wstring> log = goodFileLines(installDir, 1);
        log.push_back(runMsg(msgCreatingFile) + installDir + L"tolvaPrefs.dll");
        log.push_back(failedFileLine(installDir + L"tolvaPrefs.dll.zip"));
        expectFailedRunEnds(*app, log);
    }
    // The wizard made the installation folder before the run.
    EXPECT_EQ(listTree(installDir), std::vector<std::wstring>{}) << joined(listTree(installDir));
    expectNothingBeyondTheFolders(runFolders(true), false);

    auto app = installed({}, field, cad);
    ASSERT_TRUE(app);
    const RunFolders f = runFolders(true);
    expectProductFiles(installDir, f.documents);
    for (const std::wstring& root : {installDir, f.documents})
        for (const std::wstring& name : listTree(root))
            EXPECT_EQ(name.find(L".zip"), std::wstring::npos) << narrow(root + name);
}

// A stream that differs from what the build recorded (a test build with one
// byte changed in the middle of the third file's stream, the first two being
// good): the run says the setup file is damaged and ends as a failed run
// before it makes any folder, deletes a left-over temporary file or writes any
// file. Once on a clean machine, once over the files of an earlier run.
TEST_F(InstallFailures, DamagedStreamIsRefusedBeforeAnythingOnDiskChanges) {
    const struct Row {
        const char* what;
        bool earlierFiles;
    } rows[] = {{"clean machine", false}, {"over an earlier installation", true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TempTree tree(L"install-damaged");
        const std::wstring field = tree.path() + L"\\programs";
        const std::wstring installDir = wiz::installFolderBelow(field);
        const RunFolders f = runFolders(true);
        std::vector<std::pair<std::wstring, std::string>> earlier;
        if (row.earlierFiles) {
            for (const ProductFile& p : productFiles())
                earlier.push_back({(p.inDocuments ? f.documents : installDir) + p.name, "earlier " + narrow(p.name)});
            earlier.push_back({installDir + L"tolva.dll.zip", "left over"});
            earlier.push_back({f.documents + L"TolvaDllDB.sqlite.zip", "left over"});
            ASSERT_TRUE(makeFolder(installDir + L"support"));
            ASSERT_TRUE(makeFolder(f.documents));
            for (const auto& file : earlier) ASSERT_TRUE(writeFileBytes(file.first, file.second));
        }
        const std::vector<std::wstring> installTree = listTree(withBackslash(tree.path()));

        RunOptions options;
        options.exe = e2e::testProgramPath(L"arvexInst-damaged");
        auto app = optionsPage(options);
        ASSERT_TRUE(app);
        clickInstall(*app, field, tree.file(L"icad.exe"));
        auto damaged = wiz::expectBox(*app, wiz::kError, runMsg(msgSetupFileDamaged));
        ASSERT_TRUE(damaged);
        app->press(*damaged, wiz::kOK);
        // A damaged setup file is no matter of rights: no msgNotInstalled.
        expectFailedRunEnds(*app, {runMsg(msgSetupFileDamaged)}, false);

        // icad.exe is the test's own file, made for the options page.
        std::vector<std::wstring> expected = installTree;
        expected.push_back(L"icad.exe");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(listTree(withBackslash(tree.path())), expected) << joined(listTree(withBackslash(tree.path())));
        for (const auto& file : earlier) EXPECT_EQ(readFileBytes(file.first), file.second) << narrow(file.first);
        if (row.earlierFiles) {
            EXPECT_EQ(listTree(f.documents), (std::vector<std::wstring>{L"TolvaDllDB.sqlite", L"TolvaDllDB.sqlite.zip"}))
                << joined(listTree(f.documents));
        } else {
            EXPECT_FALSE(exists(f.documents));
        }
        EXPECT_FALSE(exists(f.startMenu));
        EXPECT_FALSE(exists(f.desktopLink));
        removeProductTraces();
    }
}

// A folder where the desktop shortcut must go: that link fails, everything
// else is installed.
TEST_F(InstallFailures, DesktopLinkFailsAfterAGoodExtraction) {
    TempTree tree(L"install-desktop-blocked");
    const RunFolders f = runFolders(true);
    ASSERT_TRUE(makeFolder(f.desktopLink));
    const std::wstring field = tree.path() + L"\\programs";
    const std::wstring installDir = wiz::installFolderBelow(field);
    auto app = optionsPage({});
    ASSERT_TRUE(app);
    clickInstall(*app, field, tree.file(L"icad.exe"));
    std::vector<std::wstring> log = successLog(installDir, f.documents);
    log.push_back(runMsg(msgDesktopIconFailed));
    expectRunWithErrorsGoesOn(*app, log);

    EXPECT_TRUE(wiz::folderExists(f.desktopLink)) << "the folder in the way stays as it was";
    expectProductFiles(installDir, f.documents);
    expectProductLink(f.startMenu + L"\\Arvex.lnk", installDir);
    expectUninstallerLink(f.startMenu + L"\\uninstall.lnk", installDir);
    expectRecord(installDir, f);
}
