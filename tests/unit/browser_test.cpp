// The browser lookup and the start of the web link, called directly. The
// paths that show boxes are driven through the wizard (contact_*_e2e).
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "browserTestSupport.h"
#include "system/Browser.h"
#include "system/desktopShell.h"
#include "system/elevation.h"
#include "wizard/contactLinks.h"
#include "playedSeam.h"
#include "testSupport.h"
#include "vcl/System.hpp"

namespace {

using browsertest::BrowserRegistry;
using browsertest::RecorderTree;
using browsertest::upper;

// Sets environment variables of this process for one scope; the programs it
// starts inherit them.
class ScopedEnv {
public:
    void set(const wchar_t* name, const std::wstring& value) {
        wchar_t old[32768];
        DWORD n = GetEnvironmentVariableW(name, old, 32768);
        saved_.push_back({name, n > 0 ? std::wstring(old, n) : std::wstring(), n > 0});
        SetEnvironmentVariableW(name, value.c_str());
    }
    ~ScopedEnv() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
            SetEnvironmentVariableW(it->name, it->had ? it->value.c_str() : nullptr);
    }

private:
    struct Saved {
        const wchar_t* name;
        std::wstring value;
        bool had;
    };
    std::vector<Saved> saved_;
};

// Each test gets a recorder tree, a controlled registry and the tree's empty
// "temp" folder as the temporary folder of this process, so that every file
// the lookup leaves behind shows up there.
class Browser : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tree.ok());
        env.set(L"TMP", tree.temp());
        env.set(L"TEMP", tree.temp());
        env.set(L"ARVEX_RECORDER_DIR", tree.records());
    }
    void expectTempEmpty() { EXPECT_EQ(joined(listFolder(tree.temp())), ""); }

    RecorderTree tree{L"unit"};
    BrowserRegistry registry;
    ScopedEnv env;
};

TEST_F(Browser, AssociationGivesTheProgramsFullPathAndLeavesNoProbe) {
    ASSERT_TRUE(registry.associate(tree.browser()));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(narrow(upper(findExecutableForExtension(L".HTML"))), narrow(upper(tree.browser())));
        expectTempEmpty();
    }
    registry.noAssociation();
    EXPECT_EQ(narrow(findExecutableForExtension(L".HTML")), "");
    expectTempEmpty();
}

// The moment between naming the probe and creating it: another user gets a
// file of theirs under the probe's name first.
HANDLE WINAPI plantThenCreate(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES sa, DWORD disposition,
                              DWORD flags, HANDLE tmpl) {
    writeFileBytes(path, "someone else's");
    return CreateFileW(path, access, share, sa, disposition, flags, tmpl);
}

TEST_F(Browser, ProbeNameTakenMeansNoAssociationAndTheirFileStays) {
    ASSERT_TRUE(registry.associate(tree.browser()));
    probeCreateFile = plantThenCreate;
    UnicodeString found = findExecutableForExtension(L".HTML");
    probeCreateFile = CreateFileW;

    EXPECT_EQ(narrow(found), "");
    std::vector<std::wstring> left = listFolder(tree.temp());
    ASSERT_EQ(left.size(), 1u) << joined(left);  // the unique file is ours and gone
    EXPECT_EQ(narrow(upper(left[0].substr(left[0].size() - 9))), ".TMP.HTML");
    EXPECT_EQ(readFileBytes(tree.temp() + L"\\" + left[0]), "someone else's");
}

TEST_F(Browser, NoTemporaryFolderRaisesTheInputOutputError) {
    ASSERT_TRUE(registry.associate(tree.browser()));
    std::wstring missing = tree.temp() + L"\\missing";
    env.set(L"TMP", missing);
    env.set(L"TEMP", missing);
    EXPECT_THROW(findExecutableForExtension(L".HTML"), EInOutError);
    expectTempEmpty();
}

struct CommandCase {
    const char* what;
    bool associated;
    enum { kValue, kNoDefault, kEmpty } handler;
    std::wstring handlerValue;
    std::wstring expected;  // "<browser>" stands for the quoted browser path
};

TEST_F(Browser, BrowserCommandComesFromTheAssociationElseTheHandlerKey) {
    const std::wstring handler = L"\"C:\\Some Browser\\web.exe\" -nohome %1";
    const CommandCase cases[] = {
        {"association wins over the handler key", true, CommandCase::kValue, handler, L"<browser>"},
        {"no association: the handler's command line, unchanged", false, CommandCase::kValue, handler, handler},
        {"no association, key without default value", false, CommandCase::kNoDefault, L"", L""},
        {"no association, empty default value", false, CommandCase::kEmpty, L"", L""},
    };
    for (const CommandCase& c : cases) {
        if (c.associated)
            ASSERT_TRUE(registry.associate(tree.browser())) << c.what;
        else
            registry.noAssociation();
        if (c.handler == CommandCase::kNoDefault)
            registry.htmlCommand().removeDefault();
        else
            registry.htmlCommand().setDefault(c.handlerValue);
        std::wstring expected = c.expected == L"<browser>" ? L"\"" + tree.browser() + L"\"" : c.expected;

        EXPECT_EQ(narrow(upper(getDefaultBrowserCommand())), narrow(upper(expected))) << c.what;
        expectTempEmpty();
    }
}

TEST_F(Browser, HandlerDefaultValueThatIsNoTextRaisesTheRegistryError) {
    registry.noAssociation();
    ASSERT_TRUE(registry.htmlCommand().setDefaultDword(1));
    EXPECT_THROW(getDefaultBrowserCommand(), ERegistryException);
    expectTempEmpty();
}

// The associated path has a blank in a folder name; started unquoted, the
// decoy named after the first word would run instead.
TEST_F(Browser, AssociatedBrowserStartsWithTheAddressAsItsOnlyArgumentNotTheDecoy) {
    ASSERT_TRUE(registry.associate(tree.browser()));
    registry.htmlCommand().setDefault(L"\"" + tree.decoy() + L"\" from-handler-key");
    openWebSite();

    auto records = tree.waitForRecords(1);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(narrow(upper(records[0][L"module"])), narrow(upper(tree.browser())));
    EXPECT_EQ(records[0][L"argc"], L"2");
    EXPECT_EQ(narrow(records[0][L"argv1"]), narrow(webSiteAddress));
    expectTempEmpty();
}

TEST_F(Browser, HandlerCommandLineGetsOneBlankAndTheAddress) {
    registry.noAssociation();
    std::wstring command = L"\"" + tree.browser() + L"\" -new-window";
    registry.htmlCommand().setDefault(command);
    openWebSite();

    auto records = tree.waitForRecords(1);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(narrow(records[0][L"cmdline"]), narrow(command + L" " + webSiteAddress));
    EXPECT_EQ(narrow(upper(records[0][L"module"])), narrow(upper(tree.browser())));
    expectTempEmpty();
}

bool elevatedProcess() { return true; }

// This process plays an elevated one for one scope.
struct PlayedElevation {
    PlayedSeam<bool (*)()> seam_{processElevatedQuery, elevatedProcess};
};

// An elevated process reads the browser's command from the machine's own
// classes only: what the user planted in HKCU\Software\Classes (the merged
// view's per-user half, which Windows prefers) is never its answer.
TEST_F(Browser, AnElevatedProcessLooksOnlyAtTheMachinesClasses) {
    PlayedElevation elevated;
    const std::wstring planted = L"\"C:\\Users\\Public\\planted.exe\" %1";
    browsertest::RegistryKeyGuard userExtension(HKEY_CURRENT_USER, L"Software\\Classes\\.html");
    browsertest::RegistryKeyGuard userHandler(HKEY_CURRENT_USER, L"Software\\Classes\\htmlfile\\shell\\open\\command");
    ASSERT_TRUE(userExtension.setDefault(L"ArvexTest.Planted"));
    ASSERT_TRUE(browsertest::writeDefault(HKEY_CURRENT_USER, L"Software\\Classes\\ArvexTest.Planted\\shell\\open\\command",
                                          planted));
    ASSERT_TRUE(userHandler.setDefault(planted));
    const std::wstring handler = L"\"C:\\Some Browser\\web.exe\" -nohome";

    // The machine's association: its program, quoted.
    ASSERT_TRUE(registry.associate(tree.browser()));
    EXPECT_EQ(narrow(upper(getDefaultBrowserCommand())), narrow(upper(L"\"" + tree.browser() + L"\"")));
    // No association there: the machine's handler command, unchanged.
    registry.noAssociation();
    registry.htmlCommand().setDefault(handler);
    EXPECT_EQ(narrow(getDefaultBrowserCommand()), narrow(handler));
    // Neither: nothing, and the handler key is missing, whatever the user has.
    registry.htmlCommand().removeKey();
    bool missing = false;
    EXPECT_EQ(narrow(getDefaultBrowserCommand(&missing)), "");
    EXPECT_TRUE(missing);

    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Classes\\ArvexTest.Planted");
    expectTempEmpty();
}

}  // namespace
