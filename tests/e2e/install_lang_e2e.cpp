// The installation run's log pane and boxes in the catalogue's language:
// ctest runs this once per test locale (German catalogue for 0x0407 only).
#include "installRunSupport.h"

using namespace inst;
using wiz::TempTree;

namespace {

// The log pane's lines: the text split at each CR LF that ends an appended
// line. Lines of their own may hold CR LF (message 23 + path + message 20),
// so `expected` decides where a line ends.
void expectLogLines(App& app, const std::vector<std::wstring>& expected) {
    const std::wstring text = app.text(L"Memo2");
    size_t at = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
        const std::wstring line = expected[i] + L"\r\n";
        EXPECT_EQ(narrow(text.substr(at, line.size())), narrow(line)) << "log line " << i + 1;
        at += line.size();
    }
    EXPECT_EQ(narrow(text.substr(std::min(at, text.size()))), "") << "lines after the expected ones";
}

}  // namespace

using InstallLanguage = InstallTest;

TEST_F(InstallLanguage, ASuccessfulRunLogsItsTwentyLinesAndSaysSo) {
    TempTree tree(L"install-lang-success");
    const std::wstring field = tree.path() + L"\\programs";
    const std::wstring installDir = wiz::installFolderBelow(field);
    const std::wstring D = runFolders(true).documents;
    auto app = optionsPage({});
    ASSERT_TRUE(app);
    clickInstall(*app, field, tree.file(L"icad.exe"));
    auto box = wiz::expectBox(*app, wiz::kInformation, wiz::msg(29));
    ASSERT_TRUE(box);
    const std::wstring ok = runMsg(22);
    const std::wstring creating = runMsg(21);
    expectLogLines(*app, {
                             creating + installDir + L"tolva.dll", ok,
                             creating + installDir + L"tolvaPrefs.dll", ok,
                             creating + installDir + L"Arvex.exe", ok,
                             creating + installDir + L"ArvexUninst.exe", ok,
                             creating + installDir + L"support\\kerfset.shx", ok,
                             creating + installDir + L"support\\arvex.lin", ok,
                             creating + D + L"TolvaDllDB.sqlite", ok,
                             creating + installDir + L"arvex.ini", ok,
                             creating + D + L"arvex.ini", ok,
                             creating + D + L"arvex.lsp", ok,
                         });
    app->press(*box, wiz::kOK);
    wiz::expectInstalledPage(*app);
}

// Every failure line and box of a run that still installs the product: the
// program group is a file (message 19, then 26 and 27), the desktop link's
// place is a folder (25), the script's place is a folder (24 and its box).
TEST_F(InstallLanguage, FailuresAfterTheExtractionAreLoggedAndShown) {
    TempTree tree(L"install-lang-errors");
    const std::wstring field = tree.path() + L"\\programs";
    const std::wstring installDir = wiz::installFolderBelow(field);
    const RunFolders f = runFolders(true);
    ASSERT_EQ(SHCreateDirectoryExW(nullptr, (wiz::shellFolder(CSIDL_COMMON_PROGRAMS) + kCompany).c_str(), nullptr),
              ERROR_SUCCESS);
    ASSERT_TRUE(writeFileBytes(f.startMenu, "x"));
    ASSERT_EQ(SHCreateDirectoryExW(nullptr, f.desktopLink.c_str(), nullptr), ERROR_SUCCESS);
    const std::wstring script = f.documents + L"arvex.lsp";
    ASSERT_EQ(SHCreateDirectoryExW(nullptr, script.c_str(), nullptr), ERROR_SUCCESS);
    const std::wstring reason = createFileReason(script);

    auto app = optionsPage({});
    ASSERT_TRUE(app);
    clickInstall(*app, field, tree.file(L"icad.exe"));
    auto folderBox = wiz::expectBox(*app, wiz::kError, runMsg(19) + f.startMenu + runMsg(20));
    ASSERT_TRUE(folderBox);
    app->press(*folderBox, wiz::kOK);
    auto fileBox = wiz::expectBox(
        *app, wiz::kError, runMsg(23) + script + L"\n" + L"Datei \"" + script + L"\" kann nicht erstellt werden. " + reason);
    ASSERT_TRUE(fileBox);
    app->press(*fileBox, wiz::kOK);
    auto summary = wiz::expectBox(*app, wiz::kInformation, runMsg(28));
    ASSERT_TRUE(summary);
    std::vector<std::wstring> log = successLog(installDir, f.documents);
    log[19] = runMsg(24);
    log.push_back(runMsg(25));
    log.push_back(runMsg(26));
    log.push_back(runMsg(27));
    expectLogLines(*app, log);
    app->press(*summary, wiz::kOK);
    wiz::expectInstalledPage(*app);
}

// The first product file fails: its failure line, message 28, message 15.
TEST_F(InstallLanguage, AFailedExtractionIsLoggedAndEndsTheProgram) {
    TempTree tree(L"install-lang-first-fails");
    const std::wstring field = tree.path() + L"\\programs";
    const std::wstring installDir = wiz::installFolderBelow(field);
    ASSERT_EQ(SHCreateDirectoryExW(nullptr, (installDir + L"tolva.dll.zip").c_str(), nullptr), ERROR_SUCCESS);
    auto app = optionsPage({});
    ASSERT_TRUE(app);
    clickInstall(*app, field, tree.file(L"icad.exe"));
    auto summary = wiz::expectBox(*app, wiz::kInformation, runMsg(28));
    ASSERT_TRUE(summary);
    expectLogLines(*app, {runMsg(21) + installDir + L"tolva.dll",
                          runMsg(23) + installDir + L"tolva.dll.zip" + runMsg(20)});
    app->press(*summary, wiz::kOK);
    auto failed = wiz::expectBox(*app, wiz::kError, runMsg(15));
    ASSERT_TRUE(failed);
    app->press(*failed, wiz::kOK);
    auto code = app->waitForExit();
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 0u);
}
