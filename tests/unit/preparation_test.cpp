// The preparation of a run, without a form: the CAD program's path from its
// registered open command, the field's default, where the folder dialog
// starts, which folder the free-space check asks about, the user's name, and
// the steps of prepareRun as its caller hears of them.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "install/installRun.h"
#include "install/preparation.h"
#include "lang/catalogue.h"
#include "lang/languageTables.h"
#include "system/desktopShell.h"
#include "system/elevation.h"
#include "playedSeam.h"
#include "testSupport.h"
#include "userNameSeam.h"
#include "vcl/SysUtils.hpp"

namespace {

// ---- the registered open command -------------------------------------------

TEST(Preparation, CadPathFromCommandQuoteSurgery) {
    const std::wstring tail1000(1000, L'x');
    const struct {
        std::wstring command, expected;
    } rows[] = {
        {L"", L""},
        {L"\"", L""},
        {L"\"\"", L""},
        {L"\"C:\\a b\\icad.exe\" \"%1\"", L"C:\\a b\\icad.exe"},
        {L"\"C:\\a b\\icad.exe\"", L"C:\\a b\\icad.exe"},
        {L"\"C:\\icad.exe /p", L"C:\\icad.exe /p"},
        {L"C:\\icad.exe \"%1\"", L"C:\\icad.exe \"%1\""},
        {L" \"C:\\icad.exe\" \"%1\"", L" \"C:\\icad.exe\" \"%1\""},
        // From the closing quote on, 1000 characters go: the quote and 999.
        {L"\"C:\\icad.exe\"" + tail1000.substr(0, 999), L"C:\\icad.exe"},
        {L"\"C:\\icad.exe\"" + tail1000.substr(0, 998) + L"yz", L"C:\\icad.exe" L"z"},
        {L"\"C:\\icad.exe\"" + tail1000 + L"REST", L"C:\\icad.exe" L"xREST"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(narrow(cadPathFromCommand(row.command)), narrow(row.expected))
            << "command: " << narrow(row.command.substr(0, 40));
}

// ---- folders ---------------------------------------------------------------

TEST(Preparation, TheDefaultFieldIsProgramFilesForAdministratorsElseAFolderBesideIt) {
    EXPECT_EQ(narrow(defaultInstallField(1, L"D:\\Program Files\\", L"bob")), "D:\\Program Files\\");
    EXPECT_EQ(narrow(defaultInstallField(0, L"D:\\Program Files\\", L"bob")), "D:\\Program Files_bob\\");
}

TEST(Preparation, TheFolderDialogStartsAtTheNearestExistingFolderOrFallsBack) {
    std::wstring root = freshTempDir(L"browse-start");  // with a trailing backslash
    ASSERT_TRUE(CreateDirectoryW((root + L"a").c_str(), nullptr));
    const std::wstring fallback = L"X:\\fallback\\";
    const struct {
        std::wstring field, expected;
    } rows[] = {
        {root + L"a", root + L"a"},
        {root + L"a\\", root + L"a\\"},
        {root + L"a\\b", root + L"a\\"},
        {root + L"a\\b\\c\\d\\", root + L"a\\"},
        {root + L"missing\\", root},
        {L"C:\\", L"C:\\"},
        {L"", fallback},
        {L"relative", fallback},
        {L"no\\such\\relative\\path", fallback},
        {L"Q:\\missing\\deeper\\", fallback},
    };
    for (const auto& row : rows)
        EXPECT_EQ(narrow(browseStartFolder(row.field, fallback)), narrow(row.expected)) << narrow(row.field);
    removeTree(root);
}

// ---- the user's name -------------------------------------------------------

BOOL WINAPI nameOf99(LPWSTR buffer, LPDWORD size) {
    lastSizeOffered = *size;
    std::wstring name(99, L'n');
    wcscpy(buffer, name.c_str());
    *size = 100;
    return TRUE;
}

BOOL WINAPI emptyName(LPWSTR buffer, LPDWORD size) {
    buffer[0] = L'\0';
    *size = 1;
    return TRUE;
}

TEST(Preparation, TheUserNameIsAskedWithA100UnitBufferWithAFallbackWhenNoNameComes) {
    EXPECT_EQ(logonUserName(), platformUserName());
    {
        UserNameSeam seam(nameOf99);
        EXPECT_EQ(logonUserName(), std::wstring(99, L'n'));
        EXPECT_EQ(lastSizeOffered, 100u);
    }
    {
        UserNameSeam seam(nameTooLong);
        EXPECT_EQ(logonUserName(), kFallbackUserName);
    }
    {
        UserNameSeam seam(emptyName);
        EXPECT_EQ(logonUserName(), kFallbackUserName);
    }
}

}  // namespace

// ---- where the CAD program's command is looked up --------------------------

namespace registry {
std::vector<std::wstring> reads;
std::wstring classesRoot, machine;
UnicodeString fake(HKEY root, UnicodeString key) {
    bool isClassesRoot = root == HKEY_CLASSES_ROOT;
    reads.push_back((isClassesRoot ? L"HKCR\\" : root == HKEY_LOCAL_MACHINE ? L"HKLM\\" : L"?\\") + key);
    return isClassesRoot ? classesRoot : machine;
}
}  // namespace registry

struct RegistrySeam : PlayedSeam<PreparationPlatform> {
    RegistrySeam() : PlayedSeam(preparationPlatform) { preparationPlatform.readRegistryString = registry::fake; }
};

namespace registry {
bool elevated = false;
bool playedElevated() { return elevated; }
}  // namespace registry

// Not elevated, the classes root (where the user's own classes win) comes
// first; elevated, a registration of the user's own is never read, and only
// the machine's classes name the CAD program for every user of the PC.
TEST(Preparation, TheCadCommandComesFromTheClassesRootElseFromTheMachinesClasses) {
    const std::wstring hkcr = L"HKCR\\progeCAD.Drawing\\shell\\open\\command";
    const std::wstring hklm = L"HKLM\\SOFTWARE\\Classes\\progeCAD.Drawing\\shell\\open\\command";
    const struct {
        const char* name;
        bool elevated;
        std::wstring classesRoot, machine, field;
        std::vector<std::wstring> reads;
    } rows[] = {
        {"classes root wins", false, L"\"C:\\root\\icad.exe\" \"%1\"", L"\"C:\\machine\\icad.exe\"",
         L"C:\\root\\icad.exe", {hkcr}},
        {"machine when the root has nothing", false, L"", L"\"C:\\machine\\icad.exe\" \"%1\"",
         L"C:\\machine\\icad.exe", {hkcr, hklm}},
        {"neither", false, L"", L"", L"", {hkcr, hklm}},
        {"elevated: the user's registration is not read", true, L"\"C:\\Users\\u\\evil.exe\" \"%1\"",
         L"\"C:\\machine\\icad.exe\" \"%1\"", L"C:\\machine\\icad.exe", {hklm}},
        {"elevated: only the user's registration means none", true, L"\"C:\\Users\\u\\evil.exe\"", L"", L"",
         {hklm}},
    };
    RegistrySeam seam;
    PlayedSeam<bool (*)()> elevation(processElevatedQuery, registry::playedElevated);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        registry::reads.clear();
        registry::classesRoot = row.classesRoot;
        registry::machine = row.machine;
        registry::elevated = row.elevated;
        EXPECT_EQ(narrow(registeredCadProgram()), narrow(row.field));
        EXPECT_EQ(registry::reads, row.reads);
    }
}

// ---- which folder the free-space check asks about --------------------------

namespace freeSpace {
std::vector<std::wstring> asked;
double answer = 0;
double fake(UnicodeString path) {
    asked.push_back(path);
    return answer;
}
}  // namespace freeSpace

struct FreeSpaceSeam : PlayedSeam<PreparationPlatform> {
    FreeSpaceSeam() : PlayedSeam(preparationPlatform) { preparationPlatform.getFreeDiskSpaceMB = freeSpace::fake; }
};

// A folder that the run will create is asked about through its nearest
// existing ancestor, on the volume where it will be made; only a text with no
// existing ancestor at all goes to the query as it is (which then fails).
TEST(Preparation, FreeSpaceOfAFolderNotYetMadeIsAskedOfItsNearestExistingAncestor) {
    std::wstring root = freshTempDir(L"free-space-walk");  // with a trailing backslash
    ASSERT_TRUE(CreateDirectoryW((root + L"a").c_str(), nullptr));
    const struct {
        std::wstring field, asked;
    } rows[] = {
        {root + L"a", root + L"a"},
        {root + L"a\\", root + L"a\\"},
        {root + L"a\\new", root + L"a\\"},
        {root + L"a\\new\\deeper\\", root + L"a\\"},
        {root + L"missing\\", root},
        {L"", L""},
        {L"Q:\\missing\\deeper\\", L"Q:\\missing\\deeper\\"},
    };
    FreeSpaceSeam seam;
    freeSpace::answer = 1000.0;
    double freeMB = 0;
    for (const auto& row : rows) {
        freeSpace::asked.clear();
        EXPECT_TRUE(enoughDiskSpace(row.field, 20, &freeMB)) << narrow(row.field);
        ASSERT_EQ(freeSpace::asked.size(), 1u) << narrow(row.field);
        EXPECT_EQ(narrow(freeSpace::asked[0]), narrow(row.asked)) << narrow(row.field);
    }
    // A query that fails still lets the installation go on.
    freeSpace::answer = -1.0;
    EXPECT_TRUE(enoughDiskSpace(root + L"a\\new\\", 20, &freeMB));
    removeTree(root);
}

// Without the walk, a first per-user installation (the default folder beside
// program files does not exist yet) was never checked at all.
TEST(Preparation, TheDefaultPerUserFolderIsCheckedOnProgramFilesVolume) {
    FreeSpaceSeam seam;
    freeSpace::answer = 1000.0;
    freeSpace::asked.clear();
    const UnicodeString field = wizardDefaultInstallField(0);
    ASSERT_FALSE(DirectoryExists(field));
    double freeMB = 0;
    EXPECT_TRUE(enoughDiskSpace(field, 20, &freeMB));
    ASSERT_EQ(freeSpace::asked.size(), 1u);
    std::wstring asked = freeSpace::asked[0];
    EXPECT_TRUE(DirectoryExists(asked)) << narrow(asked);
    EXPECT_EQ(narrow(field.substr(0, asked.size())), narrow(asked));
}

// ---- the steps of prepareRun, as its caller hears of them ------------------

namespace steps {
std::wstring root;
// Every shell folder of the run a folder of its own below the test's.
UnicodeString shellFolder(int csidl) {
    const std::wstring path = root + L"shell-" + std::to_wstring(csidl) + L"\\";
    CreateDirectoryW(path.c_str(), nullptr);
    return path;
}
double freeMB = 0;
double freeSpace(UnicodeString) { return freeMB; }
}  // namespace steps

// What prepareRun tells its caller, in order, and the answer it gets.
struct StepRecorder : PreparationHook {
    std::vector<std::string> heard;
    bool goOn = true;
    void spaceChecked(const InstallRequest&, const InstallFolders&) override { heard.push_back("space checked"); }
    bool goOnWithoutCadProgram() override {
        heard.push_back("CAD question");
        return goOn;
    }
    void cadProgramChecked(const InstallFolders&) override { heard.push_back("CAD checked"); }
};

// The unattended log writes its lines at these steps: each comes only once
// the check before it has passed, and a refusal ends the steps there, with
// nothing made, the request's folders and the refusal's text at hand.
TEST(Preparation, EachStepIsToldOnceTheCheckBeforeItPassedAndARefusalEndsThem) {
    fillStringResFor(0x0409);
    steps::root = freshTempDir(L"prepare-steps");
    writeFileBytes(steps::root + L"icad.exe", "x");
    PlayedSeam<SpecialFolderFn> shell(installSpecialFolder, steps::shellFolder);
    PlayedSeam<PreparationPlatform> platform(preparationPlatform);
    preparationPlatform.getFreeDiskSpaceMB = steps::freeSpace;
    const struct {
        const char* what;
        double freeMB;
        const wchar_t* cad;  // below the test's folder
        bool goOn;
        const wchar_t* parent;  // below the test's folder
        std::vector<std::string> heard;
        Refusal refusal;
        std::wstring text;
    } rows[] = {
        {"everything passes", 1000, L"icad.exe", true, L"programs", {"space checked", "CAD checked"}, Refusal::none, L""},
        {"no CAD program, go on", 1000, L"none.exe", true, L"programs",
         {"space checked", "CAD question", "CAD checked"}, Refusal::none, L""},
        {"no CAD program, stop", 1000, L"none.exe", false, L"programs", {"space checked", "CAD question"},
         Refusal::cadProgramMissing, L""},
        {"too little space", 5, L"none.exe", true, L"programs", {}, Refusal::noDiskSpace,
         stringRes[msgNotEnoughDiskSpace] + L"5.00"},
        {"a folder that cannot be made", 1000, L"icad.exe", true, L"pro\tgrams", {"space checked", "CAD checked"},
         Refusal::folderNotUsable, stringRes[msgInstallFolderNotCreated]},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        removeTree(steps::root + L"programs");
        steps::freeMB = row.freeMB;
        InstallRequest request;
        request.parentFolder = steps::root + row.parent;
        request.cadPath = steps::root + row.cad;
        StepRecorder hook;
        hook.goOn = row.goOn;
        const PreparedRun run = prepareRun(request.parentFolder, request, hook);
        EXPECT_EQ(hook.heard, row.heard);
        EXPECT_EQ(run.refusal, row.refusal);
        EXPECT_EQ(narrow(refusalText(run)), narrow(row.text));
        EXPECT_EQ(narrow(run.folders.installDir), narrow(installFolderFor(request.parentFolder)));
        EXPECT_EQ(DirectoryExists(run.folders.installDir), row.refusal == Refusal::none);
    }
    removeTree(steps::root);
}
