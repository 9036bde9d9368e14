// A setup program is started from the download folder, where a malicious page
// may have dropped a DLL. Copies of a marker DLL, named after system DLLs that
// the program or the system DLLs it uses might load by name, lie beside the
// program and in its current folder; a whole installation must load none.
#include "installRunSupport.h"

using namespace inst;
using wiz::TempTree;

namespace {

// psapi: the process snapshot's image paths, where kernel32 lacks them.
// version, uxtheme, dwmapi, cryptbase and the rest: DLLs that the shell, the
// common controls and the themes load by name on the program's behalf.
const wchar_t* const kPlantedNames[] = {
    L"psapi.dll",    L"version.dll", L"uxtheme.dll", L"dwmapi.dll",   L"cryptbase.dll", L"profapi.dll",
    L"userenv.dll",  L"propsys.dll", L"shfolder.dll", L"winmm.dll",   L"msimg32.dll",   L"oleacc.dll",
    L"secur32.dll",  L"sspicli.dll", L"ntmarta.dll", L"apphelp.dll",  L"netapi32.dll",  L"mpr.dll",
    L"linkinfo.dll", L"imm32.dll",  L"msctf.dll",    L"setupapi.dll", L"wintrust.dll",  L"crypt32.dll",
    L"riched20.dll", L"comctl32.dll", L"shlwapi.dll", L"usp10.dll",   L"windowscodecs.dll",
};

// The program copied into a fresh "download" folder, the marker DLL planted
// there and in a second folder that is the program's current folder.
class PlantedFolders {
public:
    explicit PlantedFolders(const std::wstring& program)
        : tree_(L"planted"), download_(tree_.path() + L"\\download\\"), current_(tree_.path() + L"\\current\\") {
        CreateDirectoryW(download_.c_str(), nullptr);
        CreateDirectoryW(current_.c_str(), nullptr);
        exe_ = download_ + program.substr(program.find_last_of(L'\\') + 1);
        ok_ = CopyFileW(program.c_str(), exe_.c_str(), FALSE) != FALSE;
        // Of the program's own bitness: a DLL of the other kind is never loaded.
        const std::wstring marker = e2e::programTree() + L"\\fixtures\\markerDll.dll";
        for (const wchar_t* name : kPlantedNames)
            for (const std::wstring& folder : {download_, current_})
                ok_ = ok_ && CopyFileW(marker.c_str(), (folder + name).c_str(), FALSE) != FALSE;
    }
    bool ok() const { return ok_; }
    const std::wstring& exe() const { return exe_; }
    const std::wstring& current() const { return current_; }
    const std::wstring& tree() const { return tree_.path(); }

    // "<folder>: <name>" for every planted DLL that left its marker.
    std::vector<std::string> loaded() const {
        std::vector<std::string> out;
        for (const wchar_t* name : kPlantedNames) {
            if (exists(download_ + name + L".loaded")) out.push_back("beside the program: " + narrow(name));
            if (exists(current_ + name + L".loaded")) out.push_back("current folder: " + narrow(name));
        }
        return out;
    }

private:
    TempTree tree_;
    std::wstring download_, current_, exe_;
    bool ok_ = false;
};

// The wizard from its first page through a whole installation to "finish",
// which ends the program.
void installAndFinish(const PlantedFolders& folders) {
    e2e::LaunchOptions launch;
    launch.exe = folders.exe();
    launch.args = {L"second"};
    launch.workDir = folders.current();
    auto app = App::launch(launch);
    ASSERT_TRUE(app && app->waitForWizard());
    wiz::continueToOptions(*app);
    // Both dialogs open and are cancelled: the shell and the common dialogs
    // load most of what is loaded on the program's behalf.
    for (const wchar_t* button : {L"btnGetInstallFolder", L"btnGetCADPath"}) {
        SCOPED_TRACE(narrow(button));
        app->click(button);
        auto dialog = app->waitForMessageBox();
        ASSERT_TRUE(dialog);
        PostMessageW(GetDlgItem(dialog->hwnd, IDCANCEL), BM_CLICK, 0, 0);
        ASSERT_TRUE(wiz::waitUntil(10000, [&] { return !IsWindow(dialog->hwnd) || !IsWindowVisible(dialog->hwnd); }));
        app->settle();
    }
    setBox(*app, L"cbStartProgAfterInstall", false);
    CreateDirectoryW((folders.tree() + L"\\cad").c_str(), nullptr);
    const std::wstring cad = folders.tree() + L"\\cad\\icad.exe";
    writeFileBytes(cad, "x");
    clickInstall(*app, folders.tree() + L"\\Arvex", cad);
    auto box = wiz::expectBox(*app, wiz::kInformation, wiz::msg(msgInstalledSuccessfully));
    ASSERT_TRUE(box && app->press(*box, wiz::kOK));
    app->click(L"btnOK");
    EXPECT_EQ(app->waitForExit(), std::optional<DWORD>(0));
}

std::wstring systemDir() {
    wchar_t folder[MAX_PATH] = {};
    GetSystemDirectoryW(folder, MAX_PATH);
    return withBackslash(folder);
}

std::string listed(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines) out += line + "\n";
    return out;
}

}  // namespace

using PlantedDlls = InstallTest;

TEST_F(PlantedDlls, AnInstallationLoadsNoneOfThem) {
    PlantedFolders folders(e2e::programPath());
    ASSERT_TRUE(folders.ok());
    installAndFinish(folders);
    EXPECT_EQ(listed(folders.loaded()), "");
}

// The walk above passes only if a plant would be noticed. Under Wine no part
// of the walk loads a DLL by bare name without the guard either (the one the
// program would load so on XP, psapi, Wine always takes from itself), so the
// guard is shown on a probe that links the program's code and loads a plant
// by bare name, as a system DLL does for its helpers. The fallback where
// SetDefaultDllDirectories is missing, SetDllDirectoryW(L""), cannot be shown
// here: Wine keeps the current folder in the search after it.
struct ProbeCase {
    const char* what;
    const wchar_t* mode;  // the probe's first argument
    bool besideProgram;   // where the plant lies: beside the probe, else in its current folder
    bool loaded;
};

TEST(PlantedDllProbe, TheNarrowedSearchKeepsPlantsOut) {
    const ProbeCase cases[] = {
        {"no guard, plant beside the program", L"none", true, true},
        {"no guard, plant in the current folder", L"none", false, true},
        {"guard, plant beside the program", L"guard", true, false},
        {"guard, plant in the current folder", L"guard", false, false},
    };
    // Beside the program: a system DLL's name that Wine takes from a plant
    // when asked for it by bare name (psapi, version and uxtheme it serves
    // from itself whatever lies there). In the current folder: a name the
    // system folder lacks (as dwmapi on XP), since the current folder comes
    // after the system folder in the search.
    const std::wstring systemName = L"dwmapi.dll", missingName = L"arvexPlantProbe.dll";
    ASSERT_EQ(GetFileAttributesW((systemDir() + missingName).c_str()), INVALID_FILE_ATTRIBUTES);
    for (const ProbeCase& c : cases) {
        const std::wstring name = c.besideProgram ? systemName : missingName;
        SCOPED_TRACE(c.what);
        TempTree tree(L"planted-probe");
        const std::wstring program = tree.path() + L"\\program\\", current = tree.path() + L"\\current\\";
        CreateDirectoryW(program.c_str(), nullptr);
        CreateDirectoryW(current.c_str(), nullptr);
        const std::wstring probe = program + L"dllSearchProbe.exe";
        ASSERT_TRUE(CopyFileW(e2e::fixturePath(L"dllSearchProbe").c_str(), probe.c_str(), FALSE));
        const std::wstring plant = (c.besideProgram ? program : current) + name;
        ASSERT_TRUE(CopyFileW((buildDir() + L"\\fixtures\\markerDll.dll").c_str(), plant.c_str(), FALSE));

        std::wstring cmd = L"\"" + probe + L"\" " + c.mode + L" " + name;
        PROCESS_INFORMATION pi{};
        ASSERT_TRUE(e2e::startProcess(probe, &cmd[0], 0, current.c_str(), pi)) << "error " << GetLastError();
        CloseHandle(pi.hThread);
        const bool ended = WaitForSingleObject(pi.hProcess, 60000) == WAIT_OBJECT_0;
        DWORD code = 2;
        GetExitCodeProcess(pi.hProcess, &code);
        if (!ended) TerminateProcess(pi.hProcess, 1);
        CloseHandle(pi.hProcess);
        ASSERT_TRUE(ended);
        ASSERT_NE(code, 2u) << "the probe could not narrow the search as asked";
        EXPECT_EQ(exists(plant + L".loaded"), c.loaded);
    }
}

// A folder or file "arvexInst.exe.local" beside the program would have
// Windows load DLLs from it in place of the system's own (DLL redirection),
// even those loaded by full path. The program refuses before it loads
// anything: a box naming it (the wizard never opens) and -1, or unattended
// exit code 11 with the box's text in the log and nothing installed.
TEST_F(PlantedDlls, ALocalFolderOrFileBesideTheProgramIsRefused) {
    for (const bool asFolder : {true, false}) {
        SCOPED_TRACE(asFolder ? "a folder" : "a file");
        TempTree tree(L"dot-local");
        const std::wstring program = e2e::programPath();
        const std::wstring exe = tree.path() + L"\\" + program.substr(program.find_last_of(L'\\') + 1);
        ASSERT_TRUE(CopyFileW(program.c_str(), exe.c_str(), FALSE));
        const std::wstring local = exe + L".local";
        if (asFolder) {
            ASSERT_TRUE(CreateDirectoryW(local.c_str(), nullptr));
        } else {
            ASSERT_TRUE(writeFileBytes(local, ""));
        }

        e2e::LaunchOptions interactive;
        interactive.exe = exe;
        auto app = App::launch(interactive);
        ASSERT_TRUE(app);
        auto box = wiz::expectBox(*app, wiz::kError, wiz::msg(msgDllRedirection) + local);
        ASSERT_TRUE(box);
        for (HWND w : app->windows()) EXPECT_NE(e2e::windowClass(w), L"TmainDlg") << "only the box";
        app->press(*box, wiz::kOK);
        EXPECT_EQ(app->waitForExit().value_or(0), static_cast<DWORD>(-1));

        const std::wstring field = tree.path() + L"\\target", log = tree.path() + L"\\setup.log";
        e2e::LaunchOptions silent;
        silent.exe = exe;
        silent.args = {L"/S", L"/DIR=" + field, L"/LOG=" + log};
        auto unattended = App::launch(silent);
        ASSERT_TRUE(unattended);
        EXPECT_EQ(unattended->waitForExit(60000).value_or(12345), 11u);
        EXPECT_FALSE(wiz::folderExists(field));
        const std::string logged = readFileBytes(log);
        const std::wstring line = L"box (error): " + wiz::msg(msgDllRedirection) + local;
        EXPECT_NE(logged.find(narrow(line)), std::string::npos) << logged;
        EXPECT_NE(logged.find("exit code 11"), std::string::npos) << logged;
    }
}
