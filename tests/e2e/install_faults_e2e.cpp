// Faults made while the program replaces a completed earlier installation:
// each case installs first, records every file of the installation and of
// its documents folder byte for byte, makes one fault and runs the program
// again. Afterwards: the boxes the user saw, the exit code, the earlier
// installation unchanged (or the new one complete where the run succeeds),
// and no temporary ".zip", ".new" or backup ".old" file anywhere.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "installRunSupport.h"
#include "smallVolume.h"

using namespace inst;
using wiz::TempTree;

namespace {

// Every file below the folders with its size and a 64-bit FNV-1a hash of its
// bytes ("unreadable" when it cannot be read); folders end in a backslash.
using Files = std::vector<std::pair<std::string, std::string>>;
Files record(const std::vector<std::wstring>& roots) {
    Files out;
    for (const std::wstring& root : roots) {
        for (const std::wstring& name : listTree(root)) {
            std::string digest;
            if (name.back() != L'\\') {
                HANDLE f = CreateFileW((root + name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                       nullptr);
                if (f == INVALID_HANDLE_VALUE) {
                    digest = "unreadable";
                } else {
                    CloseHandle(f);
                    const std::string bytes = readFileBytes(root + name);
                    unsigned long long h = 1469598103934665603ull;
                    for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
                    digest = std::to_string(bytes.size()) + " bytes, " + std::to_string(h);
                }
            }
            out.push_back({narrow(root + name), digest});
        }
    }
    return out;
}

void expectNoStrayFiles(const std::vector<std::wstring>& roots) {
    for (const std::wstring& root : roots)
        for (const std::wstring& name : listTree(root))
            for (const wchar_t* end : {L".zip", L".new", L".old"})
                EXPECT_FALSE(name.size() > 4 && name.compare(name.size() - 4, 4, end) == 0) << narrow(root + name);
}

// A process of the fixture fileHolder that holds `path` open without sharing:
// until the test ends, or, with `lingerMs`, until release() and that long
// after it.
class HeldFile {
public:
    explicit HeldFile(const std::wstring& path, std::optional<DWORD> lingerMs = std::nullopt) : path_(path) {
        std::wstring command = L"\"" + e2e::fixturePath(L"fileHolder") + L"\" ";
        if (lingerMs) {
            static int count = 0;
            const std::wstring name =
                L"arvex-held-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++count);
            release_ = CreateEventW(nullptr, TRUE, FALSE, name.c_str());
            command += L"/release=" + name + L" /linger=" + std::to_wstring(*lingerMs) + L" ";
        }
        command += L"\"" + path + L"\"";
        STARTUPINFOW si{};
        si.cb = sizeof si;
        if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi_)) return;
        CloseHandle(pi_.hThread);
        held_ = wiz::waitUntil(60000, [&] {
            if (WaitForSingleObject(pi_.hProcess, 0) == WAIT_OBJECT_0) return true;  // ended: see below
            HANDLE f = CreateFileW(path_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, 0, nullptr);
            if (f != INVALID_HANDLE_VALUE) {
                CloseHandle(f);
                return false;
            }
            return GetLastError() == ERROR_SHARING_VIOLATION;
        });
        DWORD code = STILL_ACTIVE;
        GetExitCodeProcess(pi_.hProcess, &code);
        if (code != STILL_ACTIVE) {
            ADD_FAILURE() << "fileHolder ended with " << code << " for " << narrow(path);
            held_ = false;
        }
    }
    ~HeldFile() {
        if (release_) CloseHandle(release_);
        if (!pi_.hProcess) return;
        TerminateProcess(pi_.hProcess, 0);
        WaitForSingleObject(pi_.hProcess, 10000);
        CloseHandle(pi_.hProcess);
    }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    bool held() const { return held_; }
    // The holder lets go once its linger time has passed.
    void release() { SetEvent(release_); }
    // True once the holder has let go of the file and ended.
    bool waitUntilReleased() { return WaitForSingleObject(pi_.hProcess, 30000) == WAIT_OBJECT_0; }

private:
    std::wstring path_;
    PROCESS_INFORMATION pi_{};
    HANDLE release_ = nullptr;
    bool held_ = false;
};

class InstallFaults : public InstallTest {
protected:
    void SetUp() override {
        InstallTest::SetUp();
        field = tree.path() + L"\\programs";
        installDir = wiz::installFolderBelow(field);
        f = runFolders(true);
        cad = tree.file(L"icad.exe");
        auto app = installed({}, field, cad);
        ASSERT_TRUE(app);
        app->click(L"btnOK");  // "finish"
        ASSERT_TRUE(app->waitForExit());
    }
    std::vector<std::wstring> roots() const { return {installDir, f.documents}; }

    TempTree tree{L"install-faults"};
    std::wstring field, installDir, cad;
    RunFolders f;
};


}  // namespace

// A damaged setup file is refused before the first write.
TEST_F(InstallFaults, DamagedStreamLeavesTheEarlierInstallation) {
    const Files before = record(roots());
    RunOptions options;
    options.exe = e2e::testProgramPath(L"arvexInst-damaged");
    auto app = optionsPage(options);
    ASSERT_TRUE(app);
    clickInstall(*app, field, cad);
    auto damaged = wiz::expectBox(*app, wiz::kError, runMsg(msgSetupFileDamaged));
    ASSERT_TRUE(damaged);
    app->press(*damaged, wiz::kOK);
    // A damaged setup file is no matter of rights: no msgNotInstalled.
    expectFailedRunEnds(*app, {runMsg(msgSetupFileDamaged)}, false);
    EXPECT_EQ(record(roots()), before);
    expectNoStrayFiles(roots());
}

// The box about a product file that stays in use: the file, then the
// choice, with the catalogue's "Retry" and "Cancel".
std::optional<e2e::MessageBoxInfo> expectInUseBox(App& app, const std::wstring& path) {
    return wiz::expectBox(app, wiz::kError, runMsg(msgFileInUse) + path + runMsg(msgRetryOrCancel), {runMsg(msgRetryButton), runMsg(msgRetryCancelButton)});
}

// A product file that another program holds open without sharing, and goes
// on holding: after the waits the box names it; "Cancel" puts every file
// replaced before it back and the run ends as a failed one, without the box
// about administrator rights (msgNotInstalled), which would be wrong here.
TEST_F(InstallFaults, AProductFileInUseIsNamedAndEverythingIsPutBack) {
    const Files before = record(roots());
    auto held = std::make_unique<HeldFile>(installDir + L"Arvex.exe");
    ASSERT_TRUE(held->held());
    auto app = optionsPage({});
    ASSERT_TRUE(app);
    clickInstall(*app, field, cad);
    const std::wstring inUse = runMsg(msgFileInUse) + installDir + L"Arvex.exe";
    auto box = expectInUseBox(*app, installDir + L"Arvex.exe");
    ASSERT_TRUE(box);
    app->press(*box, runMsg(msgRetryCancelButton));
    std::vector<std::wstring> log = successLog(installDir, f.documents);
    log.resize(14);
    log.push_back(inUse);
    log.push_back(runMsg(msgFileRestored) + installDir + L"tolvaPrefs.dll");
    log.push_back(runMsg(msgFileRestored) + installDir + L"tolva.dll");
    log.push_back(runMsg(msgInstallationUndone));
    expectFailedRunEnds(*app, log, false);
    held.reset();
    EXPECT_EQ(record(roots()), before);
    expectNoStrayFiles(roots());
}

// The same file held as a virus scanner holds it: for about a second and a
// half once the run has begun to replace the files (the first earlier file
// is moved aside). The run waits for it and installs, with no box but the
// summary. While it waits the window answers, and neither the close box,
// WM_CLOSE nor Escape ends the run or the program.
TEST_F(InstallFaults, AProductFileHeldForAMomentIsWaitedFor) {
    HeldFile held(installDir + L"Arvex.exe", 1500);
    ASSERT_TRUE(held.held());
    auto app = optionsPage({});
    ASSERT_TRUE(app);
    clickInstall(*app, field, cad);
    // tolva.dll's backup ("tolva.dll.<digits>.old") stays until every file
    // is in, so the run is held at Arvex.exe when it shows; a box instead
    // means the run gave up.
    const auto backupShows = [&] {
        WIN32_FIND_DATAW data{};
        const HANDLE find = FindFirstFileW((installDir + L"tolva.dll.*.old").c_str(), &data);
        if (find == INVALID_HANDLE_VALUE) return false;
        FindClose(find);
        return true;
    };
    ASSERT_TRUE(wiz::waitUntil(60000, [&] { return backupShows() || app->currentMessageBox().has_value(); }));
    // The file stays held until after the answer, so a window that answers
    // only once its waits are over answers with the box about the file open.
    DWORD_PTR answer = 0;
    EXPECT_NE(SendMessageTimeoutW(app->wizard(), WM_NULL, 0, 0, SMTO_NORMAL, 60000, &answer), 0);
    EXPECT_FALSE(app->currentMessageBox().has_value()) << "answered only after the waits";
    PostMessageW(app->wizard(), WM_SYSCOMMAND, SC_CLOSE, 0);
    PostMessageW(app->wizard(), WM_CLOSE, 0, 0);
    wiz::pressKey(*app, VK_ESCAPE);
    held.release();
    auto summary = wiz::expectBox(*app, wiz::kInformation, runMsg(msgInstalledSuccessfully));
    ASSERT_TRUE(summary);
    EXPECT_EQ(narrow(app->text(L"Memo2")), narrow(logText(successLog(installDir, f.documents))));
    app->press(*summary, wiz::kOK);
    wiz::expectInstalledPage(*app);
    EXPECT_TRUE(held.waitUntilReleased());
    expectProductFiles(installDir, f.documents);
    expectNoStrayFiles(roots());
}

// A file that stays in use until the user has closed the program: the box,
// then "Retry" once the program has let go, and the run installs; the log
// keeps the line about the file in use.
TEST_F(InstallFaults, RetryAfterTheProgramLetsGoInstalls) {
    HeldFile held(installDir + L"Arvex.exe", 0);
    ASSERT_TRUE(held.held());
    auto app = optionsPage({});
    ASSERT_TRUE(app);
    clickInstall(*app, field, cad);
    auto box = expectInUseBox(*app, installDir + L"Arvex.exe");
    ASSERT_TRUE(box);
    held.release();
    ASSERT_TRUE(held.waitUntilReleased());
    app->press(*box, runMsg(msgRetryButton));
    auto summary = wiz::expectBox(*app, wiz::kInformation, runMsg(msgInstalledSuccessfully));
    ASSERT_TRUE(summary);
    std::vector<std::wstring> log = successLog(installDir, f.documents);
    log.insert(log.begin() + 14, runMsg(msgFileInUse) + installDir + L"Arvex.exe");
    EXPECT_EQ(narrow(app->text(L"Memo2")), narrow(logText(log)));
    app->press(*summary, wiz::kOK);
    wiz::expectInstalledPage(*app);
    expectProductFiles(installDir, f.documents);
    expectNoStrayFiles(roots());
}

// Unattended, nobody can answer the box: after the waits the run rolls back
// and ends with 7; the log names the file and the answer, and no box about
// administrator rights.
TEST_F(InstallFaults, UnattendedAFileThatStaysInUseRollsBackWithSeven) {
    const Files before = record(roots());
    const std::wstring logFile = tree.path() + L"\\setup.log";
    {
        HeldFile held(installDir + L"Arvex.exe");
        ASSERT_TRUE(held.held());
        e2e::LaunchOptions o;
        o.rawArgs = L"/S \"/DIR=" + field + L"\" \"/LOG=" + logFile + L"\"";
        auto app = App::launch(o);
        ASSERT_TRUE(app);
        auto code = app->waitForExit(60000);
        ASSERT_TRUE(code);
        EXPECT_EQ(*code, 7u);
    }
    const std::string log = readFileBytes(logFile);
    EXPECT_NE(log.find(narrow(L"box (error): " + runMsg(msgFileInUse) + installDir + L"Arvex.exe -> Cancel (unattended)")),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find(narrow(runMsg(msgNotInstalled))), std::string::npos) << log;
    EXPECT_EQ(record(roots()), before);
    expectNoStrayFiles(roots());
}

// A read-only product file of the earlier installation is replaced; the new
// installation is complete.
TEST_F(InstallFaults, AReadOnlyProductFileIsReplaced) {
    ASSERT_TRUE(SetFileAttributesW((installDir + L"tolva.dll").c_str(), FILE_ATTRIBUTE_READONLY));
    writeFileBytes(installDir + L"Arvex.exe", "an older Arvex.exe");
    auto app = installed({}, field, cad);
    ASSERT_TRUE(app);
    expectProductFiles(installDir, f.documents);
    expectRecord(installDir, f);
    expectNoStrayFiles(roots());
}

// A settings file or the uninstall record that another program holds: the
// run reports it, counts it (msgInstalledWithErrors) and goes on to the "finish" page;
// the held file keeps its earlier bytes and no temporary file stays.
TEST_F(InstallFaults, ASettingsFileOrTheRecordThatCannotBeWrittenStaysAsItWas) {
    struct Row {
        const char* what;
        bool inDocuments;
        const wchar_t* name;
        std::wstring (*box)(const std::wstring& path);
    } rows[] = {
        {"script", true, L"arvex.lsp",
         [](const std::wstring& path) {
             return runMsg(msgFileNotCreated) + path + L"\n" + L"Datei \"" + path + L"\" kann nicht erstellt werden. ";
         }},
        {"uninstall record", false, L"unInstall.ini",
         [](const std::wstring& path) { return L"In " + path + L" kann nicht geschrieben werden"; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::wstring path = (row.inDocuments ? f.documents : installDir) + row.name;
        const std::string earlier = readFileBytes(path);
        ASSERT_FALSE(earlier.empty());
        {
            HeldFile held(path);
            ASSERT_TRUE(held.held());
            auto app = optionsPage({});
            ASSERT_TRUE(app);
            clickInstall(*app, field, cad);
            // The platform's reason follows the script's box text.
            auto box = app->waitForMessageBox();
            ASSERT_TRUE(box);
            EXPECT_EQ(narrow(box->title), narrow(wiz::kError));
            EXPECT_EQ(narrow(box->text.substr(0, row.box(path).size())), narrow(row.box(path)));
            app->press(*box, wiz::kOK);
            auto summary = wiz::expectBox(*app, wiz::kInformation, runMsg(msgInstalledWithErrors));
            ASSERT_TRUE(summary);
            app->press(*summary, wiz::kOK);
            wiz::expectInstalledPage(*app);
            app->click(L"btnOK");
            auto code = app->waitForExit();
            ASSERT_TRUE(code);
            EXPECT_EQ(*code, 0u);
        }
        EXPECT_EQ(readFileBytes(path), earlier);
        expectProductFiles(installDir, f.documents);
        expectNoStrayFiles(roots());
    }
}

// The disk fills up while the user database is inflated: its documents
// folder lies on a small volume that the test fills up to the last pages.
// The run stops there as a failed one; nothing of it stays on either volume.
// The documents folder is a link in the user's profile to the volume, as
// Wine's own is to the home folder: a mount point outside the profile would
// be refused as a linked level.
TEST_F(InstallTest, TheDiskFillsUpDuringExtraction) {
    wiz::SmallVolume volume;
    std::string error;
    if (!volume.mount(error)) GTEST_SKIP() << "no small volume: " << error;
    TempTree userFolders(L"install-faults-volume");
    const std::wstring documentsLink = userFolders.path() + L"\\Documents";
    using ToUnix = char*(CDECL*)(LPCWSTR);
    const auto toUnix = reinterpret_cast<ToUnix>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    ASSERT_TRUE(toUnix);
    char* unixName = toUnix(documentsLink.c_str());
    ASSERT_TRUE(unixName);
    const std::string hostLink = unixName;
    HeapFree(GetProcessHeap(), 0, unixName);
    ASSERT_TRUE(wiz::runOnHost("ln -s '" + volume.hostPath() + "' '" + hostLink + "'"));
    ASSERT_NE(GetFileAttributesW(documentsLink.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
    UserFoldersRedirect onVolume(userFolders.path());
    TempTree tree(L"install-faults-full");
    const std::wstring field = tree.path() + L"\\programs";
    const std::wstring installDir = wiz::installFolderBelow(field);
    const std::wstring cad = tree.file(L"icad.exe");
    RunOptions options;
    options.allUsersBox = false;
    {
        auto app = installed(options, field, cad);
        ASSERT_TRUE(app);
        app->click(L"btnOK");
        ASSERT_TRUE(app->waitForExit());
    }
    const RunFolders f = runFolders(false);
    ASSERT_EQ(f.documents.compare(0, documentsLink.size(), documentsLink), 0) << narrow(f.documents);
    const std::vector<std::wstring> roots = {installDir, f.documents};
    const Files before = record(roots);

    // Three pages stay free: the database's stream (under two pages) fits,
    // the inflated database (several pages) does not.
    ULARGE_INTEGER free{};
    ASSERT_TRUE(GetDiskFreeSpaceExW(volume.windowsPath().c_str(), &free, nullptr, nullptr));
    const std::wstring filler = volume.windowsPath() + L"filler";
    {
        HANDLE file = CreateFileW(filler.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        const std::string chunk(64 * 1024, '\0');
        unsigned long long left = free.QuadPart - 3 * 4096;
        while (left > 0) {
            DWORD n = static_cast<DWORD>(std::min<unsigned long long>(left, chunk.size())), written = 0;
            if (!WriteFile(file, chunk.data(), n, &written, nullptr) || written != n) break;
            left -= n;
        }
        CloseHandle(file);
    }
    ASSERT_GE(readFileBytes(productFiles()[6].source).size(), 4u * 4096) << "the database must not fit";

    auto app = optionsPage(options);
    ASSERT_TRUE(app);
    clickInstall(*app, field, cad);
    std::vector<std::wstring> log = successLog(installDir, f.documents);
    log.resize(13);
    log.push_back(runMsg(msgFileNotCreated) + f.documents + L"TolvaDllDB.sqlite.zip" + runMsg(msgRestartAsAdministrator));
    expectFailedRunEnds(*app, log);

    DeleteFileW(filler.c_str());
    EXPECT_EQ(record(roots), before);
    expectNoStrayFiles(roots);
    removeTree(f.documents);
    wiz::runOnHost("rm -f '" + hostLink + "'");
}
