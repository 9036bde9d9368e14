// The installation run without a window: a recording reporter and folders
// below a temporary folder of the test's own, so nothing outside it is
// touched and no parallel test can see the run.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "expectedMessages.h"
#include "install/installRun.h"
#include "install/uninstallRecord.h"
#include "lang/languageTables.h"
#include "payload/payload.h"
#include "profileReader.h"
#include "system/Helper.h"
#include "testSupport.h"
#include "vcl/SysUtils.hpp"

namespace {

std::string utf8(const std::wstring& w) {
    int n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.c_str(), static_cast<int>(w.size()), &out[0], n, nullptr, nullptr);
    return out;
}

// What the run told its user, in order; each entry begins with its kind.
struct Recorder : InstallReporter {
    std::vector<std::wstring> log, events;
    void clearLog() override {
        log.clear();
        events.push_back(L"clear");
    }
    void logLine(const UnicodeString& line) override { log.push_back(line); }
    void error(const UnicodeString& text) override { events.push_back(L"error: " + text); }
    void summary(const UnicodeString& text) override { events.push_back(L"summary: " + text); }
};

std::wstring en(int number) { return expectedMessage(number, false); }

bool exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
bool makeFolder(const std::wstring& path) { return SHCreateDirectoryExW(nullptr, path.c_str(), nullptr) == ERROR_SUCCESS; }

const wchar_t* const kProductFiles[] = {L"tolva.dll",           L"tolvaPrefs.dll",      L"Arvex.exe",
                                        L"ArvexUninst.exe",     L"support\\kerfset.shx", L"support\\arvex.lin",
                                        L"TolvaDllDB.sqlite"};

class InstallRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        fillStringResFor(0x0409);
        // Ini errors would open a box that nobody closes.
        iniErrorReport = [](const UnicodeString& text) { iniErrors.push_back(text); };
        iniErrors.clear();
        root = freshTempDir(L"install-run");
        f.installDir = root + L"programs\\Pelko IT Solutions LTD\\Arvex\\";
        f.documents = root + L"documents\\Pelko IT Solutions LTD\\Arvex\\";
        f.startMenu = root + L"programs menu\\Pelko IT Solutions LTD\\Arvex";
        f.desktopLink = root + L"desktop\\Arvex.lnk";
        makeFolder(root + L"desktop");
        request.installField = root + L"programs";
        request.cadPath = root + L"cad\\icad.exe";
        request.desktopIcon = true;
        request.startMenuItems = true;
    }
    void TearDown() override {
        iniErrorReport = showIniErrorBox;
        removeTree(root);
    }

    // The file lines of a good run: "creating file : " path, then "---> ok".
    std::vector<std::wstring> goodLines(size_t productFiles, bool textFiles) const {
        std::vector<std::wstring> lines;
        auto add = [&](const std::wstring& path) {
            lines.push_back(en(21) + path);
            lines.push_back(en(22));
        };
        for (size_t i = 0; i < productFiles; ++i) add((i == 6 ? f.documents : f.installDir) + kProductFiles[i]);
        if (textFiles) {
            add(f.installDir + L"arvex.ini");
            add(f.documents + L"arvex.ini");
            add(f.documents + L"arvex.lsp");
        }
        return lines;
    }

    static inline std::vector<std::wstring> iniErrors;
    std::wstring root;
    InstallFolders f;
    InstallRequest request;
    Recorder reporter;
};

const std::wstring kSuccess = L"summary: " + en(29);
const std::wstring kWithErrors = L"summary: " + en(28);

// The link options choose the links; the record always names the program
// group and the desktop link; the log holds only the file lines.
TEST_F(InstallRunTest, AGoodRunWritesItsFilesLinksAndRecordAndLogsTwentyLines) {
    struct Row {
        bool desktop, startMenu;
    };
    for (const Row row : {Row{true, true}, Row{false, true}, Row{true, false}, Row{false, false}}) {
        SCOPED_TRACE(std::to_string(row.desktop) + "/" + std::to_string(row.startMenu));
        removeTree(root + L"programs");
        removeTree(root + L"documents");
        removeTree(root + L"programs menu");
        DeleteFileW(f.desktopLink.c_str());
        request.desktopIcon = row.desktop;
        request.startMenuItems = row.startMenu;
        reporter = Recorder();

        InstallOutcome outcome = runInstallationInto(f, request, reporter);
        EXPECT_TRUE(outcome.payloadInstalled);
        EXPECT_EQ(outcome.failures, 0);
        EXPECT_EQ(utf8(outcome.installDir), utf8(f.installDir));
        EXPECT_EQ(reporter.log, goodLines(7, true));
        EXPECT_EQ(reporter.events, (std::vector<std::wstring>{L"clear", kSuccess}));

        for (size_t i = 0; i < 7; ++i) {
            const std::wstring path = (i == 6 ? f.documents : f.installDir) + kProductFiles[i];
            EXPECT_TRUE(exists(path)) << utf8(path);
            EXPECT_FALSE(exists(path + L".zip")) << utf8(path);
        }
        EXPECT_EQ(readFileBytes(f.installDir + L"arvex.ini"), "[PREFERENCES]\r\nALLUSERS=0\r\n");
        EXPECT_EQ(readFileBytes(f.documents + L"arvex.ini"),
                  "[PREFERENCES]\r\nEDITOR=\r\nEDITPARAMS=1\r\nASK_INFO=0\r\nUSE_INTERNAL_EDITOR=1\r\nCAD_APP=" +
                      utf8(request.cadPath) + "\r\n[DEFAULTS]\r\nACTRECNO=1\r\n");
        std::wstring loadPath = f.installDir;
        for (auto& c : loadPath) c = c == L'\\' ? L'/' : c;
        EXPECT_EQ(readFileBytes(f.documents + L"arvex.lsp"),
                  "(vmon)\r\n(arxload \"" + utf8(loadPath) + "tolva.dll\")\r\n(princ)\r\n");

        EXPECT_EQ(exists(f.desktopLink), row.desktop);
        EXPECT_EQ(exists(f.startMenu + L"\\Arvex.lnk"), row.startMenu);
        EXPECT_EQ(exists(f.startMenu + L"\\uninstall.lnk"), row.startMenu);
        EXPECT_TRUE(exists(f.startMenu)) << "the program group is made in any case";

        const std::wstring record = f.installDir + L"unInstall.ini";
        auto value = [&](const wchar_t* key) { return utf8(profileValue(record, L"defaults", key)); };
        EXPECT_EQ(value(L"documentsPath"), utf8(f.documents));
        EXPECT_EQ(value(L"programPath"), utf8(f.installDir));
        EXPECT_EQ(value(L"startMenuPath"), utf8(f.startMenu + L"\\"));
        EXPECT_EQ(value(L"desktopIcon"), utf8(f.desktopLink));
        EXPECT_TRUE(iniErrors.empty());
    }
}

// Each case blocks one path with a folder or a file where the run needs the
// other, and checks the log, the boxes, the count and the result.
TEST_F(InstallRunTest, FailuresAreLoggedShownAndCounted) {
    struct Row {
        const char* name;
        void (*block)(const InstallFolders&, const std::wstring& root);
        // The log: good product-file lines, then these.
        size_t goodFiles;
        std::vector<std::wstring> (*tail)(const InstallFolders&);
        std::vector<std::wstring> (*events)(const InstallFolders&);
        bool installed;
        int failures;
    };
    const Row rows[] = {
        {"a folder where the first temporary file goes",
         [](const InstallFolders& f, const std::wstring&) { makeFolder(f.installDir + L"tolva.dll.zip"); }, 0,
         [](const InstallFolders& f) {
             return std::vector<std::wstring>{
                 en(21) + f.installDir + L"tolva.dll",
                 en(23) + f.installDir + L"tolva.dll.zip" + en(20)};
         },
         [](const InstallFolders&) { return std::vector<std::wstring>{L"clear", kWithErrors}; }, false, 1},
        {"a file where the support folder goes",
         [](const InstallFolders& f, const std::wstring&) {
             makeFolder(f.installDir);
             writeFileBytes(f.installDir + L"support", "x");
         },
         4,
         [](const InstallFolders& f) {
             return std::vector<std::wstring>{
                 en(21) + f.installDir + L"support\\kerfset.shx",
                 en(23) + f.installDir + L"support\\kerfset.shx.zip" + en(20)};
         },
         [](const InstallFolders& f) {
             return std::vector<std::wstring>{
                 L"clear",
                 L"error: " + en(19) + f.installDir + L"support\\" + en(20),
                 kWithErrors};
         },
         false, 2},
        {"no desktop folder",
         [](const InstallFolders&, const std::wstring& root) { removeTree(root + L"desktop"); }, 7,
         [](const InstallFolders& f) {
             std::vector<std::wstring> lines;
             for (const std::wstring& p : {f.installDir + L"arvex.ini", f.documents + L"arvex.ini",
                                           f.documents + L"arvex.lsp"}) {
                 lines.push_back(en(21) + p);
                 lines.push_back(en(22));
             }
             lines.push_back(en(25));
             return lines;
         },
         [](const InstallFolders&) { return std::vector<std::wstring>{L"clear", kWithErrors}; }, true, 1},
        {"a folder where the script goes",
         [](const InstallFolders& f, const std::wstring&) { makeFolder(f.documents + L"arvex.lsp"); }, 7,
         [](const InstallFolders& f) {
             std::vector<std::wstring> lines;
             for (const std::wstring& p : {f.installDir + L"arvex.ini", f.documents + L"arvex.ini"}) {
                 lines.push_back(en(21) + p);
                 lines.push_back(en(22));
             }
             lines.push_back(en(21) + f.documents + L"arvex.lsp");
             lines.push_back(en(24));
             return lines;
         },
         [](const InstallFolders& f) {
             return std::vector<std::wstring>{L"clear", L"<error about arvex.lsp>", kWithErrors};
         },
         true, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        removeTree(root);
        makeFolder(root + L"desktop");
        row.block(f, root);
        reporter = Recorder();
        InstallOutcome outcome = runInstallationInto(f, request, reporter);
        EXPECT_EQ(outcome.payloadInstalled, row.installed);
        EXPECT_EQ(outcome.failures, row.failures);
        std::vector<std::wstring> log = goodLines(row.goodFiles, false);
        for (const auto& l : row.tail(f)) log.push_back(l);
        EXPECT_EQ(reporter.log, log);
        std::vector<std::wstring> events = row.events(f);
        // The platform's reason text follows the path; only its start is fixed.
        for (size_t i = 0; i < events.size() && i < reporter.events.size(); ++i) {
            if (events[i] == L"<error about arvex.lsp>") {
                const std::wstring start = L"error: " + en(23) + f.documents + L"arvex.lsp\n";
                EXPECT_EQ(reporter.events[i].compare(0, start.size(), start), 0) << utf8(reporter.events[i]);
                events[i] = reporter.events[i];
            }
        }
        EXPECT_EQ(reporter.events, events);
        EXPECT_EQ(exists(f.installDir + L"unInstall.ini"), row.installed);
    }
}

// The table of folders: all users only with the box checked and privilege 1;
// the field gets one backslash before the two levels.
TEST(InstallFolders, AllUsersOnlyWithTheBoxAndPrivilegeOne) {
    struct Row {
        bool box;
        int privileges;
        bool allUsers;
    };
    for (const Row row : {Row{true, 1, true}, Row{true, 0, false}, Row{false, 1, false}, Row{false, 0, false}}) {
        SCOPED_TRACE(std::to_string(row.box) + "/" + std::to_string(row.privileges));
        InstallRequest r;
        r.installField = L"D:\\Tools";
        r.allUsersBox = row.box;
        r.privileges = row.privileges;
        const InstallFolders f = installFoldersFor(r);
        EXPECT_EQ(f.allUsers, row.allUsers);
        EXPECT_EQ(utf8(f.installDir), "D:\\Tools\\Pelko IT Solutions LTD\\Arvex\\");
        auto folder = [](int csidl) {
            wchar_t path[MAX_PATH] = {};
            SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path);
            return IncludeTrailingPathDelimiter(path);
        };
        const std::wstring levels = L"Pelko IT Solutions LTD\\Arvex";
        EXPECT_EQ(utf8(f.documents),
                  utf8(folder(row.allUsers ? CSIDL_COMMON_DOCUMENTS : CSIDL_PERSONAL) + levels + L"\\"));
        EXPECT_EQ(utf8(f.startMenu), utf8(folder(row.allUsers ? CSIDL_COMMON_PROGRAMS : CSIDL_PROGRAMS) + levels));
        EXPECT_EQ(utf8(f.desktopLink),
                  utf8(folder(row.allUsers ? CSIDL_COMMON_DESKTOPDIRECTORY : CSIDL_DESKTOPDIRECTORY) + L"Arvex.lnk"));
    }
    InstallRequest r;
    r.installField = L"D:\\Tools\\";
    EXPECT_EQ(utf8(installFoldersFor(r).installDir), "D:\\Tools\\Pelko IT Solutions LTD\\Arvex\\");
}

}  // namespace

namespace {

std::wstring currentFolder() {
    wchar_t buffer[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, buffer);
    return IncludeTrailingPathDelimiter(buffer);
}

// Relative and empty texts are taken from the current folder; full paths
// come back in their plain form.
TEST(InstallField, TheFieldBecomesAFullPath) {
    const std::wstring cwd = currentFolder();
    struct Row {
        std::wstring field, expected;
    };
    const Row rows[] = {
        {L"Arvex", cwd + L"Arvex"},
        {L"a\\b\\", cwd + L"a\\b\\"},
        {L"", cwd.substr(0, 3)},
        {L"\\", cwd.substr(0, 3)},
        {L"C:\\x\\..\\y\\", L"C:\\y\\"},
        {L"C:/x/y", L"C:\\x\\y"},
        {L"D:\\Tools\\", L"D:\\Tools\\"},
    };
    for (const Row& row : rows) EXPECT_EQ(utf8(fullInstallField(row.field)), utf8(row.expected)) << utf8(row.field);
}

TEST(InstallField, FoldersThatARunMustNotUse) {
    const std::wstring base = L"C:\\p\\";
    auto folders = [](const std::wstring& installDir) {
        InstallFolders f;
        f.installDir = installDir;
        f.documents = L"C:\\users\\me\\Documents\\Pelko IT Solutions LTD\\Arvex\\";
        return f;
    };
    // "support\kerfset.shx.zip", the longest temporary name, is 23 units.
    const std::wstring fits = base + std::wstring(259 - 23 - base.size() - 1, L'x') + L"\\";
    ASSERT_EQ(fits.size() + 23, 259u);
    struct Row {
        const char* what;
        std::wstring installDir;
        bool usable;
    };
    const Row rows[] = {
        {"a plain folder", L"C:\\Program Files\\Pelko IT Solutions LTD\\Arvex\\", true},
        {"the longest path just fits", fits, true},
        {"one unit more does not", fits.substr(0, fits.size() - 1) + L"xx\\", false},
        {"a line feed", L"C:\\a\nb\\Pelko IT Solutions LTD\\Arvex\\", false},
        {"a carriage return", L"C:\\a\rb\\Pelko IT Solutions LTD\\Arvex\\", false},
        {"a tab", L"C:\\a\tb\\Pelko IT Solutions LTD\\Arvex\\", false},
        {"the documents folder, in other letter case",
         L"c:\\USERS\\me\\documents\\Pelko IT Solutions LTD\\Arvex\\", false},
    };
    for (const Row& row : rows) EXPECT_EQ(installFolderUsable(folders(row.installDir)), row.usable) << row.what;
}

}  // namespace

namespace {

// The shell's answers for one test: a lone backslash for the folders in
// `missing`, else a folder below `root`.
struct ShellAnswers {
    static inline std::wstring root;
    static inline std::vector<int> missing;
    static UnicodeString folder(int csidl) {
        for (int m : missing)
            if (m == csidl) return L"\\";
        return root + L"shell-" + std::to_wstring(csidl) + L"\\";
    }
};

class SpecialFolderTest : public InstallRunTest {
protected:
    void SetUp() override {
        InstallRunTest::SetUp();
        ShellAnswers::root = root;
        installSpecialFolder = ShellAnswers::folder;
        for (int csidl : {CSIDL_PERSONAL, CSIDL_PROGRAMS, CSIDL_DESKTOP})
            makeFolder(root + L"shell-" + std::to_wstring(csidl));
    }
    void TearDown() override {
        installSpecialFolder = getSpecialFolderPath;
        InstallRunTest::TearDown();
    }
};

// A special folder that comes back as a lone backslash is reported as a
// folder that cannot be made and is never turned into a folder under the
// root of the current drive.
TEST_F(SpecialFolderTest, ALoneBackslashIsAFolderThatCannotBeMade) {
    const std::wstring levels = L"Pelko IT Solutions LTD\\Arvex";
    ASSERT_FALSE(exists(L"\\" + levels)) << "left over from elsewhere";

    ShellAnswers::missing = {CSIDL_PERSONAL};
    InstallFolders f = installFoldersFor(request);
    EXPECT_TRUE(f.documentsMissing);
    InstallOutcome outcome = runInstallation(request, reporter);
    EXPECT_FALSE(outcome.payloadInstalled);
    EXPECT_EQ(outcome.failures, 2);
    EXPECT_EQ(reporter.events, (std::vector<std::wstring>{L"clear", L"error: " + en(19) + L"\\" + levels + L"\\" + en(20),
                                                          kWithErrors}));
    ASSERT_EQ(reporter.log.size(), 14u);
    EXPECT_EQ(reporter.log[13], en(23) + L"\\" + levels + L"\\TolvaDllDB.sqlite.zip" + en(20));
    EXPECT_FALSE(exists(L"\\" + levels));
    EXPECT_FALSE(exists(L"\\Pelko IT Solutions LTD"));

    removeTree(root + L"programs");
    ShellAnswers::missing = {CSIDL_PROGRAMS, CSIDL_DESKTOP};
    reporter = Recorder();
    f = installFoldersFor(request);
    outcome = runInstallation(request, reporter);
    EXPECT_TRUE(outcome.payloadInstalled);
    EXPECT_EQ(outcome.failures, 5);
    EXPECT_EQ(reporter.events,
              (std::vector<std::wstring>{L"clear", L"error: " + en(19) + L"\\" + levels + en(20),
                                         L"error: " + en(19) + L"\\" + en(20), kWithErrors}));
    ASSERT_EQ(reporter.log.size(), 23u);
    EXPECT_EQ(std::vector<std::wstring>(reporter.log.end() - 3, reporter.log.end()),
              (std::vector<std::wstring>{en(25), en(26), en(27)}));
    const std::wstring record = f.installDir + L"unInstall.ini";
    EXPECT_EQ(utf8(profileValue(record, L"defaults", L"programPath")), utf8(f.installDir));
    EXPECT_EQ(utf8(profileValue(record, L"defaults", L"startMenuPath")), "<missing>");
    EXPECT_EQ(utf8(profileValue(record, L"defaults", L"desktopIcon")), "<missing>");
    EXPECT_FALSE(exists(L"\\" + levels));
    EXPECT_FALSE(exists(L"\\Arvex.lnk"));
}

}  // namespace
