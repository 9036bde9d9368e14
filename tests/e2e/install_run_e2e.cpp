// A full installation through the real program, checked with readers the
// program did not write: byte comparison for the product and text files, the
// platform's profile reader for the uninstall record, the shell's link
// object for the shortcuts, Wine's reg for the registry. The run's own cases
// (the record kept around its keys, an empty CAD path, the text files) are
// tested without the wizard in tests/unit/installRun_test.cpp.
#include "installRunSupport.h"

using namespace inst;
using wiz::TempTree;

namespace {

// A folder below `tree` (created) and a CAD program file in it.
std::wstring cadProgramIn(const TempTree& tree, const std::wstring& folder) {
    CreateDirectoryW((tree.path() + L"\\" + folder).c_str(), nullptr);
    return tree.file(folder + L"\\icad.exe");
}

// The registry as Wine's own reg tool exports it, UTF-16 text; empty when
// the export failed.
std::wstring exportedRegistry(const std::wstring& root, const std::wstring& file) {
    wchar_t system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    std::wstring exe = std::wstring(system) + L"\\reg.exe";
    std::wstring cmd = L"\"" + exe + L"\" export " + root + L" \"" + file + L"\" /y";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(exe.c_str(), &cmd[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi))
        return L"";
    CloseHandle(pi.hThread);
    WaitForSingleObject(pi.hProcess, 60000);
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    if (code != 0) return L"";
    std::string bytes = readFileBytes(file);
    if (bytes.size() < 2 || bytes.compare(0, 2, "\xFF\xFE", 2) != 0) return L"";
    std::wstring text((bytes.size() - 2) / 2, L'\0');
    memcpy(&text[0], bytes.data() + 2, text.size() * 2);
    return text;
}

std::wstring lower(std::wstring text) {
    CharLowerBuffW(&text[0], static_cast<DWORD>(text.size()));
    return text;
}

}  // namespace

using InstallRun = InstallTest;

TEST_F(InstallRun, FullInstallationPutsEveryFileAndLinkInPlace) {
    TempTree tree(L"install-full");
    // A field without a trailing backslash; an "ü" in both paths shows the
    // text files' code page.
    const std::wstring field = tree.path() + L"\\Programme f\u00FCr Arvex";
    const std::wstring cad = cadProgramIn(tree, L"Zeichnen f\u00FCr CAD");
    auto app = installed({}, field, cad);
    ASSERT_TRUE(app);
    const std::wstring installDir = wiz::installFolderBelow(field);
    const RunFolders f = runFolders(true);

    expectProductFiles(installDir, f.documents);
    EXPECT_EQ(lowerSorted(listTree(installDir)), lowerSorted(kInstallFolderFiles)) << joined(listTree(installDir));
    EXPECT_EQ(lowerSorted(listTree(f.documents)), lowerSorted(kDocumentFiles)) << joined(listTree(f.documents));

    // The text files: ANSI, CR LF after every line, nothing else.
    ASSERT_EQ(GetACP(), 1252u) << "the expectations below spell the code page's bytes";
    EXPECT_EQ(readFileBytes(installDir + L"arvex.ini"), settingsIni(true));
    EXPECT_EQ(readFileBytes(f.documents + L"arvex.ini"), documentsIni(ansi(cad)));
    EXPECT_NE(ansi(cad).find('\xFC'), std::string::npos);
    const std::string lsp = readFileBytes(f.documents + L"arvex.lsp");
    EXPECT_EQ(lsp, script(ansi(forwardSlashes(installDir))));
    EXPECT_EQ(lsp.find('\\'), std::string::npos) << lsp;

    expectFreshRecord(installDir, f.documents, f.startMenu, f.desktopLink);

    expectProductLink(f.desktopLink, installDir);
    EXPECT_EQ(listTree(withBackslash(f.startMenu)), (std::vector<std::wstring>{L"Arvex.lnk", L"uninstall.lnk"}));
    expectProductLink(f.startMenu + L"\\Arvex.lnk", installDir);
    expectUninstallerLink(f.startMenu + L"\\uninstall.lnk", installDir);
    wiz::expectInstalledPage(*app);
}

// A CAD path pasted with a tab names no file: "install" asks msgCadProgramNotFound, and
// after "Yes" the path reaches arvex.ini without it, so that the setting
// stays whole (a line break would split it; tests/unit/installRun_test.cpp).
TEST_F(InstallRun, ACadPathWithATabIsWrittenWithoutIt) {
    TempTree tree(L"install-cad-tab");
    const std::wstring cad = cadProgramIn(tree, L"cad");
    const size_t cut = cad.rfind(L'\\') + 1;
    auto app = optionsPage({});
    ASSERT_TRUE(app);
    clickInstall(*app, tree.path() + L"\\programs", cad.substr(0, cut) + L"\t" + cad.substr(cut));
    auto question = wiz::expectBox(*app, wiz::kError, runMsg(msgCadProgramNotFound), {wiz::kYes, wiz::kNo});
    ASSERT_TRUE(question && app->press(*question, wiz::kYes));
    auto summary = wiz::expectBox(*app, wiz::kInformation, runMsg(msgInstalledSuccessfully));
    ASSERT_TRUE(summary && app->press(*summary, wiz::kOK));
    EXPECT_EQ(readFileBytes(runFolders(true).documents + L"arvex.ini"), documentsIni(ansi(cad)));
}

// The run keeps nothing in the registry: no key or value anywhere names the
// company or the installation folder.
TEST_F(InstallRun, LeavesNothingInTheRegistry) {
    TempTree tree(L"install-registry");
    const std::wstring field = tree.path() + L"\\RegistryCheck";
    auto app = installed({}, field, cadProgramIn(tree, L"cad"));
    ASSERT_TRUE(app);
    app->click(L"btnOK");  // finish, without starting the product
    ASSERT_TRUE(app->waitForExit());
    for (const wchar_t* root : {L"HKCU", L"HKLM"}) {
        SCOPED_TRACE(narrow(root));
        std::wstring text = lower(exportedRegistry(root, tree.path() + L"\\export.reg"));
        ASSERT_FALSE(text.empty()) << "reg export failed";
        EXPECT_EQ(text.find(L"pelko"), std::wstring::npos);
        EXPECT_EQ(text.find(L"registrycheck"), std::wstring::npos);
    }
}

// "back" after a run, then a second run into the same folder: every file is
// written anew, none is appended to or kept.
TEST_F(InstallRun, BackThenASecondRunReplacesEveryFile) {
    TempTree tree(L"install-twice");
    const std::wstring field = tree.path() + L"\\twice";
    const std::wstring cad = cadProgramIn(tree, L"cad");
    auto app = installed({}, field, cad);
    ASSERT_TRUE(app);
    const std::wstring installDir = wiz::installFolderBelow(field);
    const RunFolders f = runFolders(true);

    // Longer files than the run writes, and links that are no links.
    auto grow = [](const std::wstring& path) {
        std::string bytes = readFileBytes(path);
        ASSERT_FALSE(bytes.empty()) << narrow(path);
        ASSERT_TRUE(writeFileBytes(path, bytes + bytes + "tail"));
    };
    for (const ProductFile& p : productFiles()) grow((p.inDocuments ? f.documents : installDir) + p.name);
    for (const std::wstring& path : {installDir + L"arvex.ini", f.documents + L"arvex.ini", f.documents + L"arvex.lsp"})
        grow(path);
    for (const std::wstring& path : {f.desktopLink, f.startMenu + L"\\Arvex.lnk", f.startMenu + L"\\uninstall.lnk"})
        ASSERT_TRUE(writeFileBytes(path, std::string(4096, 'x')));

    wiz::clickAndSettle(*app, L"btnBack");
    wiz::expectOptionsPage(*app, 1);
    app->click(L"btnOK");
    auto box = wiz::expectBox(*app, wiz::kInformation, wiz::msg(msgInstalledSuccessfully));
    ASSERT_TRUE(box);
    // The grown database differs from the shipped one: it is kept under a
    // dated name, logged after its own lines.
    std::vector<std::wstring> copies;
    for (const std::wstring& name : listTree(f.documents))
        if (name.rfind(L"TolvaDllDB.sqlite.", 0) == 0 && name.size() > 4 && name.substr(name.size() - 4) == L".bak")
            copies.push_back(name);
    ASSERT_EQ(copies.size(), 1u) << joined(listTree(f.documents));
    std::vector<std::wstring> log = successLog(installDir, f.documents);
    log.insert(log.begin() + 14, wiz::msg(msgDatabaseKept) + f.documents + copies[0]);
    EXPECT_EQ(narrow(app->text(L"Memo2")), narrow(logText(log)));
    app->press(*box, wiz::kOK);

    const std::string shipped = readFileBytes(productFiles()[6].source);
    EXPECT_EQ(readFileBytes(f.documents + copies[0]), shipped + shipped + "tail");
    expectProductFiles(installDir, f.documents);
    EXPECT_EQ(readFileBytes(installDir + L"arvex.ini"), settingsIni(true));
    EXPECT_EQ(readFileBytes(f.documents + L"arvex.ini"), documentsIni(ansi(cad)));
    EXPECT_EQ(readFileBytes(f.documents + L"arvex.lsp"), script(ansi(forwardSlashes(installDir))));
    EXPECT_EQ(profileSection(installDir + L"unInstall.ini", L"defaults").size(), 4u);
    expectRecord(installDir, f);
    expectProductLink(f.desktopLink, installDir);
    expectProductLink(f.startMenu + L"\\Arvex.lnk", installDir);
    expectUninstallerLink(f.startMenu + L"\\uninstall.lnk", installDir);
}

// A folder name outside the ANSI code page: the script and the CAD path in
// the settings file carry the folder's short form, which the code page can
// hold and which names the same folder; the uninstall record, links and log
// keep the real path.
TEST_F(InstallRun, ANonAnsiFolderReachesTheTextFilesInItsShortForm) {
    TempTree tree(L"install-cyrillic");
    const std::wstring name = L"\u0418\u0432\u0430\u043D";  // "Иван"
    const std::wstring field = tree.path() + L"\\" + name + L"\\";
    const std::wstring cad = cadProgramIn(tree, name + L" CAD");
    auto app = installed({}, field, cad);
    ASSERT_TRUE(app);
    const std::wstring installDir = wiz::installFolderBelow(field);
    const RunFolders f = runFolders(true);
    expectProductFiles(installDir, f.documents);

    const std::string lsp = readFileBytes(f.documents + L"arvex.lsp");
    const std::string head = "(vmon)\r\n(arxload \"", tail = "tolva.dll\")\r\n(princ)\r\n";
    ASSERT_GT(lsp.size(), head.size() + tail.size()) << lsp;
    ASSERT_EQ(lsp.substr(0, head.size()), head) << lsp;
    ASSERT_EQ(lsp.substr(lsp.size() - tail.size()), tail) << lsp;
    const std::string loadPath = lsp.substr(head.size(), lsp.size() - head.size() - tail.size());
    EXPECT_TRUE(std::all_of(loadPath.begin(), loadPath.end(), [](char c) { return c > 0x20 && c < 0x7F; }))
        << loadPath;
    EXPECT_EQ(loadPath.find('\\'), std::string::npos) << loadPath;
    ASSERT_EQ(loadPath.back(), '/') << loadPath;
    // Back to a Windows path: it must name the real installation folder.
    std::wstring shortDir(loadPath.begin(), loadPath.end());
    std::replace(shortDir.begin(), shortDir.end(), L'/', L'\\');
    wchar_t longDir[MAX_PATH] = {};
    ASSERT_NE(GetLongPathNameW(shortDir.c_str(), longDir, MAX_PATH), 0u) << loadPath;
    EXPECT_EQ(narrow(lower(longDir)), narrow(lower(installDir)));
    EXPECT_TRUE(exists(shortDir + L"tolva.dll"));

    const std::string ini = readFileBytes(f.documents + L"arvex.ini");
    const std::string cadLine = "CAD_APP=";
    size_t at = ini.find(cadLine);
    ASSERT_NE(at, std::string::npos) << ini;
    std::string cadShort = ini.substr(at + cadLine.size(), ini.find("\r\n", at) - at - cadLine.size());
    EXPECT_TRUE(std::all_of(cadShort.begin(), cadShort.end(), [](char c) { return c > 0x1F && c < 0x7F; }))
        << cadShort;
    wchar_t longCad[MAX_PATH] = {};
    ASSERT_NE(GetLongPathNameW(std::wstring(cadShort.begin(), cadShort.end()).c_str(), longCad, MAX_PATH), 0u)
        << cadShort;
    EXPECT_EQ(narrow(lower(longCad)), narrow(lower(cad)));

    // The record cannot be ANSI now: UTF-16 with its byte-order mark, and the
    // real paths.
    const std::string recordBytes = readFileBytes(installDir + L"unInstall.ini");
    ASSERT_GE(recordBytes.size(), 2u);
    EXPECT_EQ(recordBytes.substr(0, 2), std::string("\xFF\xFE", 2));
    expectRecord(installDir, f);
    // Wine's link writer keeps the target only in ANSI form (its item list
    // and local path read "????" for the folder), which the program cannot
    // change; the link's UTF-16 strings must hold the real folder.
    for (const std::wstring& link : {f.desktopLink, f.startMenu + L"\\Arvex.lnk"})
        expectLink(link, installDir + L"Arvex.exe", installDir, TargetCheck::skip);
    expectLink(f.startMenu + L"\\uninstall.lnk", installDir + L"ArvexUninst.exe", L"c:\\", TargetCheck::skip);
    EXPECT_EQ(narrow(app->text(L"Memo2")), narrow(logText(successLog(installDir, f.documents))));
}

namespace {

// "install" with this folder text stops with msgInstallFolderNotCreated on the options page,
// logs nothing and writes nothing: the tree holds only the CAD program.
void expectStoppedBeforeTheRun(const std::wstring& field, const TempTree& tree) {
    auto app = optionsPage({});
    ASSERT_TRUE(app);
    clickInstall(*app, field, cadProgramIn(tree, L"cad"));
    auto box = wiz::expectBox(*app, wiz::kError, wiz::msg(msgInstallFolderNotCreated));
    ASSERT_TRUE(box);
    app->press(*box, wiz::kOK);
    wiz::expectOptionsPage(*app, 1);
    EXPECT_EQ(narrow(app->text(L"Memo2")), "");
    const RunFolders f = runFolders(true);
    EXPECT_FALSE(exists(f.documents));
    EXPECT_FALSE(exists(f.startMenu));
    EXPECT_FALSE(exists(f.desktopLink));
    EXPECT_EQ(listTree(tree.path() + L"\\"), (std::vector<std::wstring>{L"cad\\", L"cad\\icad.exe"}));
}

}  // namespace

// No folder name can hold a double quote, so a field with one never gets as
// far as the run: "install" stops with msgInstallFolderNotCreated and writes nothing, and in
// particular no script with the quote in its load path.
TEST_F(InstallRun, AQuoteInTheFolderStopsBeforeTheRun) {
    TempTree tree(L"install-quote");
    const std::wstring field = tree.path() + L"\\Arvex \"Test\"\\";
    // Only the CAD program's folder: no "Arvex Test" or other stand-in name.
    expectStoppedBeforeTheRun(field, tree);
}

// A relative folder text is taken from the program's current folder and
// written in full into the script, the record and the links: after the
// elevated relaunch a relative path would point nowhere.
TEST_F(InstallRun, ARelativeFolderInstallsToItsFullPathAndTheFilesHoldIt) {
    TempTree tree(L"install-relative");
    RunOptions options;
    options.workDir = tree.path();
    auto app = installed(options, L"relative", cadProgramIn(tree, L"cad"));
    ASSERT_TRUE(app);
    const std::wstring installDir = wiz::installFolderBelow(tree.path() + L"\\relative");
    const RunFolders f = runFolders(true);
    expectProductFiles(installDir, f.documents);
    EXPECT_EQ(readFileBytes(f.documents + L"arvex.lsp"), script(ansi(forwardSlashes(installDir))));
    expectRecord(installDir, f);
    expectProductLink(f.desktopLink, installDir);
}

// A folder whose temporary files would not fit MAX_PATH stops before the
// run, as a folder that cannot be made: msgInstallFolderNotCreated, nothing written.
TEST_F(InstallRun, ATooLongFolderStopsWithMessage14AndWritesNothing) {
    TempTree tree(L"install-too-long");
    // The installation folder plus "support\\kerfset.shx.<8 digits>.new"
    // (the new file's name) is 260 units.
    const std::wstring below = tree.path() + L"\\";
    const size_t levels = std::wstring(L"Pelko IT Solutions LTD\\Arvex\\").size();
    const size_t nameLength = 260 - std::wstring(L"support\\kerfset.shx.01234567.new").size() - levels - below.size() - 1;
    ASSERT_LT(nameLength, 200u);
    const std::wstring field = below + std::wstring(nameLength, L'x');
    ASSERT_EQ(wiz::installFolderBelow(field).size() + 32, 260u);
    expectStoppedBeforeTheRun(field, tree);
}
