// The installation run's log pane and boxes in the catalogue's language:
// ctest runs this once per test locale (German catalogue for 0x0407 only).
// The failure lines and boxes in both languages are tested without the
// wizard in tests/unit/installRun_test.cpp.
#include "installRunSupport.h"

using namespace inst;
using wiz::TempTree;

namespace {

// The log pane's lines: the text split at each CR LF that ends an appended
// line. Lines of their own may hold CR LF (msgFileNotCreated + path + msgRestartAsAdministrator),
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
    auto box = wiz::expectBox(*app, wiz::kInformation, wiz::msg(msgInstalledSuccessfully));
    ASSERT_TRUE(box);
    const std::wstring ok = runMsg(msgFileOk);
    const std::wstring creating = runMsg(msgCreatingFile);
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
