// The command line of the setup program: splitting, switches, the word
// "second".
#include <gtest/gtest.h>

#include "app/commandLine.h"
#include "testSupport.h"

namespace {

// The program's name is dropped from the result, so a line holding nothing else gives an empty
// list. Quotes only group: a"b c"d becomes ab cd, and a bare pair gives an empty argument. A
// backslash before a closing quote stays an ordinary character, so "/DIR=C:\CAD Tools\" keeps its
// last backslash and the next switch stays a word of its own. A quote left open runs to the end of
// the line.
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
    // The length of the line tells the failing row in the message, 13 for the first.
    for (const Row& row : rows) EXPECT_EQ(splitArguments(row.line), row.args) << std::wstring(row.line).size();
}

TEST(ParseCommandLine, SwitchesInAnyCaseWithSlashOrDashAnywhere) {
    struct Row {
        std::vector<UnicodeString> args;
        // The first word that was not accepted, exactly as typed; /S /FOO /BAR reports /FOO and
        // still counts the /S before it.
        const wchar_t* bad;
        // The word "second" counts in any case but only in first place: /S second leaves the flag
        // false. Other words without a slash or dash are passed over and are not bad.
        bool unattended, help, second;
        // -1 stands for no choice, 0 for the current user, 1 for all users. The later switch wins,
        // so /allusers -CurrentUser gives 0.
        int allUsers;
        bool noDesktop, noStartMenu, launch;
        // The value starts after the first equals sign, so /DIR=a=b gives a=b. A missing or empty
        // value makes the switch bad.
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
        // Each wide character is cut to a char here, which keeps the text readable as long as the
        // rows hold plain ASCII.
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
        // The expected flag is derived from the row's folder: hasDir may be true only with a
        // folder that is not empty.
        EXPECT_EQ(c.hasDir, *row.dir != 0);
        EXPECT_EQ(c.cad, row.cad);
        EXPECT_EQ(c.logFile, row.log);
    }
}

}  // namespace
