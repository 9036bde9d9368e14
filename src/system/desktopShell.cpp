#include "system/desktopShell.h"

#include <exdisp.h>
#include <oleauto.h>
#include <servprov.h>
#include <shldisp.h>
#include <shlguid.h>
#include <shlobj.h>

#include "system/ComHolders.h"
#include "system/elevation.h"
#include "system/accessRights.h"
#include "system/Handles.h"
#include "system/trace.h"
#include "system/startProgram.h"

// The interfaces' identifiers come with their declarations (__uuidof); these
// two have none there, and the platform's library that defines them holds
// all of its identifiers in one piece (1.6 KB of the exe for two).
const GUID kShellWindowsClass = {0x9ba05972, 0xf6a8, 0x11cf, {0xa4, 0x42, 0x00, 0xa0, 0xc9, 0x0a, 0x8f, 0x39}};
const GUID kTopLevelBrowserService = {0x4c96be40, 0x915c, 0x11cf, {0x99, 0xd3, 0x00, 0xaa, 0x00, 0x4a, 0xe8, 0x37}};

namespace {

bool tokenIsLocalSystem() {
    HANDLE opened = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &opened)) return false;
    UniqueHandle token(opened);
    BYTE buffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE] = {};
    DWORD size = 0;
    if (!GetTokenInformation(token.get(), TokenUser, buffer, sizeof buffer, &size)) return false;
    return IsWellKnownSid(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, WinLocalSystemSid) != FALSE;
}

// A process opened for querying its token.
UniqueHandle openProcessForQuery(DWORD pid) {
    // PROCESS_QUERY_LIMITED_INFORMATION (Vista on) is what an elevated
    // process may always have of the user's Explorer; XP knows only the
    // other one.
    UniqueHandle process(OpenProcess(0x1000, FALSE, pid));
    if (!process) process.reset(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, pid));
    return process;
}

// The desktop's entry in the running shell's window list: its window and
// its dispatch object. False without one. The caller holds the apartment.
bool findShellDesktop(long& hwnd, ComRef<IDispatch>& desktop) {
    ComRef<IShellWindows> windows;
    if (FAILED(CoCreateInstance(kShellWindowsClass, nullptr, CLSCTX_LOCAL_SERVER, __uuidof(IShellWindows), windows.out())))
        return false;
    // Zeroed: an empty variant (VT_EMPTY), as VariantInit makes it, without
    // importing it.
    VARIANT location{};
    location.vt = VT_I4;
    location.lVal = CSIDL_DESKTOP;
    VARIANT empty{};
    return windows->FindWindowSW(&location, &empty, SWC_DESKTOP, &hwnd, SWFO_NEEDDISPATCH,
                                 reinterpret_cast<IDispatch**>(desktop.out())) == S_OK;
}

// The desktop's window of the running shell, as the shell's window list
// knows it; null without one.
HWND desktopShellWindow() {
    if (HWND shell = GetShellWindow()) return shell;
    ComApartment com;
    long hwnd = 0;
    ComRef<IDispatch> desktop;
    if (!findShellDesktop(hwnd, desktop)) return nullptr;
    return reinterpret_cast<HWND>(static_cast<LONG_PTR>(hwnd));
}

// The desktop shell's process id; 0 without a desktop shell.
DWORD desktopShellPid() {
    HWND shell = desktopShellWindow();
    DWORD pid = 0;
    return shell && GetWindowThreadProcessId(shell, &pid) ? pid : 0;
}

DesktopAccount realShellAccount() {
    const DWORD pid = desktopShellPid();
    if (pid == 0) return DesktopAccount::none;
    const UniqueHandle process = openProcessForQuery(pid);
    HANDLE opened = nullptr;
    if (!process || !OpenProcessToken(process.get(), TOKEN_QUERY, &opened)) return DesktopAccount::unreadable;
    UniqueHandle token(opened);
    const std::wstring shellUser = tokenUserSid(token.get()), ownUser = processUserSid();
    if (shellUser.empty() || ownUser.empty()) return DesktopAccount::unreadable;
    return shellUser == ownUser ? DesktopAccount::same : DesktopAccount::other;
}

DesktopShellRights realShellRights() {
    const DWORD pid = desktopShellPid();
    if (pid == 0) return DesktopShellRights::none;
    const UniqueHandle process = openProcessForQuery(pid);
    return process && processTokenIsElevated(process.get()) ? DesktopShellRights::elevated
                                                            : DesktopShellRights::limited;
}

// A VARIANT holding a text, cleared when it goes.
class TextVariant {
public:
    explicit TextVariant(const UnicodeString& text) {
        v_.vt = VT_BSTR;
        v_.bstrVal = SysAllocString(text.c_str());
    }
    ~TextVariant() { VariantClear(&v_); }
    TextVariant(const TextVariant&) = delete;
    TextVariant& operator=(const TextVariant&) = delete;
    const VARIANT& get() const { return v_; }

private:
    VARIANT v_{};
};

// The shell's documented way for an elevated program to start an
// unelevated one: find the desktop's folder view in the running Explorer
// and have its Application object (IShellDispatch2) start the program, in
// Explorer's process and with its token.
bool shellExecuteInExplorer(const UnicodeString& file, const UnicodeString& parameters, const UnicodeString& folder,
                            int show) {
    ComApartment com;
    long hwnd = 0;
    ComRef<IDispatch> desktop;
    if (!findShellDesktop(hwnd, desktop) || !desktop.get()) return false;
    ComRef<IServiceProvider> services;
    if (FAILED(desktop->QueryInterface(__uuidof(IServiceProvider), services.out()))) return false;
    ComRef<IShellBrowser> browser;
    if (FAILED(services->QueryService(kTopLevelBrowserService, __uuidof(IShellBrowser), browser.out()))) return false;
    ComRef<IShellView> view;
    if (FAILED(browser->QueryActiveShellView(reinterpret_cast<IShellView**>(view.out())))) return false;
    ComRef<IDispatch> background;
    if (FAILED(view->GetItemObject(SVGIO_BACKGROUND, __uuidof(IDispatch), background.out()))) return false;
    ComRef<IShellFolderViewDual> folderView;
    if (FAILED(background->QueryInterface(__uuidof(IShellFolderViewDual), folderView.out()))) return false;
    ComRef<IDispatch> application;
    if (FAILED(folderView->get_Application(reinterpret_cast<IDispatch**>(application.out())))) return false;
    ComRef<IShellDispatch2> shell;
    if (FAILED(application->QueryInterface(__uuidof(IShellDispatch2), shell.out()))) return false;

    BSTR fileText = SysAllocString(file.c_str());
    TextVariant args(parameters), dir(folder), operation(L"open");
    VARIANT showValue{};
    showValue.vt = VT_I4;
    showValue.lVal = show;
    const HRESULT result = shell->ShellExecute(fileText, args.get(), dir.get(), operation.get(), showValue);
    SysFreeString(fileText);
    return SUCCEEDED(result);
}

}  // namespace

const DesktopShellApi realDesktopShellApi = {tokenIsLocalSystem, realShellRights, shellExecuteInExplorer,
                                             createProcess, realShellAccount};
DesktopShellApi desktopShellApi = realDesktopShellApi;

bool processIsLocalSystem() { return desktopShellApi.localSystem(); }

bool desktopUserIsAnotherAccount() {
    // No trace line: the start-up's trace is compared line by line.
    const DesktopAccount account = desktopShellApi.shellAccount();
    return account == DesktopAccount::other || account == DesktopAccount::unreadable;
}

UserStart userStartRoute() {
    if (!processIsElevated()) return UserStart::direct;
    // SYSTEM's session has no user to start it for; a session whose shell
    // is not running (a deployment tool's, a replaced shell) has no one to
    // ask.
    if (desktopShellApi.localSystem()) return UserStart::none;
    switch (desktopShellApi.shellRights()) {
    case DesktopShellRights::none: return UserStart::none;
    case DesktopShellRights::elevated: return UserStart::direct;
    case DesktopShellRights::limited: break;
    }
    return UserStart::desktopShell;
}

bool startThroughDesktopShell(const UnicodeString& file, const UnicodeString& parameters,
                              const UnicodeString& folder, int show) {
    const bool taken = desktopShellApi.shellStart(file, parameters, folder, show);
    traceLog(UnicodeString(L"startThroughDesktopShell():") + (taken ? L"taken: " : L"refused: ") + file, 0);
    return taken;
}

UserStartResult startUserProgram(const UnicodeString& exe) {
    switch (userStartRoute()) {
    case UserStart::direct:
        return desktopShellApi.directStart(exe, L"", L"", 1, false) != -1 ? UserStartResult::started
                                                                          : UserStartResult::failed;
    case UserStart::desktopShell:
        return startThroughDesktopShell(exe, L"", defaultWorkingFolder(exe), SW_SHOWNORMAL)
                   ? UserStartResult::started
                   : UserStartResult::failed;
    case UserStart::none:
        break;
    }
    traceLog(L"startUserProgram():no desktop shell to start it as the user: " + exe, 0);
    return UserStartResult::skipped;
}
