/*
 * Starts a program, or attaches to one already running, and works its windows from outside by
 * messages and polling. App::launch builds the command line, sets the environment and keeps the
 * process handle; waitForWizard then stores the main window, under which control() looks up named
 * controls. Text is sent with a time-out, but clicks are posted, so the caller waits for their
 * effect with settle(), waitForMessageBox() or waitForExit(). A wait that runs out adds a
 * non-fatal gtest failure and returns null, false or empty, so a test goes on unless it checks the
 * result.
 */
#include "Driver.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "testSupport.h"

namespace e2e {
namespace {

constexpr DWORD kPollMs = 10;
constexpr UINT kSendTimeoutMs = 5000;

// The condition is tested before the clock, so it runs at least once even with a time-out of 0.
// The unsigned subtraction stays right when GetTickCount wraps: from 0xFFFFFFF0 to 0x10 is 0x20,
// or 32 ms.
bool pollUntil(DWORD timeoutMs, const std::function<bool()>& done) {
    DWORD start = GetTickCount();
    for (;;) {
        if (done()) return true;
        if (GetTickCount() - start >= timeoutMs) return false;
        Sleep(kPollMs);
    }
}

// Quotes one argument so that the usual Windows argument parsing gives it back unchanged. An empty
// argument has to become "" or it would vanish from the command line.
std::wstring quoteArg(const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') { ++backslashes; continue; }
        // Backslashes are special only ahead of a quote, where each is doubled and one more
        // escapes the quote itself: one backslash and a quote become three backslashes and a
        // quote. Ahead of other characters they are copied as they are.
        if (c == L'"') out.append(backslashes * 2 + 1, L'\\');
        else out.append(backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    // The closing quote follows here, so trailing backslashes are doubled too; otherwise "C:\my
    // dir\" would escape its own closing quote and swallow the next argument.
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

// Sets variables for the lifetime of the object and restores them after.
class ScopedEnvironment {
public:
    explicit ScopedEnvironment(const std::vector<std::pair<std::wstring, std::wstring>>& vars) {
        for (const auto& [name, value] : vars) {
            wchar_t buf[32768];
            DWORD n = GetEnvironmentVariableW(name.c_str(), buf, 32768);
            // A length of 0 is kept as nullopt, which makes the destructor remove the variable.
            saved_.push_back({name, n ? std::optional<std::wstring>(std::wstring(buf, n)) : std::nullopt});
            SetEnvironmentVariableW(name.c_str(), value.c_str());
        }
    }
    ~ScopedEnvironment() {
        // Restored in reverse, because a name listed twice has its first override saved as the
        // second "old" value; the original must be written back last.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
            SetEnvironmentVariableW(it->first.c_str(), it->second ? it->second->c_str() : nullptr);
    }

private:
    std::vector<std::pair<std::wstring, std::optional<std::wstring>>> saved_;
};

// The time-outs keep a hung program from blocking the test: each of the two messages waits at most
// kSendTimeoutMs. A failed length query gives an empty string.
std::wstring sendGetText(HWND hwnd) {
    DWORD_PTR len = 0;
    if (!SendMessageTimeoutW(hwnd, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, kSendTimeoutMs, &len)) return L"";
    std::wstring text(len + 1, L'\0');
    DWORD_PTR got = 0;
    SendMessageTimeoutW(hwnd, WM_GETTEXT, len + 1, reinterpret_cast<LPARAM>(&text[0]), SMTO_NORMAL,
                        kSendTimeoutMs, &got);
    // WM_GETTEXT returns the length without the terminator, so this drops the extra character, and
    // any surplus if the text became shorter between the two messages.
    text.resize(got);
    return text;
}

// Passed through the LPARAM of EnumWindows: the process to look for and the windows found so far.
struct EnumState {
    DWORD pid;
    std::vector<HWND> found;
};

BOOL CALLBACK collectTopLevel(HWND hwnd, LPARAM lp) {
    auto* state = reinterpret_cast<EnumState*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid == state->pid) state->found.push_back(hwnd);
    return TRUE;
}

BOOL CALLBACK collectChildren(HWND hwnd, LPARAM lp) {
    reinterpret_cast<std::vector<HWND>*>(lp)->push_back(hwnd);
    return TRUE;
}

// EnumChildWindows also visits children of children, so findControl reaches controls nested inside
// panels.
std::vector<HWND> children(HWND root) {
    std::vector<HWND> out;
    EnumChildWindows(root, collectChildren, reinterpret_cast<LPARAM>(&out));
    return out;
}

}  // namespace

LCID systemLocale() { return GetSystemDefaultLCID(); }
// An exact comparison of the whole LCID, not of the language part: Swiss German, 0x0807, gives
// false.
bool germanCatalogue() { return systemLocale() == 0x0407; }

std::wstring windowText(HWND hwnd) { return sendGetText(hwnd); }

std::wstring windowClass(HWND hwnd) {
    wchar_t name[256] = {};
    GetClassNameW(hwnd, name, 256);
    return name;
}

std::wstring controlName(HWND hwnd) {
    // The property value is a global atom, not a pointer, so the name behind it can be read from
    // this process. A window without the property gives 0 and thus an empty name.
    auto atom = static_cast<ATOM>(reinterpret_cast<UINT_PTR>(GetPropW(hwnd, L"VclName")));
    if (!atom) return L"";
    wchar_t name[256] = {};
    UINT n = GlobalGetAtomNameW(atom, name, 256);
    return std::wstring(name, n);
}

// Returns the first match in enumeration order. The name must not be empty, since every control
// without a name would match it.
HWND findControl(HWND root, const std::wstring& name) {
    for (HWND h : children(root))
        if (controlName(h) == name) return h;
    return nullptr;
}

std::wstring programTree() {
    // Worked out once per process; later changes to the variable have no effect. An unset or empty
    // variable selects this test's own build tree.
    static const std::wstring tree = [] {
        const char* host = getenv("ARVEX_PROGRAM_TREE");
        return host && *host ? hostPathToWindows(host) : buildDir();
    }();
    return tree;
}

std::wstring programPath(bool traceBuild) {
    return programTree() + (traceBuild ? L"\\arvexInst-trace.exe" : L"\\arvexInst.exe");
}

std::wstring testProgramPath(const std::wstring& name) { return programTree() + L"\\" + name + L".exe"; }

// Offset 0x3C of the file holds the position of the PE signature, and the two machine bytes follow
// its four bytes. With a position of 0x80 they are read from 0x84, so the file needs at least 0x86
// bytes. Shorter files give IMAGE_FILE_MACHINE_UNKNOWN.
WORD imageMachine(const std::wstring& exe) {
    std::string image = readFileBytes(exe);
    if (image.size() < 0x40) return IMAGE_FILE_MACHINE_UNKNOWN;
    uint32_t pe = 0;
    memcpy(&pe, image.data() + 0x3C, sizeof pe);
    uint16_t machine = IMAGE_FILE_MACHINE_UNKNOWN;
    // The sum is made in 64 bits, so a huge position in a damaged file cannot wrap round and pass
    // the check.
    if (image.size() >= pe + 6ull) memcpy(&machine, image.data() + pe + 4, sizeof machine);
    return machine;
}

bool programRunsUnderWow64() {
    static const bool wow64 = [] {
        const WORD machine = imageMachine(programPath());
        BOOL thisUnderWow64 = FALSE;
        IsWow64Process(GetCurrentProcess(), &thisUnderWow64);
        // A 64-bit test process can only run on 64-bit Windows; a 32-bit one has to ask whether it
        // runs under WOW64 itself.
        const bool windows64 = sizeof(void*) == 8 || thisUnderWow64;
        return machine == IMAGE_FILE_MACHINE_I386 && windows64;
    }();
    return wow64;
}

int programFolderId(int csidl) {
    if (!programRunsUnderWow64()) return csidl;
    // The flag bits are split off for the comparison and put back in the result, so
    // CSIDL_PROGRAM_FILES with CSIDL_FLAG_CREATE (0x8026) becomes 0x802A.
    switch (csidl & ~CSIDL_FLAG_MASK) {
        case CSIDL_PROGRAM_FILES: return CSIDL_PROGRAM_FILESX86 | (csidl & CSIDL_FLAG_MASK);
        case CSIDL_PROGRAM_FILES_COMMON: return CSIDL_PROGRAM_FILES_COMMONX86 | (csidl & CSIDL_FLAG_MASK);
        case CSIDL_SYSTEM: return CSIDL_SYSTEMX86 | (csidl & CSIDL_FLAG_MASK);
        default: return csidl;
    }
}

std::wstring fixturePath(const std::wstring& name) { return buildDir() + L"\\fixtures\\" + name + L".exe"; }

std::unique_ptr<App> App::launch(const LaunchOptions& o) {
    std::unique_ptr<App> app(new App());
    std::wstring exe = o.exe.empty() ? programPath(!o.traceFile.empty()) : o.exe;
    if (!o.windowsVersion.empty()) {
        size_t slash = exe.find_last_of(L"\\/");
        // The key goes by bare file name, so it applies to every process of that name while it
        // exists. It is stored in the App before the value is written, so the destructor removes
        // it even when the start fails further down.
        app->versionKey_ = L"Software\\Wine\\AppDefaults\\" + exe.substr(slash == std::wstring::npos ? 0 : slash + 1);
        regSetString(HKEY_CURRENT_USER, app->versionKey_, L"Version", o.windowsVersion);
    }
    std::vector<std::pair<std::wstring, std::wstring>> env = o.env;
    if (!o.locale.empty()) {
        ADD_FAILURE() << "LaunchOptions.locale is not supported; use a *_lang_e2e test (see Driver.h)";
        return nullptr;
    }
    // Added last, so it wins over an entry of the same name in o.env.
    if (!o.traceFile.empty()) env.emplace_back(L"ARVEX_TRACE_FILE", o.traceFile);
    // The overrides go into this process's environment around the start, and
    // the child inherits it: with an explicit environment block, Wine derives
    // the child's locale differently (a Swiss German parent gave a 0x0407 child).
    ScopedEnvironment scoped(env);

    std::wstring cmd = quoteArg(exe);
    if (o.rawArgs) cmd += L" " + *o.rawArgs;
    else
        for (const auto& a : o.args) cmd += L" " + quoteArg(a);
    std::vector<wchar_t> cmdBuf(cmd.begin(), cmd.end());
    cmdBuf.push_back(L'\0');

    PROCESS_INFORMATION pi{};
    // An empty workDir is passed as null, which leaves the child in this process's current folder.
    if (!startProcess(exe, cmdBuf.data(), CREATE_UNICODE_ENVIRONMENT, o.workDir.empty() ? nullptr : o.workDir.c_str(),
                      pi)) {
        ADD_FAILURE() << "cannot start " << std::string(exe.begin(), exe.end()) << ": error " << GetLastError();
        return nullptr;
    }
    CloseHandle(pi.hThread);
    app->process_ = pi.hProcess;
    app->pid_ = pi.dwProcessId;
    return app;
}

App::~App() {
    if (process_) {
        if (running()) {
            TerminateProcess(process_, 99);
            // TerminateProcess returns before the process is gone. Waiting here means the files it
            // held open are normally released before the test deletes its folders.
            WaitForSingleObject(process_, 10000);
        }
        CloseHandle(process_);
    }
    if (!versionKey_.empty()) regDeleteTree(HKEY_CURRENT_USER, versionKey_);
}

// A process handle is signalled once the process ends, so a zero wait that times out means it
// still runs. Without a handle the answer is false.
bool App::running() const { return process_ && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT; }

std::vector<HWND> App::windows() const {
    EnumState state{pid_, {}};
    EnumWindows(collectTopLevel, reinterpret_cast<LPARAM>(&state));
    return state.found;
}

std::unique_ptr<App> App::waitForOtherWizard(DWORD excludePid, DWORD timeoutMs) {
    DWORD found = 0;
    bool ok = pollUntil(timeoutMs, [&] {
        HWND h = nullptr;
        // Each call goes on after the previous window, so a wizard that belongs to excludePid, or
        // is still hidden, does not hide a later one.
        while ((h = FindWindowExW(nullptr, h, L"TmainDlg", nullptr)) != nullptr) {
            DWORD pid = 0;
            GetWindowThreadProcessId(h, &pid);
            if (pid != excludePid && IsWindowVisible(h)) {
                found = pid;
                return true;
            }
        }
        return false;
    });
    if (!ok) {
        ADD_FAILURE() << "no other wizard appeared within " << timeoutMs << " ms";
        return nullptr;
    }
    std::unique_ptr<App> app(new App());
    app->pid_ = found;
    // The rights serve the other methods: SYNCHRONIZE for the waits, query for the exit code,
    // terminate for the destructor. The returned App ends this process when destroyed, just like
    // one it launched.
    app->process_ = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION | PROCESS_TERMINATE | PROCESS_VM_READ,
                                FALSE, found);
    app->waitForWizard();
    return app;
}

HWND App::waitForWizard(DWORD timeoutMs) {
    bool ok = pollUntil(timeoutMs, [&] {
        for (HWND h : windows())
            if (windowClass(h) == L"TmainDlg" && IsWindowVisible(h)) {
                wizard_ = h;
                return true;
            }
        // The end of the program stops the polling too, so a true result does not yet mean a
        // window was found; that is why wizard_ is tested as well.
        return !running();
    });
    if (!ok || !wizard_) {
        ADD_FAILURE() << "the wizard window did not appear within " << timeoutMs << " ms"
                      << (running() ? "" : " (the program has ended)");
        return nullptr;
    }
    settle();
    return wizard_;
}

// Waits for the wizard first if no call has found it yet, then searches below that window only;
// controls in message boxes are not found here.
HWND App::control(const std::wstring& name, DWORD timeoutMs) {
    if (!wizard_ && !waitForWizard()) return nullptr;
    HWND found = nullptr;
    if (!pollUntil(timeoutMs, [&] { return (found = findControl(wizard_, name)) != nullptr; }))
        ADD_FAILURE() << "no control named " << std::string(name.begin(), name.end());
    return found;
}

std::wstring App::text(const std::wstring& name) {
    HWND h = control(name);
    return h ? sendGetText(h) : L"";
}

bool App::visible(const std::wstring& name) {
    HWND h = control(name);
    // Reads the style bit because IsWindowVisible also requires all parents to be visible: a shown
    // control on a hidden page gives true here.
    return h && (GetWindowLongW(h, GWL_STYLE) & WS_VISIBLE);
}

bool App::enabled(const std::wstring& name) {
    HWND h = control(name);
    return h && IsWindowEnabled(h);
}

bool App::checked(const std::wstring& name) {
    HWND h = control(name);
    DWORD_PTR state = 0;
    return h && SendMessageTimeoutW(h, BM_GETCHECK, 0, 0, SMTO_NORMAL, kSendTimeoutMs, &state) &&
           state == BST_CHECKED;
}

RECT App::rect(const std::wstring& name) {
    RECT r{};
    HWND h = control(name);
    if (!h) return r;
    GetWindowRect(h, &r);
    // Maps the two corners from screen to parent coordinates in one call. With the parent's client
    // area at (100, 50), a control at (110, 70) gives (10, 20).
    MapWindowPoints(nullptr, GetParent(h), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

void App::click(const std::wstring& name) {
    HWND h = control(name);
    if (!h) return;
    // Windows of other classes do not know BM_CLICK, so they get a mouse press and release at a
    // point just inside their top left corner.
    if (windowClass(h) == L"Button") {
        PostMessageW(h, BM_CLICK, 0, 0);
    } else {
        PostMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
        PostMessageW(h, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    }
}

void App::setText(const std::wstring& name, const std::wstring& text) {
    HWND h = control(name);
    DWORD_PTR ignored = 0;
    // Sent, not posted: Windows carries the text into the other process only for a sent message,
    // and the string need only live until the call returns.
    if (h)
        SendMessageTimeoutW(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_NORMAL,
                            kSendTimeoutMs, &ignored);
}

// Posts a numbered ping behind the messages already queued, then waits until the wizard's property
// holds that same number. A program that ends meanwhile counts as settled.
void App::settle(DWORD timeoutMs) {
    if (!wizard_ || !running()) return;
    static const UINT ping = RegisterWindowMessageW(L"VclSettlePing");
    static UINT_PTR sequence = 0;
    // A fresh number for each call keeps an old answer from being taken for the new one: a
    // leftover 3 does not satisfy ping 4.
    UINT_PTR mine = ++sequence;
    PostMessageW(wizard_, ping, mine, 0);
    if (!pollUntil(timeoutMs, [&] {
            return reinterpret_cast<UINT_PTR>(GetPropW(wizard_, L"VclSettlePong")) == mine || !running();
        }))
        ADD_FAILURE() << "the program did not become idle within " << timeoutMs << " ms";
}

std::optional<MessageBoxInfo> App::currentMessageBox() {
    for (HWND h : windows()) {
        // Common dialogs such as the folder picker share this class, so they are returned too. The
        // first visible one wins.
        if (windowClass(h) != L"#32770" || !IsWindowVisible(h)) continue;
        MessageBoxInfo box;
        box.hwnd = h;
        box.title = sendGetText(h);
        // 0xFFFF is the control ID of the text in a standard message box; a dialog without such a
        // control leaves the text empty.
        if (HWND t = GetDlgItem(h, 0xFFFF)) box.text = sendGetText(t);
        for (HWND c : children(h))
            if (windowClass(c) == L"Button" && IsWindowVisible(c)) box.buttons.push_back(sendGetText(c));
        return box;
    }
    return std::nullopt;
}

std::optional<MessageBoxInfo> App::waitForMessageBox(DWORD timeoutMs) {
    std::optional<MessageBoxInfo> box;
    // Polling also stops when the program ends, so the box is checked again to report that case as
    // a failure.
    if (!pollUntil(timeoutMs, [&] { return (box = currentMessageBox()).has_value() || !running(); }) || !box)
        ADD_FAILURE() << "no message box appeared within " << timeoutMs << " ms"
                      << (running() ? "" : " (the program has ended)");
    return box;
}

// The caption must match exactly, including the ampersand of its access key.
bool App::press(const MessageBoxInfo& box, const std::wstring& caption) {
    for (HWND c : children(box.hwnd)) {
        if (windowClass(c) == L"Button" && sendGetText(c) == caption) {
            PostMessageW(c, BM_CLICK, 0, 0);
            bool gone = pollUntil(10000, [&] { return !IsWindow(box.hwnd) || !IsWindowVisible(box.hwnd); });
            if (!gone) ADD_FAILURE() << "the message box did not close";
            // The code that opened the box resumes once it closes; this lets it finish or reach
            // its next box. Boxes shown before any wizard was found skip the step.
            if (wizard_ && running()) settle();
            return gone;
        }
    }
    ADD_FAILURE() << "the message box has no button " << std::string(caption.begin(), caption.end());
    return false;
}

// The handle stays open after the program ends, so the exit code can be asked for again.
std::optional<DWORD> App::waitForExit(DWORD timeoutMs) {
    if (!process_ || WaitForSingleObject(process_, timeoutMs) != WAIT_OBJECT_0) {
        ADD_FAILURE() << "the program did not end within " << timeoutMs << " ms";
        return std::nullopt;
    }
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    return code;
}

// Each line ends with the separator, so bytes after the last one, such as a line still being
// written, are dropped: "a", 0x1E, "b" gives just "a".
std::vector<std::wstring> readTrace(const std::wstring& path) {
    std::string bytes = readFileBytes(path);
    std::vector<std::wstring> lines;
    size_t start = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\x1e') continue;
        lines.push_back(widen(bytes.substr(start, i - start)));
        start = i + 1;
    }
    return lines;
}

bool regSetString(HKEY root, const std::wstring& key, const std::wstring& name, const std::wstring& value,
                  DWORD type) {
    HKEY h = nullptr;
    if (RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr) != ERROR_SUCCESS)
        return false;
    // An empty name writes the key's default value. The size counts bytes including the
    // terminator: "win7" takes (4 + 1) * 2 = 10.
    LONG rc = RegSetValueExW(h, name.empty() ? nullptr : name.c_str(), 0, type,
                             reinterpret_cast<const BYTE*>(value.c_str()),
                             static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(h);
    return rc == ERROR_SUCCESS;
}

bool regSetDword(HKEY root, const std::wstring& key, const std::wstring& name, DWORD value) {
    HKEY h = nullptr;
    if (RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr) != ERROR_SUCCESS)
        return false;
    LONG rc = RegSetValueExW(h, name.empty() ? nullptr : name.c_str(), 0, REG_DWORD,
                             reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(h);
    return rc == ERROR_SUCCESS;
}

// Removes the key with all its subkeys. The result is ignored, so a missing key causes no failure.
void regDeleteTree(HKEY root, const std::wstring& key) { RegDeleteTreeW(root, key.c_str()); }

bool startProcess(const std::wstring& exe, wchar_t* cmd, DWORD flags, const wchar_t* workDir,
                  PROCESS_INFORMATION& pi) {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    auto start = [&] {
        // The null environment makes the child inherit this process's variables, which the
        // overrides set in App::launch depend on.
        return CreateProcessW(exe.c_str(), cmd, nullptr, nullptr, FALSE, flags, nullptr, workDir, &si, &pi) != FALSE;
    };
    // Any other error returns at once, and GetLastError still tells the caller why.
    return start() || (GetLastError() == ERROR_INTERNAL_ERROR && (Sleep(200), start()));
}

}  // namespace e2e
