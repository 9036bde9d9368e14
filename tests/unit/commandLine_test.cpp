// The command line of the setup program: splitting, switches, the word
// "second", and the elevated copy's argument line.
#include <gtest/gtest.h>

#include "app/commandLine.h"
#include "app/startup.h"
#include "app/unattended.h"
#include "testSupport.h"

namespace {

TEST(SplitArguments, QuotesGroupAndVanishAndABackslashEscapesNothing) {
    struct Row {
        const wchar_t* line;
        std::vector<UnicodeString> args;
    } rows[] = {
        {L"arvexInst.exe", {}},
        {L"\"C:\\a b\\arvexInst.exe\"   /S  ", {L"/S"}},
        {L"x.exe /DIR=\"C:\\CAD Tools\" /s", {L"/DIR=C:\\CAD Tools", L"/s"}},
        {L"x.exe \"/DIR=C:\\CAD Tools\\\" /NOSTARTMENU", {L"/DIR=C:\\CAD Tools\\", L"/NOSTARTMENU"}},
        {L"x.exe /DIR=\"C:\\CAD Tools\\\" /NOSTARTMENU", {L"/DIR=C:\\CAD Tools\\", L"/NOSTARTMENU"}},
        {L"x.exe\t\"\" a\"b c\"d", {L"", L"ab cd"}},
        {L"x.exe /LOG=\"unclosed quote /S", {L"/LOG=unclosed quote /S"}},
        {L"\"C:\\a b\\x.exe\"second /S", {L"/S"}},  // the name runs to the first blank
    };
    for (const Row& row : rows) EXPECT_EQ(splitArguments(row.line), row.args) << std::wstring(row.line).size();
}

TEST(ParseCommandLine, SwitchesInAnyCaseWithSlashOrDashAnywhere) {
    struct Row {
        std::vector<UnicodeString> args;
        const wchar_t* bad;
        bool unattended, help, second;
        int allUsers;
        bool noDesktop, noStartMenu, launch;
        const wchar_t* dir;
        const wchar_t* cad;
        const wchar_t* log;
    } rows[] = {
        {{}, L"", false, false, false, -1, false, false, false, L"", L"", L""},
        {{L"/S"}, L"", true, false, false, -1, false, false, false, L"", L"", L""},
        {{L"-silent"}, L"", true, false, false, -1, false, false, false, L"", L"", L""},
        {{L"/VerySilent"}, L"", true, false, false, -1, false, false, false, L"", L"", L""},
        {{L"SECOND", L"paramStr", L"/s"}, L"", true, false, true, -1, false, false, false, L"", L"", L""},
        {{L"/S", L"second"}, L"", true, false, false, -1, false, false, false, L"", L"", L""},
        {{L"first", L"second"}, L"", false, false, false, -1, false, false, false, L"", L"", L""},
        {{L"/?"}, L"", false, true, false, -1, false, false, false, L"", L"", L""},
        {{L"-HELP", L"/s"}, L"", true, true, false, -1, false, false, false, L"", L"", L""},
        {{L"/allusers", L"-CurrentUser"}, L"", false, false, false, 0, false, false, false, L"", L"", L""},
        {{L"-ALLUSERS"}, L"", false, false, false, 1, false, false, false, L"", L"", L""},
        {{L"/NODESKTOPICON", L"-nostartmenu", L"/Launch"}, L"", false, false, false, -1, true, true, true, L"", L"",
         L""},
        {{L"/Dir=C:\\CAD Tools", L"-cad=D:\\p\\icad.exe", L"/log=x.log"}, L"", false, false, false, -1, false, false,
         false, L"C:\\CAD Tools", L"D:\\p\\icad.exe", L"x.log"},
        {{L"/DIR=a=b"}, L"", false, false, false, -1, false, false, false, L"a=b", L"", L""},
        {{L"/S", L"/FOO", L"/BAR"}, L"/FOO", true, false, false, -1, false, false, false, L"", L"", L""},
        {{L"/DIR"}, L"/DIR", false, false, false, -1, false, false, false, L"", L"", L""},
        {{L"/DIR="}, L"/DIR=", false, false, false, -1, false, false, false, L"", L"", L""},
        {{L"/S=1"}, L"/S=1", false, false, false, -1, false, false, false, L"", L"", L""},
        {{L"-"}, L"-", false, false, false, -1, false, false, false, L"", L"", L""},
        {{L"/SILENTLY"}, L"/SILENTLY", false, false, false, -1, false, false, false, L"", L"", L""},
    };
    for (const Row& row : rows) {
        UnicodeString joined;
        for (const auto& a : row.args) joined += a + L" ";
        SCOPED_TRACE(std::string(joined.begin(), joined.end()));
        const CommandLine c = parseCommandLine(row.args);
        EXPECT_EQ(c.bad, row.bad);
        EXPECT_EQ(c.unattended, row.unattended);
        EXPECT_EQ(c.help, row.help);
        EXPECT_EQ(c.second, row.second);
        EXPECT_EQ(c.allUsers, row.allUsers);
        EXPECT_EQ(c.noDesktopIcon, row.noDesktop);
        EXPECT_EQ(c.noStartMenu, row.noStartMenu);
        EXPECT_EQ(c.launch, row.launch);
        EXPECT_EQ(c.dir, row.dir);
        EXPECT_EQ(c.hasDir, *row.dir != 0);
        EXPECT_EQ(c.cad, row.cad);
        EXPECT_EQ(c.logFile, row.log);
    }
}

// The copy's argument line parses back to the same switches, full paths in
// place of relative ones, and nothing a value holds can add an argument. The
// log file's identity is this process's own, never one that was given.
TEST(CopyParameters, EverySwitchReachesTheCopyAsOneArgument) {
    const CommandLine c = parseCommandLine(splitArguments(
        L"x.exe -s \"/DIR=C:\\CAD Tools\\\" /NOSTARTMENU /LOGID=00000001-0000000000000002 /cad=rel\\icad.exe /Launch"));
    EXPECT_TRUE(c.bad.empty());
    const UnicodeString params = copyParameters(c, L"C:\\temp dir\\arvexInst.log", L"1234ABCD-000000050000BEEF");
    const std::vector<UnicodeString> back = splitArguments(L"x.exe " + params);
    ASSERT_EQ(back.size(), 8u) << std::string(params.begin(), params.end());
    EXPECT_EQ(back[0], L"second");
    EXPECT_EQ(back[1], L"-s");
    EXPECT_EQ(back[2], L"/DIR=C:\\CAD Tools\\");
    EXPECT_EQ(back[3], L"/NOSTARTMENU");
    EXPECT_EQ(back[4].substr(0, 5), L"/cad=");
    EXPECT_EQ(back[4].substr(back[4].size() - 13), L"\\rel\\icad.exe");
    EXPECT_NE(back[4][6], L'e');  // "x:\..." : a full path
    EXPECT_EQ(back[5], L"/Launch");
    EXPECT_EQ(back[6], L"/LOG=C:\\temp dir\\arvexInst.log");
    EXPECT_EQ(back[7], L"/LOGID=1234ABCD-000000050000BEEF");
    const CommandLine copy = parseCommandLine(back);
    EXPECT_EQ(copy.logId, L"1234ABCD-000000050000BEEF");
    // Without a file of this process's own, none.
    EXPECT_EQ(copyParameters(c, L"C:\\a.log").find(L"LOGID"), UnicodeString::npos);
    EXPECT_TRUE(copy.second);
    EXPECT_TRUE(copy.unattended);
    EXPECT_TRUE(copy.noStartMenu);
    EXPECT_TRUE(copy.launch);
    EXPECT_TRUE(copy.bad.empty());
}

TEST(ExitCodes, EachEndOfTheRunHasItsCode) {
    EXPECT_EQ(exitCodeFor(InstallResult::installed), 0);
    EXPECT_EQ(exitCodeFor(InstallResult::installedWithErrors), 1);
    EXPECT_EQ(exitCodeFor(InstallResult::setupFileDamaged), 5);
    EXPECT_EQ(exitCodeFor(InstallResult::folderNotWritable), 6);
    EXPECT_EQ(exitCodeFor(InstallResult::rolledBack), 7);
}

}  // namespace
