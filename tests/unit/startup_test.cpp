// The start-up decision of both modes: probe, relaunch and privilege value,
// and the elevated copy's argument line.
#include <gtest/gtest.h>
#include <windows.h>

#include "app/commandLine.h"
#include "app/logFile.h"
#include "app/startup.h"
#include "app/unattended.h"
#include "lang/languageTables.h"
#include "system/elevation.h"
#include "playedSeam.h"
#include "testSupport.h"

namespace {

CommandLine commandOf(const std::wstring& line) {
    return parseCommandLine(splitArguments(L"arvexInst.exe " + line));
}

// The copy's argument line parses back to the same switches, full paths in
// place of relative ones, and nothing a value holds can add an argument. The
// log file's identity is this process's own, never one that was given.
TEST(Startup, EverySwitchReachesTheCopyAsOneArgument) {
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

Elevation limitedAdministrator() { return {true, true}; }
Elevation elevatedAdministrator() { return {true, false}; }
bool folderNeedsNoAdministrator(const CommandLine&) { return true; }
bool folderNeedsAdministrator(const CommandLine&) { return false; }

// Unattended /CURRENTUSER from a limited token stays in the first process
// when that token may make the installation folder: the elevated copy could
// run as another account, whose folders are not the user's. Every other
// start decides as before.
TEST(Startup, CurrentUserFromALimitedTokenStaysWhereItsFolderNeedsNoAdministrator) {
    const struct {
        const wchar_t* switches;
        Elevation (*probe)();
        bool (*mayInstall)(const CommandLine&);
        bool relaunch, here;
        int privileges;
    } rows[] = {
        {L"/S /CURRENTUSER", limitedAdministrator, folderNeedsNoAdministrator, false, true, 0},
        {L"/S /CURRENTUSER", limitedAdministrator, folderNeedsAdministrator, true, false, 0},
        {L"/S", limitedAdministrator, folderNeedsNoAdministrator, true, false, 0},
        {L"/S /ALLUSERS", limitedAdministrator, folderNeedsNoAdministrator, true, false, 0},
        {L"/CURRENTUSER", limitedAdministrator, folderNeedsNoAdministrator, true, false, 0},
        {L"/S /CURRENTUSER", elevatedAdministrator, folderNeedsNoAdministrator, false, false, 1},
        {L"second /S /CURRENTUSER", limitedAdministrator, folderNeedsNoAdministrator, false, false, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(narrow(row.switches));
        ElevationOnce elevation(row.probe);
        const StartDecision d = decideStart(commandOf(row.switches), 550, elevation, row.mayInstall);
        EXPECT_TRUE(d.relaunchBranch);
        EXPECT_EQ(d.relaunch, row.relaunch);
        EXPECT_EQ(d.currentUserHere, row.here);
        EXPECT_EQ(d.privileges, row.privileges);
    }
}

// The wizard's copy is started with runElevated's default words, the last
// of which this is, and the switches behind it; the unattended copy with
// "second" and the switches: one line for both modes.
TEST(Startup, BothModesHandTheCopyTheSameSwitches) {
    const struct {
        const wchar_t* switches;
        const wchar_t* logPath;
        const wchar_t* identity;
        const wchar_t* expected;
    } rows[] = {
        {L"", L"", L"", L"environ"},
        {L"/LOG=C:\\a.log", L"C:\\a.log", L"1-2", L"environ /LOG=C:\\a.log /LOGID=1-2"},
        {L"/S", L"C:\\a.log", L"1-2", L"second /S /LOG=C:\\a.log /LOGID=1-2"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(narrow(copyParameters(commandOf(row.switches), row.logPath, row.identity)), narrow(row.expected))
            << narrow(row.switches);
}

// A limited administrator's token, as the probe sees it through its seam,
// that counts how often the probe opens it; the user declines the elevation
// prompt, so that an unattended run installs nothing.
struct Probed {
    int opened = 0;
    int isUserAnAdmin = 0;
};
Probed probed;

BOOL WINAPI countedOpenProcessToken(HANDLE, DWORD, PHANDLE token) {
    ++probed.opened;
    *token = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    return *token != nullptr;
}
BOOL WINAPI limitedTokenType(HANDLE, TOKEN_INFORMATION_CLASS infoClass, LPVOID info, DWORD size, PDWORD returned) {
    if (infoClass != TokenElevationType || size < sizeof(TOKEN_ELEVATION_TYPE)) return FALSE;
    *static_cast<TOKEN_ELEVATION_TYPE*>(info) = TokenElevationTypeLimited;
    *returned = sizeof(TOKEN_ELEVATION_TYPE);
    return TRUE;
}
BOOL WINAPI linkedTokenIsAdmin(HANDLE, PSID, PBOOL isMember) {
    *isMember = TRUE;
    return TRUE;
}
// Not what a limited token answers: it shows which of the two answers counts.
BOOL WINAPI countedIsUserAnAdmin() {
    ++probed.isUserAnAdmin;
    return TRUE;
}
BOOL WINAPI declinedPrompt(SHELLEXECUTEINFOW*) {
    SetLastError(ERROR_CANCELLED);
    return FALSE;
}

struct LimitedToken {
    LimitedToken() {
        probed = Probed{};
        elevationApi.openProcessToken = countedOpenProcessToken;
        elevationApi.getTokenInformation = limitedTokenType;
        elevationApi.checkTokenMembership = linkedTokenIsAdmin;
        elevationApi.isUserAnAdmin = countedIsUserAnAdmin;
        elevationApi.shellExecuteEx = declinedPrompt;
    }
    PlayedSeam<ElevationApi> seam_{elevationApi};
};

// An unattended run asks the probe once: the default log's path asks it
// first, and the log's rights and the start decision take its answer; with
// /LOG nothing asks before the start decision, and the log's rights are the
// platform's answer without the probe.
TEST(Startup, AnUnattendedRunAsksTheProbeOnce) {
    fillStringResFor(0x0409);
    const std::wstring root = freshTempDir(L"startup-probe");
    const std::wstring logPath = root + L"run.log";
    const struct {
        std::wstring switches;
        int openedForTheLog, isUserAnAdmin;
        bool judged;
    } rows[] = {
        {L"/S", 1, 0, false},
        {L"/S \"/LOG=" + logPath + L"\"", 0, 1, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(narrow(row.switches));
        LimitedToken token;
        const CommandLine command = commandOf(row.switches);
        ElevationOnce elevation;
        const UnicodeString path = logFilePathFor(command, elevation);
        EXPECT_FALSE(path.empty());
        EXPECT_EQ(logRightsJudged(path, elevation), row.judged);
        EXPECT_EQ(probed.opened, row.openedForTheLog);
        EXPECT_EQ(probed.isUserAnAdmin, row.isUserAnAdmin);

        DeleteFileW(logPath.c_str());
        TLogFile log;
        ASSERT_TRUE(log.start(logPath, false));
        EXPECT_EQ(runUnattended(command, log, elevation), 1223);
        EXPECT_EQ(probed.opened, 1);
    }
    removeTree(root);
}

}  // namespace
