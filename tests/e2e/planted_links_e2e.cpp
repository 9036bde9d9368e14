// An elevated unattended run in folders that other users can write, with
// names planted there before it starts the way a limited user on the same
// computer would: hard links to a file of theirs, and a folder level that is
// a link to another place. The file behind a link must come out unchanged,
// and no copy of its bytes may appear; a linked folder level ends the run
// with 6 before anything is written through it.
#include <aclapi.h>
#include <sddl.h>

#include "hostShell.h"
#include "installRunSupport.h"

using namespace inst;
using wiz::TempTree;

namespace {

const std::string kVictimBytes = "bytes of a file that the planting user may not read\r\n";

// The host's path of a file in the prefix, for host commands (ln).
std::string hostPathOf(const std::wstring& windowsPath) {
    using ToUnix = char*(CDECL*)(LPCWSTR);
    static const auto toUnix =
        reinterpret_cast<ToUnix>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!toUnix) return std::string();
    char* path = toUnix(windowsPath.c_str());
    if (!path) return std::string();
    std::string out = path;
    HeapFree(GetProcessHeap(), 0, path);
    return out;
}

// A second name for `existing` at `link`, made by the host's ln.
bool hardLink(const std::wstring& existing, const std::wstring& link) {
    const std::string from = hostPathOf(existing), to = hostPathOf(link);
    if (from.empty() || to.empty() || !wiz::runOnHost("ln '" + from + "' '" + to + "'")) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    HANDLE f = CreateFileW(link.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    const bool two = GetFileInformationByHandle(f, &info) && info.nNumberOfLinks == 2;
    CloseHandle(f);
    return two;
}

// `link` as a symbolic link to the folder `target`, which Wine reports as a
// reparse point; removed again (the link only) when this goes.
class FolderLink {
public:
    FolderLink(const std::wstring& target, const std::wstring& link) : host_(hostPathOf(link)) {
        const std::string to = hostPathOf(target);
        ok_ = !host_.empty() && !to.empty() && wiz::runOnHost("ln -s '" + to + "' '" + host_ + "'") &&
              (GetFileAttributesW(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
              GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES;
    }
    ~FolderLink() {
        if (!host_.empty()) wiz::runOnHost("rm -f '" + host_ + "'");
    }
    FolderLink(const FolderLink&) = delete;
    FolderLink& operator=(const FolderLink&) = delete;
    bool ok() const { return ok_; }

private:
    std::string host_;
    bool ok_ = false;
};

// The files below `folder` (with its trailing backslash) whose bytes are `bytes`, by name.
std::vector<std::wstring> filesHolding(const std::wstring& folder, const std::string& bytes) {
    std::vector<std::wstring> found;
    for (const std::wstring& name : listTree(folder))
        if (readFileBytes(folder + name) == bytes) found.push_back(name);
    return found;
}

// `exe /S ...` with its exit code; null when it did not end in time.
std::optional<DWORD> runSilently(const std::wstring& args) {
    e2e::LaunchOptions o;
    o.exe = e2e::programPath();
    o.rawArgs = args;
    auto app = App::launch(o);
    if (!app) return std::nullopt;
    return app->waitForExit(120000);
}

// `folder` made (where it is missing) with the stored rights of `sddl` (a
// DACL), as a user who owns it may set them.
bool folderWithStoredRights(const std::wstring& folder, const wchar_t* sddl) {
    CreateDirectoryW(folder.c_str(), nullptr);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor, nullptr))
        return false;
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    const bool set = GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) &&
                     SetNamedSecurityInfoW(const_cast<LPWSTR>(folder.c_str()), SE_FILE_OBJECT,
                                           DACL_SECURITY_INFORMATION, nullptr, nullptr, dacl,
                                           nullptr) == ERROR_SUCCESS;
    LocalFree(descriptor);
    return set;
}

// True when the rights of `path`, as Wine reads them back, let Everyone
// delete it (Wine may keep them as the Unix mode, which reads back as
// modify rather than full control).
bool everyoneMayDelete(const std::wstring& path) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    PACL dacl = nullptr;
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                              nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    bool may = dacl == nullptr;
    for (DWORD i = 0; dacl && i < dacl->AceCount && !may; ++i) {
        void* entry = nullptr;
        if (!GetAce(dacl, i, &entry) || static_cast<ACE_HEADER*>(entry)->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
        may = IsWellKnownSid(&allowed->SidStart, WinWorldSid) && (allowed->Mask & (DELETE | GENERIC_ALL));
    }
    LocalFree(descriptor);
    return may;
}

// A log line as the log file holds it: line breaks become blanks.
std::string logged(const std::wstring& line) {
    std::wstring oneLine;
    for (wchar_t c : line)
        if (c != L'\n') oneLine += c == L'\r' ? L' ' : c;
    return narrow(oneLine);
}

const wchar_t kEveryoneFullControl[] = L"D:(A;OICI;FA;;;WD)";

class PlantedLinks : public InstallTest {
protected:
    void SetUp() override {
        InstallTest::SetUp();
        field_ = tree_.path() + L"\\Programs";
        // Stands for the Windows temp folder of a SYSTEM run.
        sharedTemp_ = tree_.path() + L"\\Windows Temp";
        CreateDirectoryW(sharedTemp_.c_str(), nullptr);
    }
    TempTree tree_{L"planted"};
    std::wstring field_, sharedTemp_;
};

// Each name that the run writes, copies or logs to in a folder that other
// users can write, planted as a second name of the victim: the run installs
// as ever, and the victim keeps its bytes, which reach no other file.
TEST_F(PlantedLinks, AHardLinkedNameLeavesItsFileUnchangedAndUncopied) {
    std::wstring victim;
    const RunFolders folders = runFolders(true);
    const std::wstring log = sharedTemp_ + L"\\arvexInst.log";
    struct Row {
        const wchar_t* what;
        std::wstring planted;
    } rows[] = {
        {L"the documents folder's arvex.ini.new", folders.documents + L"arvex.ini.new"},
        {L"the documents folder's arvex.lsp.new", folders.documents + L"arvex.lsp.new"},
        {L"the log in a shared temp folder", log},
        {L"the user database", folders.documents + L"TolvaDllDB.sqlite"},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(narrow(row.what));
        removeProductTraces();
        removeTree(wiz::installFolderBelow(field_));
        DeleteFileW(log.c_str());
        SHCreateDirectoryExW(nullptr, folders.documents.c_str(), nullptr);
        victim = tree_.file(L"victim " + std::to_wstring(++n) + L".dat", kVictimBytes);
        ASSERT_TRUE(hardLink(victim, row.planted));

        const auto code = runSilently(L"/S \"/DIR=" + field_ + L"\" \"/LOG=" + log + L"\"");
        ASSERT_TRUE(code);
        EXPECT_EQ(*code, 0u);
        EXPECT_EQ(readFileBytes(victim), kVictimBytes);
        expectProductFiles(wiz::installFolderBelow(field_), folders.documents);
        EXPECT_TRUE(exists(folders.documents + L"arvex.lsp"));
        EXPECT_TRUE(filesHolding(folders.documents, kVictimBytes).empty())
            << joined(filesHolding(folders.documents, kVictimBytes));
        const std::wstring temp = sharedTemp_ + L"\\";
        EXPECT_TRUE(filesHolding(temp, kVictimBytes).empty()) << joined(filesHolding(temp, kVictimBytes));
        EXPECT_NE(readFileBytes(log).find("exit code 0"), std::string::npos);
    }
}

// A level of the all-users documents folder or of the installation folder
// that another user made a link to some other place (a system folder): the
// run names it, writes nothing at all and ends with 6.
TEST_F(PlantedLinks, ALinkedFolderLevelEndsTheRunWith6BeforeAnyWrite) {
    const RunFolders folders = runFolders(true);
    const std::wstring installDir = wiz::installFolderBelow(field_);
    const std::wstring company = wiz::shellFolder(CSIDL_COMMON_DOCUMENTS) + kCompany;
    const std::wstring target = tree_.path() + L"\\System Folder";
    const std::wstring log = tree_.path() + L"\\setup.log";
    struct Row {
        const wchar_t* what;
        std::wstring link;
    } rows[] = {
        {L"the company folder in the all-users documents folder", company},
        {L"the company folder of the installation folder", field_ + L"\\" + kCompany},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(narrow(row.what));
        removeProductTraces();
        removeTree(field_);
        removeTree(target);
        CreateDirectoryW(target.c_str(), nullptr);
        CreateDirectoryW(field_.c_str(), nullptr);
        FolderLink link(target, row.link);
        ASSERT_TRUE(link.ok());

        const auto code = runSilently(L"/S \"/DIR=" + field_ + L"\" \"/LOG=" + log + L"\"");
        ASSERT_TRUE(code);
        EXPECT_EQ(*code, 6u);
        EXPECT_TRUE(listTree(target + L"\\").empty()) << joined(listTree(target + L"\\"));
        EXPECT_FALSE(exists(installDir + L"Arvex.exe"));
        EXPECT_FALSE(exists(folders.startMenu));
        EXPECT_FALSE(exists(folders.desktopLink));

        std::string text = readFileBytes(log);
        const std::wstring wanted = L"box (error): " + runMsg(msgFolderIsLink) + row.link;
        std::wstring oneLine;
        for (wchar_t c : wanted)
            if (c != L'\n') oneLine += c == L'\r' ? L' ' : c;
        EXPECT_NE(text.find(narrow(oneLine)), std::string::npos) << text;
        EXPECT_NE(text.find(narrow(L"box (information): " + runMsg(msgInstalledWithErrors))), std::string::npos) << text;
        EXPECT_NE(text.find("exit code 6"), std::string::npos) << text;
    }
}

// A level of the installation folder whose stored rights let everyone do
// anything (a folder that a limited user made below the drive's root, and
// then opened to all): the run names it, writes nothing and ends with 6.
TEST_F(PlantedLinks, ALevelThatOthersMayChangeEndsTheRunWith6BeforeAnyWrite) {
    const RunFolders folders = runFolders(true);
    const std::wstring installDir = wiz::installFolderBelow(field_);
    const std::wstring log = tree_.path() + L"\\setup.log";
    const std::wstring rows[] = {field_, field_ + L"\\" + kCompany};
    for (const std::wstring& level : rows) {
        SCOPED_TRACE(narrow(level));
        removeProductTraces();
        removeTree(field_);
        CreateDirectoryW(field_.c_str(), nullptr);
        ASSERT_TRUE(folderWithStoredRights(level, kEveryoneFullControl));
        ASSERT_TRUE(everyoneMayDelete(level));

        const auto code = runSilently(L"/S \"/DIR=" + field_ + L"\" \"/LOG=" + log + L"\"");
        ASSERT_TRUE(code);
        EXPECT_EQ(*code, 6u);
        EXPECT_TRUE(listTree(level + L"\\").empty()) << joined(listTree(level + L"\\"));
        EXPECT_FALSE(exists(installDir));
        EXPECT_FALSE(exists(folders.documents));
        EXPECT_FALSE(exists(folders.startMenu));
        EXPECT_FALSE(exists(folders.desktopLink));
        const std::string text = readFileBytes(log);
        EXPECT_NE(text.find(logged(L"box (error): " + runMsg(msgFolderOthersCanChange) + level)), std::string::npos)
            << text;
        EXPECT_NE(text.find("exit code 6"), std::string::npos) << text;
    }
}

// The wizard names such a level in a box and stays on the options page,
// where the user may choose another folder, which then installs.
TEST_F(PlantedLinks, TheWizardNamesALevelThatOthersMayChangeAndTakesAnotherFolder) {
    const RunFolders folders = runFolders(true);
    const std::wstring cad = tree_.file(L"icad.exe");
    removeTree(field_);
    ASSERT_TRUE(folderWithStoredRights(field_, kEveryoneFullControl));
    ASSERT_TRUE(everyoneMayDelete(field_));
    auto app = optionsPage({});
    ASSERT_TRUE(app);
    clickInstall(*app, field_, cad);
    auto box = wiz::expectBox(*app, wiz::kError, runMsg(msgFolderOthersCanChange) + field_);
    ASSERT_TRUE(box);
    app->press(*box, wiz::kOK);
    wiz::expectOptionsPage(*app, 1);
    EXPECT_FALSE(exists(wiz::installFolderBelow(field_)));
    EXPECT_FALSE(exists(folders.documents));

    const std::wstring other = tree_.path() + L"\\Other";
    clickInstall(*app, other, cad);
    auto summary = wiz::expectBox(*app, wiz::kInformation, runMsg(msgInstalledSuccessfully));
    ASSERT_TRUE(summary);
    app->press(*summary, wiz::kOK);
    expectProductFiles(wiz::installFolderBelow(other), folders.documents);
    app->click(L"btnOK");  // "finish"
    EXPECT_TRUE(app->waitForExit());
}

// The company level of the all-users documents folder, made by a limited
// user before the first installation and opened to everyone: the run takes
// it over, says so in its log and installs.
TEST_F(PlantedLinks, ACompanyFolderPlantedInTheSharedDocumentsIsTakenOver) {
    const RunFolders folders = runFolders(true);
    const std::wstring company = wiz::shellFolder(CSIDL_COMMON_DOCUMENTS) + kCompany;
    const std::wstring log = tree_.path() + L"\\setup.log";
    ASSERT_TRUE(folderWithStoredRights(company, kEveryoneFullControl));
    ASSERT_TRUE(everyoneMayDelete(company));

    const auto code = runSilently(L"/S \"/DIR=" + field_ + L"\" \"/LOG=" + log + L"\"");
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 0u);
    expectProductFiles(wiz::installFolderBelow(field_), folders.documents);
    EXPECT_FALSE(everyoneMayDelete(company));
    const std::string text = readFileBytes(log);
    EXPECT_NE(text.find(logged(runMsg(msgFolderTakenOver) + company)), std::string::npos) << text;
    EXPECT_NE(text.find("exit code 0"), std::string::npos) << text;
}

// The current user's documents and desktop folders moved by the user's own
// registry to a folder outside the user's profile (here below the drive's
// root, where any user may make folders): the levels there are checked as an
// installation folder's are. One that another user made a link to some
// other place, or one that everyone may change, ends a /CURRENTUSER run
// with 6 before anything is written; a plain folder there installs as ever.
TEST_F(PlantedLinks, APerUserFolderOutsideTheProfileIsCheckedAsAnInstallationFolder) {
    const std::wstring outside = L"C:\\arvex-outside-" + std::to_wstring(GetCurrentProcessId());
    const std::wstring level = outside + L"\\User Folders";
    const std::wstring target = tree_.path() + L"\\System Folder";
    const std::wstring installDir = wiz::installFolderBelow(field_);
    const std::wstring log = tree_.path() + L"\\setup.log";
    enum class Kind { plain, link, openToEveryone };
    const struct {
        const char* what;
        Kind kind;
    } rows[] = {
        {"a plain folder", Kind::plain},
        {"a link to another place", Kind::link},
        {"a folder that everyone may change", Kind::openToEveryone},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        removeTree(field_);
        removeTree(outside);
        removeTree(target);
        ASSERT_TRUE(CreateDirectoryW(outside.c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryW(target.c_str(), nullptr));
        std::unique_ptr<FolderLink> link;
        if (row.kind == Kind::link) {
            link = std::make_unique<FolderLink>(target, level);
            ASSERT_TRUE(link->ok());
        } else if (row.kind == Kind::openToEveryone) {
            ASSERT_TRUE(folderWithStoredRights(level, kEveryoneFullControl));
            ASSERT_TRUE(everyoneMayDelete(level));
        } else {
            ASSERT_TRUE(CreateDirectoryW(level.c_str(), nullptr));
        }
        {
            UserFoldersRedirect moved(level);
            const RunFolders folders = runFolders(false);
            ASSERT_EQ(folders.documents.compare(0, level.size() + 1, level + L"\\"), 0) << narrow(folders.documents);
            ASSERT_EQ(folders.desktopLink.compare(0, level.size() + 1, level + L"\\"), 0) << narrow(folders.desktopLink);

            const auto code =
                runSilently(L"/S /CURRENTUSER \"/DIR=" + field_ + L"\" \"/LOG=" + log + L"\"");
            ASSERT_TRUE(code);
            const std::string text = readFileBytes(log);
            if (row.kind == Kind::plain) {
                EXPECT_EQ(*code, 0u) << text;
                expectProductFiles(installDir, folders.documents);
                EXPECT_TRUE(exists(folders.desktopLink));
            } else {
                EXPECT_EQ(*code, 6u) << text;
                const TMessage refusal = row.kind == Kind::link ? msgFolderIsLink : msgFolderOthersCanChange;
                EXPECT_NE(text.find(logged(L"box (error): " + runMsg(refusal) + level)), std::string::npos) << text;
                EXPECT_FALSE(exists(installDir));
                EXPECT_FALSE(exists(folders.documents));
                EXPECT_FALSE(exists(folders.desktopLink));
                EXPECT_FALSE(exists(folders.startMenu));
            }
        }
        // Only the two folders that the move made reached the other place.
        EXPECT_EQ(listTree(target + L"\\"),
                  row.kind == Kind::link ? (std::vector<std::wstring>{L"Desktop\\", L"Documents\\"})
                                         : std::vector<std::wstring>{});
        removeProductTraces();
    }
    removeTree(field_);
    removeTree(outside);
}

// Folders that a limited user planted under the names that side files had
// in an earlier release, beside the files of an earlier installation in the
// all-users documents folder and in the installation folder: the run neither
// writes into them nor stops at them; it replaces every file and leaves the
// folders and no file of its own beside them.
TEST_F(PlantedLinks, FoldersUnderTheOldSideNamesDoNotStopTheRun) {
    const RunFolders folders = runFolders(true);
    const std::wstring installDir = wiz::installFolderBelow(field_);
    const std::wstring log = tree_.path() + L"\\setup.log";
    const auto first = runSilently(L"/S \"/DIR=" + field_ + L"\"");
    ASSERT_TRUE(first);
    ASSERT_EQ(*first, 0u);
    const std::wstring planted[] = {
        folders.documents + L"TolvaDllDB.sqlite.new", folders.documents + L"TolvaDllDB.sqlite.old",
        folders.documents + L"arvex.ini.new",         folders.documents + L"arvex.lsp.new",
        installDir + L"tolva.dll.new",                installDir + L"tolva.dll.old",
        installDir + L"unInstall.ini.new",
    };
    for (const std::wstring& folder : planted) ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr)) << narrow(folder);
    DeleteFileW((installDir + L"arvex.ini").c_str());

    const auto code = runSilently(L"/S \"/DIR=" + field_ + L"\" \"/LOG=" + log + L"\"");
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 0u);
    expectProductFiles(installDir, folders.documents);
    EXPECT_TRUE(exists(installDir + L"arvex.ini"));
    for (const std::wstring& folder : planted) {
        EXPECT_TRUE(GetFileAttributesW(folder.c_str()) & FILE_ATTRIBUTE_DIRECTORY) << narrow(folder);
        EXPECT_TRUE(listTree(folder + L"\\").empty()) << narrow(folder);
    }
    // Only the planted folders end in a side name's ending.
    for (const std::wstring& root : {installDir, folders.documents})
        for (const std::wstring& name : listTree(root)) {
            const bool side = name.size() > 4 && (name.compare(name.size() - 4, 4, L".new") == 0 ||
                                                  name.compare(name.size() - 5, 5, L".new\\") == 0 ||
                                                  name.compare(name.size() - 4, 4, L".old") == 0 ||
                                                  name.compare(name.size() - 5, 5, L".old\\") == 0);
            if (side) {
                EXPECT_TRUE(GetFileAttributesW((root + name).c_str()) & FILE_ATTRIBUTE_DIRECTORY)
                    << narrow(root + name);
            }
        }
    EXPECT_NE(readFileBytes(log).find("exit code 0"), std::string::npos) << readFileBytes(log);
}

// A /LOG folder whose stored rights let everyone change it: a run with
// administrator rights writes no log there (as for a linked log folder) and
// installs all the same.
TEST_F(PlantedLinks, ALogFolderThatOthersMayChangeGetsNoLog) {
    const std::wstring logFolder = tree_.path() + L"\\Open Logs";
    ASSERT_TRUE(folderWithStoredRights(logFolder, kEveryoneFullControl));
    ASSERT_TRUE(everyoneMayDelete(logFolder));
    const auto code = runSilently(L"/S \"/DIR=" + field_ + L"\" \"/LOG=" + logFolder + L"\\setup.log\"");
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 0u);
    expectProductFiles(wiz::installFolderBelow(field_), runFolders(true).documents);
    EXPECT_TRUE(listTree(logFolder + L"\\").empty()) << joined(listTree(logFolder + L"\\"));
}

// The company level of the administrators' log folder in the all-users
// application-data folder, made by a limited user and opened to everyone:
// the run takes it over before the log exists, and says so in that log.
TEST_F(PlantedLinks, ACompanyFolderPlantedInTheApplicationDataIsTakenOverAndLogged) {
    const std::wstring company = wiz::shellFolder(CSIDL_COMMON_APPDATA) + kCompany;
    removeTree(company);
    ASSERT_TRUE(folderWithStoredRights(company, kEveryoneFullControl));
    ASSERT_TRUE(everyoneMayDelete(company));
    const auto code = runSilently(L"/S \"/DIR=" + field_ + L"\"");
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 0u);
    EXPECT_FALSE(everyoneMayDelete(company));
    const std::string text = readFileBytes(company + L"\\Arvex\\Logs\\arvexInst.log");
    removeTree(company);
    const size_t taken = text.find(logged(runMsg(msgFolderTakenOver) + company));
    EXPECT_NE(taken, std::string::npos) << text;
    // Among the log's first lines: the one right after the command line.
    const size_t next = text.find('\n', text.find("command line: ")) + 1;
    EXPECT_EQ(text.find('\n', next), text.find('\n', taken)) << text;
    EXPECT_NE(text.find("exit code 0"), std::string::npos) << text;
}

}  // namespace
