// A setup program is started from the download folder, where a malicious page
// may have dropped a DLL. Copies of a marker DLL, named after system DLLs that
// the program or the system DLLs it uses might load by name, lie beside the
// program and in its current folder; a whole installation must load none.
#include <iostream>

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
        const std::wstring marker = buildDir() + L"\\fixtures\\markerDll.dll";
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
    setBox(*app, L"cbStartProgAfterInstall", false);
    CreateDirectoryW((folders.tree() + L"\\cad").c_str(), nullptr);
    const std::wstring cad = folders.tree() + L"\\cad\\icad.exe";
    writeFileBytes(cad, "x");
    clickInstall(*app, folders.tree() + L"\\Arvex", cad);
    auto box = wiz::expectBox(*app, wiz::kInformation, wiz::msg(29));
    ASSERT_TRUE(box && app->press(*box, wiz::kOK));
    app->click(L"btnOK");
    EXPECT_EQ(app->waitForExit(), std::optional<DWORD>(0));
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

// The same walk with the guard taken out shows that the plants are live: a
// test that could not see a loaded plant would pass for any program.
TEST_F(PlantedDlls, WithoutTheGuardThePlantedPsapiIsLoaded) {
    PlantedFolders folders(e2e::testProgramPath(L"arvexInst-unguarded"));
    ASSERT_TRUE(folders.ok());
    installAndFinish(folders);
    const std::vector<std::string> loaded = folders.loaded();
    std::cout << "planted DLLs loaded without the guard:\n" << listed(loaded);
    EXPECT_NE(std::find(loaded.begin(), loaded.end(), "beside the program: psapi.dll"), loaded.end())
        << listed(loaded);
}
