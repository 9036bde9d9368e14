// What the elevated copy of an unattended run is handed, and what becomes of
// /ALLUSERS when the run cannot get administrator rights. Wine maps no
// network drives and its token is always an elevated administrator's: the
// drives, the token and the shell are played through their seams.
#include <gtest/gtest.h>
#include <windows.h>

#include <cwctype>
#include <map>
#include <string>
#include <vector>

#include "app/commandLine.h"
#include "app/unattended.h"
#include "lang/languageTables.h"
#include "system/Runelevated.h"
#include "system/networkPath.h"
#include "testSupport.h"
#include "vcl/System.hpp"

namespace {

// Drive M: is mapped to \\files\cad; N: too, but its provider answers only
// the connection question; L: is local.
struct Drives {
    std::vector<std::wstring> asked;  // the questions put to the network functions
};
Drives drives;

UINT WINAPI playedDriveType(LPCWSTR root) {
    const wchar_t letter = static_cast<wchar_t>(towupper(root[0]));
    return letter == L'M' || letter == L'N' ? DRIVE_REMOTE : DRIVE_FIXED;
}

DWORD playedUniversalName(const UnicodeString& path, UnicodeString& universal) {
    drives.asked.push_back(L"universal " + std::wstring(path));
    if (towupper(path[0]) != L'M') return ERROR_NOT_SUPPORTED;
    universal = L"\\\\files\\cad" + path.substr(2);
    return NO_ERROR;
}

DWORD playedConnection(const UnicodeString& drive, UnicodeString& remote) {
    drives.asked.push_back(L"connection " + std::wstring(drive));
    if (towupper(drive[0]) != L'N') return ERROR_NOT_CONNECTED;
    remote = L"\\\\nas\\share";
    return NO_ERROR;
}

// The token of a limited administrator (user account control's split
// token) or of a user who is none; and the shell's answer to "runas".
struct Token {
    bool administrator = true;
    BOOL shellSucceeds = FALSE;
    DWORD shellError = ERROR_FILE_NOT_FOUND;
    std::wstring file, params, folder;
};
Token token;

BOOL WINAPI playedTokenInformation(HANDLE, TOKEN_INFORMATION_CLASS infoClass, LPVOID info, DWORD, PDWORD returned) {
    if (infoClass == TokenElevationType) {
        *static_cast<TOKEN_ELEVATION_TYPE*>(info) = token.administrator ? TokenElevationTypeLimited
                                                                        : TokenElevationTypeDefault;
        *returned = sizeof(TOKEN_ELEVATION_TYPE);
        return TRUE;
    }
    return FALSE;  // no linked token: the membership test below answers
}
BOOL WINAPI playedMembership(HANDLE, PSID, PBOOL isMember) {
    *isMember = token.administrator;
    return TRUE;
}
BOOL WINAPI playedIsUserAnAdmin() { return token.administrator; }
BOOL WINAPI playedShellExecuteEx(SHELLEXECUTEINFOW* info) {
    token.file = info->lpFile;
    token.params = info->lpParameters;
    token.folder = info->lpDirectory;
    if (token.shellSucceeds) return TRUE;  // no process handle: a failed start to the waiter
    SetLastError(token.shellError);
    return FALSE;
}

// The drive that the test program lies on, played as mapped.
UINT WINAPI ownDriveIsMapped(LPCWSTR root) {
    return towupper(root[0]) == towupper(ParamStr(0)[0]) ? DRIVE_REMOTE : DRIVE_FIXED;
}
DWORD ownDriveName(const UnicodeString& path, UnicodeString& universal) {
    universal = L"\\\\builder\\tree" + path.substr(2);
    return NO_ERROR;
}

std::string utf8(const std::wstring& text) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                      nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &out[0], n, nullptr, nullptr);
    return out;
}

CommandLine commandOf(const std::wstring& line) {
    return parseCommandLine(splitArguments(L"arvexInst.exe " + line));
}

class ElevatedCopy : public ::testing::Test {
protected:
    void SetUp() override {
        fillStringResFor(0x0409);
        drives = Drives{};
        token = Token{};
        networkPathApi.getDriveType = playedDriveType;
        networkPathApi.getUniversalName = playedUniversalName;
        networkPathApi.getConnection = playedConnection;
        elevationApi.getTokenInformation = playedTokenInformation;
        elevationApi.checkTokenMembership = playedMembership;
        elevationApi.isUserAnAdmin = playedIsUserAnAdmin;
        elevationApi.shellExecuteEx = playedShellExecuteEx;
        root = freshTempDir(L"elevated-copy");
    }
    void TearDown() override {
        networkPathApi = realNetworkPathApi;
        elevationApi = realElevationApi;
        removeTree(root);
    }
    std::wstring root;
};

TEST_F(ElevatedCopy, MappedDrivesBecomeTheirNetworkNames) {
    const struct {
        const wchar_t* path;
        const wchar_t* expected;
    } rows[] = {
        {L"M:\\Tools\\CAD", L"\\\\files\\cad\\Tools\\CAD"},
        {L"m:\\icad.exe", L"\\\\files\\cad\\icad.exe"},
        {L"N:\\logs\\setup.log", L"\\\\nas\\share\\logs\\setup.log"},
        {L"N:\\", L"\\\\nas\\share\\"},
        {L"L:\\local\\folder", L"L:\\local\\folder"},
        {L"\\\\server\\share\\x", L"\\\\server\\share\\x"},
        {L"relative\\x", L"relative\\x"},
    };
    for (const auto& row : rows) EXPECT_EQ(std::wstring(universalPath(row.path)), row.expected) << narrow(row.path);
    // A local drive never gets as far as the network functions (nor mpr.dll).
    drives.asked.clear();
    universalPath(L"L:\\local");
    EXPECT_TRUE(drives.asked.empty());
}

// The copy's argument line carries /DIR, /CAD and /LOG by their network
// names, and the copy is started by the program's network name, in its
// network folder; local paths are handed on as they always were.
TEST_F(ElevatedCopy, TheCopyGetsNetworkNamesForMappedPaths) {
    const CommandLine mapped = commandOf(L"/S /DIR=M:\\Tools /CAD=N:\\progeCAD\\icad.exe /LOG=M:\\setup.log");
    EXPECT_EQ(std::wstring(copyParameters(mapped, L"M:\\setup.log")),
              L"second /S /DIR=\\\\files\\cad\\Tools /CAD=\\\\nas\\share\\progeCAD\\icad.exe "
              L"/LOG=\\\\files\\cad\\setup.log");
    const CommandLine noLog = commandOf(L"/S");
    EXPECT_EQ(std::wstring(copyParameters(noLog, L"N:\\temp\\arvexInst.log")),
              L"second /S /LOG=\\\\nas\\share\\temp\\arvexInst.log");
    const CommandLine local = commandOf(L"/S /DIR=L:\\Tools /CAD=L:\\icad.exe");
    EXPECT_EQ(std::wstring(copyParameters(local, L"L:\\a.log")),
              L"second /S /DIR=L:\\Tools /CAD=L:\\icad.exe /LOG=L:\\a.log");

    // The program itself: its own path is not on a mapped drive under the
    // test, so the start is played through the drive seam for its letter.
    const std::wstring own = ParamStr(0);
    networkPathApi.getDriveType = ownDriveIsMapped;
    networkPathApi.getUniversalName = ownDriveName;
    // Declined, so that nothing is installed here.
    token.shellError = ERROR_CANCELLED;
    TLogFile log;
    ASSERT_TRUE(log.start(root + L"copy.log", false));
    EXPECT_EQ(runUnattended(commandOf(L"/S /CURRENTUSER"), log), 1223);
    const std::wstring universalOwn = L"\\\\builder\\tree" + own.substr(2);
    EXPECT_EQ(token.file, universalOwn);
    EXPECT_EQ(token.folder, universalOwn.substr(0, universalOwn.find_last_of(L'\\') + 1));
}

// /ALLUSERS that the run cannot honour ends with 9 and installs nothing,
// the log saying why; without it the run goes on as it always did.
TEST_F(ElevatedCopy, AllUsersWithoutAdministratorRightsEndsWithNine) {
    const struct {
        const char* what;
        bool administrator;
        DWORD shellError;
        const wchar_t* switches;
        int code;
        const wchar_t* line;  // the log's reason
    } rows[] = {
        {"not an administrator", false, 0, L"/ALLUSERS", 9,
         L"elevation: not an administrator; /ALLUSERS needs administrator rights: nothing is installed"},
        {"the elevation refused", true, ERROR_CANCELLED, L"/ALLUSERS", 9,
         L"elevation: the user refused the elevation; /ALLUSERS needs administrator rights: nothing is installed"},
        {"the elevation failed", true, ERROR_FILE_NOT_FOUND, L"/ALLUSERS", 9,
         L"elevation: the elevated copy could not be started; /ALLUSERS needs administrator rights: nothing is "
         L"installed"},
        {"refused without /ALLUSERS", true, ERROR_CANCELLED, L"", 1223, L"elevation: the user refused the elevation"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        token = Token{};
        token.administrator = row.administrator;
        token.shellError = row.shellError;
        const std::wstring field = root + L"target", logPath = root + L"run.log";
        DeleteFileW(logPath.c_str());
        TLogFile log;
        ASSERT_TRUE(log.start(logPath, false));
        const int code = runUnattended(commandOf(L"/S " + std::wstring(row.switches) + L" \"/DIR=" + field + L"\""), log);
        EXPECT_EQ(code, row.code);
        EXPECT_EQ(GetFileAttributesW(field.c_str()), INVALID_FILE_ATTRIBUTES) << "nothing installed";
        const std::string logged = readFileBytes(logPath);
        EXPECT_NE(logged.find(utf8(row.line)), std::string::npos) << logged;
        EXPECT_EQ(logged.find("privilege value"), std::string::npos) << logged;
    }
}

}  // namespace
