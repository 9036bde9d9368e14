/*
 * Writes real .lnk files with createShortcut and reads each one back through loadLink, comparing
 * it with the record it was made from. The fixture gives each test a fresh folder with dummy
 * programs and an empty subfolder for links, so a listing of that subfolder shows exactly what a
 * call left there. Calls that must fail are checked for the false result and for leaving no link
 * behind. The special-folder test writes into the user's real shell folders and deletes its links
 * itself, and the COM test runs each case on a new thread.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <string>
#include <thread>
#include <vector>

#include "install/shellLink.h"
#include "linkReader.h"
#include "system/ComHolders.h"
#include "testSupport.h"

namespace {

const wchar_t kDescription[] = L"Pelko IT Solutions LTD Arvex CAD software for ProgeCAD 2013";
// The high byte holds the modifiers, HOTKEYF_SHIFT (1) | HOTKEYF_CONTROL (2) = 3, and the low byte
// the key, VK_F8 = 0x77.
const WORD kCtrlShiftF8 = 0x0377;


class ShellLink : public ::testing::Test {
protected:
    void SetUp() override {
        dir = freshTempDir(L"shortcut");
        // Real files, so that the shell resolves targets and accepts icons.
        for (const wchar_t* name : {L"Arvex.exe", L"ArvexUninst.exe", L"\x0418\x0432\x0430\x043D.exe"})
            writeFileBytes(dir + name, "MZ");
        // The links get a folder apart from the programs above, so that tests can count link files
        // without counting those.
        CreateDirectoryW((dir + L"links").c_str(), nullptr);
        links = dir + L"links\\";
    }
    void TearDown() override { removeTree(dir); }

    // The product's shortcut as the installation run fills it.
    TShortcutCfg product() const {
        // Returned by value: a test changes its own copy, and the next call starts again from the
        // full record.
        TShortcutCfg cfg;
        cfg.name = L"Arvex";
        cfg.folder = links;
        cfg.target = dir + L"Arvex.exe";
        cfg.iconFile = cfg.target;
        cfg.workingFolder = dir;
        cfg.description = kDescription;
        cfg.hotkey = kCtrlShiftF8;
        cfg.showCommand = SW_SHOWNORMAL;
        return cfg;
    }

    std::wstring dir, links;
    TWinShortCut writer;
};

TEST(ShellLinkCfg, DefaultsLeaveEverythingToTheShell) {
    TShortcutCfg cfg;
    EXPECT_TRUE(cfg.name.empty() && cfg.folder.empty() && cfg.target.empty() &&
                cfg.arguments.empty() && cfg.iconFile.empty() && cfg.workingFolder.empty() &&
                cfg.description.empty());
    EXPECT_EQ(cfg.iconIndex, 0);
    EXPECT_EQ(cfg.hotkey, 0);
    EXPECT_EQ(cfg.showCommand, SW_SHOWNORMAL);
}

// Each row changes the product's record and states what the link must hold.
TEST_F(ShellLink, PropertiesRoundTrip) {
    // Both members are plain function pointers, which only lambdas without captures convert to.
    // That is why the test folder is passed to change as a parameter.
    struct Row {
        const char* what;
        void (*change)(TShortcutCfg&, const std::wstring& dir);
        void (*expect)(LoadedLink&);  // adjusts the expectation taken from the record
    };
    auto same = [](LoadedLink&) {};
    const Row rows[] = {
        {"product", [](TShortcutCfg&, const std::wstring&) {}, same},
        {"uninstaller",
         [](TShortcutCfg& c, const std::wstring& dir) {
             c.name = L"uninstall";
             c.target = dir + L"ArvexUninst.exe";
             c.iconFile = c.target;
             c.workingFolder = L"c:\\";
         },
         same},
        {"arguments, icon index, maximised, Alt+Shift+A",
         [](TShortcutCfg& c, const std::wstring&) {
             c.arguments = L"/x \"a b\" --flag";
             c.iconIndex = 3;
             c.showCommand = SW_SHOWMAXIMIZED;
             // Packed like the constant at the top: (4 | 1) << 8 | 0x41 = 0x0541.
             c.hotkey = (HOTKEYF_ALT | HOTKEYF_SHIFT) << 8 | 'A';
         },
         same},
        {"target only: the rest at the shell's defaults",
         [](TShortcutCfg& c, const std::wstring&) {
             c.iconFile = c.workingFolder = c.description = L"";
             c.hotkey = 0;
             // Zero does not read back as zero: the expectation below is set to SW_SHOWNORMAL.
             c.showCommand = 0;
         },
         [](LoadedLink& e) { e.showCommand = SW_SHOWNORMAL; }},
        {"icon file missing: default icon, link still written",
         [](TShortcutCfg& c, const std::wstring& dir) { c.iconFile = dir + L"none.ico"; },
         [](LoadedLink& e) { e.iconFile = L""; }},
        {"empty target: link still written",
         [](TShortcutCfg& c, const std::wstring&) { c.target = L""; }, same},
        {"target does not exist",
         [](TShortcutCfg& c, const std::wstring& dir) { c.target = dir + L"later.exe"; }, same},
        // Wine keeps the target only in ANSI form inside the link (item names
        // and local base path), so a non-ANSI target reads back as '?' here;
        // the texts the link stores as UTF-16 strings must come back whole.
        {"names and texts outside the ANSI code page",
         [](TShortcutCfg& c, const std::wstring& dir) {
             c.name = L"\x0418\x0432\x0430\x043D";
             c.arguments = L"/user \x0418\x0432\x0430\x043D";
             // SetUp made a file of this name, so the icon is accepted and must read back, unlike
             // the missing none.ico above.
             c.iconFile = dir + L"\x0418\x0432\x0430\x043D.exe";
             c.workingFolder = dir + L"\x0418\x0432\x0430\x043D\\";
             c.description = L"\x041F\x0440\x043E\x0433\x0440\x0430\x043C\x043C\x0430 \x65E5\x672C";
         },
         same},
        {"minimised, no activation",
         [](TShortcutCfg& c, const std::wstring&) { c.showCommand = SW_SHOWMINNOACTIVE; }, same},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The order matters: the row changes a fresh record, the expectation is copied from the
        // changed record, and only then does the row adjust it where the shell stores something
        // else.
        TShortcutCfg cfg = product();
        row.change(cfg, dir);
        LoadedLink expected;
        expected.loaded = true;
        expected.target = cfg.target;
        expected.arguments = cfg.arguments;
        expected.workingFolder = cfg.workingFolder;
        expected.description = cfg.description;
        expected.iconFile = cfg.iconFile;
        expected.iconIndex = cfg.iconIndex;
        expected.hotkey = cfg.hotkey;
        expected.showCommand = cfg.showCommand;
        row.expect(expected);

        // Built after the change, because some rows rename the link.
        const std::wstring path = links + cfg.name + L".lnk";
        DeleteFileW(path.c_str());
        // With -1 the link goes to the record's own folder; a CSIDL in its place would override
        // that folder.
        ASSERT_TRUE(writer.createShortcut(cfg, -1));
        LoadedLink got = loadLink(path);
        EXPECT_TRUE(got.loaded);
        EXPECT_EQ(narrow(got.target), narrow(expected.target));
        EXPECT_EQ(narrow(got.arguments), narrow(expected.arguments));
        EXPECT_EQ(narrow(got.workingFolder), narrow(expected.workingFolder));
        EXPECT_EQ(narrow(got.description), narrow(expected.description));
        EXPECT_EQ(narrow(got.iconFile), narrow(expected.iconFile));
        EXPECT_EQ(got.iconIndex, expected.iconIndex);
        EXPECT_EQ(got.hotkey, expected.hotkey);
        EXPECT_EQ(got.showCommand, expected.showCommand);
        // Catches a stray second file, such as a link saved under another name.
        EXPECT_EQ(listFolder(links).size(), 1u) << "exactly one link file";
        DeleteFileW(path.c_str());
    }
}

TEST_F(ShellLink, FolderWithOrWithoutTrailingBackslashGivesTheSamePath) {
    for (const std::wstring& folder : {dir + L"links", dir + L"links\\"}) {
        SCOPED_TRACE(narrow(folder));
        TShortcutCfg cfg = product();
        cfg.folder = folder;
        ASSERT_TRUE(writer.createShortcut(cfg, -1));
        EXPECT_EQ(listFolder(links), std::vector<std::wstring>{L"Arvex.lnk"});
        EXPECT_TRUE(loadLink(links + L"Arvex.lnk").loaded);
        DeleteFileW((links + L"Arvex.lnk").c_str());
    }
}

TEST_F(ShellLink, MissingFolderWritesNothing) {
    // The last entry is an empty folder, which must be refused like a missing one and not taken as
    // a path relative to somewhere else.
    for (const std::wstring& folder : {dir + L"links\\missing\\", dir + L"links\\missing", std::wstring()}) {
        SCOPED_TRACE(narrow(folder));
        TShortcutCfg cfg = product();
        cfg.folder = folder;
        EXPECT_FALSE(writer.createShortcut(cfg, -1));
        EXPECT_TRUE(listFolder(links).empty());
    }
}

TEST_F(ShellLink, AnExistingFileOfThatNameIsReplaced) {
    // The old content is no valid link, so this passes only if the file is overwritten without
    // having to be loaded first. The second call below then replaces a real link.
    ASSERT_TRUE(writeFileBytes(links + L"Arvex.lnk", "not a link at all"));
    TShortcutCfg cfg = product();
    ASSERT_TRUE(writer.createShortcut(cfg, -1));
    EXPECT_EQ(loadLink(links + L"Arvex.lnk").target, cfg.target);

    cfg.target = dir + L"ArvexUninst.exe";
    cfg.description = L"second";
    ASSERT_TRUE(writer.createShortcut(cfg, -1));
    LoadedLink got = loadLink(links + L"Arvex.lnk");
    EXPECT_EQ(got.target, cfg.target);
    EXPECT_EQ(got.description, L"second");
}

TEST_F(ShellLink, RefusedSaveGivesFalse) {
    // A folder where the link file should go: the save cannot create it.
    ASSERT_TRUE(CreateDirectoryW((links + L"Arvex.lnk").c_str(), nullptr));
    EXPECT_FALSE(writer.createShortcut(product(), -1));
    // The folder in the way must also stay empty, so the link was not saved inside it instead.
    EXPECT_TRUE(listFolder(links + L"Arvex.lnk\\").empty());
}

// The link path must fit 260 UTF-16 units with its terminating zero; longer
// ones are refused whole rather than written to a cut-off path.
TEST_F(ShellLink, LinkPathIsBoundedByMaxPath) {
    const std::wstring folder = links;
    // The file-name part must stay below the host's 255-byte limit.
    ASSERT_LT(folder.size(), 150u);
    struct Row {
        size_t linkLength;  // UTF-16 units, without the terminating zero
        bool written;
    };
    // The rows lie on both sides of the limit: 259 units plus the zero fill the 260 exactly, while
    // 260 units would need 261.
    for (const Row& row : {Row{MAX_PATH - 2, true}, Row{MAX_PATH - 1, true}, Row{MAX_PATH, false},
                           Row{MAX_PATH + 1, false}, Row{MAX_PATH + 40, false}}) {
        SCOPED_TRACE("link path of " + std::to_string(row.linkLength) + " units");
        TShortcutCfg cfg = product();
        cfg.folder = folder;
        // The 4 is the length of ".lnk". With a folder of 60 units and a link path of 259, the
        // name gets 195: 60 + 195 + 4 = 259. The bound on the folder asserted above keeps this
        // subtraction from wrapping.
        cfg.name = std::wstring(row.linkLength - folder.size() - 4, L'n');
        const std::wstring path = folder + cfg.name + L".lnk";
        ASSERT_EQ(path.size(), row.linkLength);
        EXPECT_EQ(writer.createShortcut(cfg, -1), row.written);
        if (row.written) {
            EXPECT_EQ(listFolder(folder), std::vector<std::wstring>{cfg.name + L".lnk"});
            EXPECT_EQ(loadLink(path).target, cfg.target);
            DeleteFileW(path.c_str());
        } else {
            // A path cut off at the limit would show up here as a file with a shortened name.
            EXPECT_TRUE(listFolder(folder).empty());
        }
    }
}

// Asks the shell directly, so the expected place does not come from the code under test. Failure
// gives empty text, which the caller asserts against before it builds a path.
std::wstring shellFolder(int csidl) {
    wchar_t path[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path))) return {};
    return path;
}

TEST_F(ShellLink, SpecialFolderTakesThePlaceOfTheRecordsFolder) {
    // These links land in real shell folders, so the process id keeps the name apart from the
    // user's own shortcuts and from a test run going on at the same time.
    const std::wstring name = L"arvex-test-" + std::to_wstring(GetCurrentProcessId());
    for (int csidl : {CSIDL_DESKTOP, CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_PROGRAMS}) {
        SCOPED_TRACE("CSIDL " + std::to_string(csidl));
        const std::wstring folder = shellFolder(csidl);
        ASSERT_FALSE(folder.empty());
        const std::wstring path = folder + L"\\" + name + L".lnk";
        TShortcutCfg cfg = product();
        cfg.name = name;
        cfg.folder = dir + L"missing\\";  // not used with a special folder
        EXPECT_TRUE(writer.createShortcut(cfg, csidl));
        LoadedLink got = loadLink(path);
        EXPECT_TRUE(got.loaded) << narrow(path);
        EXPECT_EQ(got.target, cfg.target);
        EXPECT_EQ(got.hotkey, kCtrlShiftF8);
        DeleteFileW(path.c_str());

        // Too long for MAX_PATH in that folder.
        cfg.name = name + std::wstring(MAX_PATH - folder.size(), L'n');
        // The padding alone brings folder and name past the limit: a folder of 30 units gets 230
        // letters, which makes 260 before the backslash, the rest of the name and the extension
        // are counted.
        EXPECT_FALSE(writer.createShortcut(cfg, csidl));
        EXPECT_FALSE(exists(folder + L"\\" + cfg.name + L".lnk"));
    }
    // The special folder was used instead of the record's, not in addition to it.
    EXPECT_TRUE(listFolder(links).empty());
}

TEST_F(ShellLink, SpecialFolderWithoutAFileSystemPathGivesFalse) {
    // My Computer is virtual; 0x7F is no folder the shell knows.
    for (int csidl : {CSIDL_DRIVES, 0x7F}) {
        SCOPED_TRACE("CSIDL " + std::to_string(csidl));
        // The record names a valid folder here, so false also shows that the call does not fall
        // back to it when the special folder has no path.
        EXPECT_FALSE(writer.createShortcut(product(), csidl));
        EXPECT_TRUE(listFolder(links).empty());
    }
}

// Each call balances its own CoInitialize, whatever state the thread was in,
// and refuses a thread that is already in the multi-threaded apartment.
TEST_F(ShellLink, ComInitialisationIsBalanced) {
    // Zero could not mark a thread without COM, because COINIT_MULTITHREADED is itself 0.
    const DWORD kNoCom = 0xFFFFFFFF;
    struct Row {
        const char* what;
        DWORD apartment;   // CoInitializeEx flags before the call, or kNoCom
        bool written;
        HRESULT initAfter;  // what CoInitialize answers right after the call
    };
    const Row rows[] = {
        {"thread without COM", kNoCom, true, S_OK},
        {"thread in a single-threaded apartment", COINIT_APARTMENTTHREADED, true, S_FALSE},
        {"thread in the multi-threaded apartment", COINIT_MULTITHREADED, false, RPC_E_CHANGED_MODE},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        bool written = false;
        // Both start as a failure that no row expects, so a probe that did not run cannot pass.
        HRESULT initAfter = E_FAIL, leftOver = E_FAIL;
        TShortcutCfg cfg = product();
        // A new thread for each row, since an apartment left by one row would change the next. The
        // results are captured by reference and read only after the join.
        std::thread worker([&] {
            // E_FAIL marks that this thread initialised nothing, so the matching CoUninitialize
            // below is skipped.
            HRESULT before = row.apartment == kNoCom ? E_FAIL : CoInitializeEx(nullptr, row.apartment);
            written = writer.createShortcut(cfg, -1);
            initAfter = CoInitialize(nullptr);
            // S_FALSE is a success too and adds a count that must be taken back.
            // RPC_E_CHANGED_MODE adds none, and undoing it would end the thread's own apartment.
            if (SUCCEEDED(initAfter)) CoUninitialize();
            if (SUCCEEDED(before)) CoUninitialize();
            // With the thread's own initialisation undone, nothing may remain.
            leftOver = CoInitialize(nullptr);
            if (SUCCEEDED(leftOver)) CoUninitialize();
        });
        worker.join();
        EXPECT_EQ(written, row.written);
        EXPECT_EQ(initAfter, row.initAfter);
        EXPECT_EQ(leftOver, S_OK);
        // The refused thread must leave no link, not merely return false.
        EXPECT_EQ(exists(links + L"Arvex.lnk"), row.written);
        // Without this, the link of one row would still be there for the multi-threaded row, which
        // expects none.
        DeleteFileW((links + L"Arvex.lnk").c_str());
    }
}

}  // namespace
