// Drives the real setup program from another process in the same Wine
// session: start it, find its windows and controls by name, read and click
// them, answer its message boxes, collect its exit code. Every wait polls with
// a time-out and reports what it was waiting for.
#pragma once
#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

struct LaunchOptions {
    // Empty: the build tree's arvexInst.exe (the trace build when traceFile is set).
    std::wstring exe;
    std::vector<std::wstring> args;  // quoted as needed when joined
    // Raw command line after the exe path; used instead of args when set.
    std::optional<std::wstring> rawArgs;
    // Not supported: a Wine child takes its locale from its parent's Linux
    // environment, not from the Windows environment block. Tests that depend on
    // the language are named tests/e2e/*_lang_e2e.cpp; ctest runs each of them
    // once per locale (de_DE, en_US, de_CH), and they read the expected
    // language from systemLocale(). Setting this fails the test.
    std::wstring locale;
    // Windows version Wine reports to this exe name: L"winxp", L"win7", ...;
    // empty keeps the prefix default (Windows 7). Reset when the process object dies.
    std::wstring windowsVersion;
    // When set, the program's trace lines are written there.
    std::wstring traceFile;
    std::vector<std::pair<std::wstring, std::wstring>> env;
    std::wstring workDir;
};

struct MessageBoxInfo {
    HWND hwnd = nullptr;
    std::wstring title;
    std::wstring text;
    std::vector<std::wstring> buttons;  // captions, in window order
};

class App {
public:
    static std::unique_ptr<App> launch(const LaunchOptions& options);
    ~App();  // terminates the program if it still runs; undoes per-exe settings
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    DWORD pid() const { return pid_; }
    // The wizard's main window (class "TmainDlg"), once it is visible.
    HWND waitForWizard(DWORD timeoutMs = 20000);
    HWND wizard() const { return wizard_; }

    // Controls by name (the name the program gave them); waits until present.
    HWND control(const std::wstring& name, DWORD timeoutMs = 5000);
    std::wstring text(const std::wstring& name);
    bool visible(const std::wstring& name);  // its own visible flag
    bool enabled(const std::wstring& name);
    bool checked(const std::wstring& name);
    // Position relative to the parent's client area.
    RECT rect(const std::wstring& name);
    // Posted, so a handler that opens a modal box does not block the driver.
    void click(const std::wstring& name);
    void setText(const std::wstring& name, const std::wstring& text);
    // Waits until the program's message queue is idle (all posted work done,
    // or a modal box is waiting for input).
    void settle(DWORD timeoutMs = 10000);

    // A dialog (#32770) of this process; nullopt after the time-out.
    std::optional<MessageBoxInfo> waitForMessageBox(DWORD timeoutMs = 10000);
    // Presses the button with this caption (e.g. L"OK", L"&Ja") and waits for the box to go.
    bool press(const MessageBoxInfo& box, const std::wstring& caption);
    // Any dialog of this process open right now.
    std::optional<MessageBoxInfo> currentMessageBox();

    // Exit code, or nullopt when it did not end in time.
    std::optional<DWORD> waitForExit(DWORD timeoutMs = 20000);
    bool running() const;

    // Every top-level window of the process.
    std::vector<HWND> windows() const;

    // The process of another program whose wizard window shows up (the
    // elevated copy a first run starts); nullptr after the time-out.
    static std::unique_ptr<App> waitForOtherWizard(DWORD excludePid, DWORD timeoutMs = 20000);

private:
    App() = default;
    HANDLE process_ = nullptr;
    DWORD pid_ = 0;
    HWND wizard_ = nullptr;
    std::wstring versionKey_;
};

// The system locale (LCID) of this test process, which its children share.
LCID systemLocale();
// True when the catalogue is German for this process's locale (0x0407 only).
bool germanCatalogue();

// Reading windows.
std::wstring windowText(HWND hwnd);
std::wstring windowClass(HWND hwnd);
std::wstring controlName(HWND hwnd);  // the program's name for the control, if any
HWND findControl(HWND root, const std::wstring& name);

// Trace lines written by the trace build (record separator 0x1E).
std::vector<std::wstring> readTrace(const std::wstring& path);

// The build tree of the program under test: this test's own, or the one
// ARVEX_PROGRAM_TREE names (a host path; ctest sets it to the product tree
// for the tests of the shipped exe). Its programs, payload streams and build
// settings belong together.
std::wstring programTree();
// Paths of the program's tree; fixtures come from this test's own tree.
std::wstring programPath(bool traceBuild = false);
std::wstring fixturePath(const std::wstring& name);

// CreateProcessW with one more try where Wine answers ERROR_INTERNAL_ERROR:
// it does when the new process ends before Wine has finished setting it up
// (it reports no exit code then); seen on machines loaded by builds and test
// programs. One more start tells such a hiccup from a program that cannot
// start at all. `cmd` must be writable, as for CreateProcessW.
bool startProcess(const std::wstring& exe, wchar_t* cmd, DWORD flags, const wchar_t* workDir,
                  PROCESS_INFORMATION& pi);
// Test builds of the program: L"arvexInst-user" (the probe finds no
// administrator: privilege 0 without "second"), L"arvexInst-truncated" (the
// second product file's stream is cut short), L"arvexInst-damaged" (one byte
// of the third file's stream differs from the table). All write trace lines to
// LaunchOptions.traceFile when it is set.
std::wstring testProgramPath(const std::wstring& name);  // e.g. L"recorder" -> ...\fixtures\recorder.exe

// What the program under test sees where it differs from this test process:
// a 32-bit program on 64-bit Windows runs under WOW64, with "Program Files
// (x86)" as its program files folder. (The registry keys the tests share with
// it, HKCU and the classes, are the same in both views.)
bool programRunsUnderWow64();
// The machine field of a PE file's header (IMAGE_FILE_MACHINE_I386, ...).
WORD imageMachine(const std::wstring& exe);
// The CSIDL that gives the program's own folder for `csidl`.
int programFolderId(int csidl);

// Registry helpers for the tests' own set-up (HKCU/HKLM/HKCR writes).
bool regSetString(HKEY root, const std::wstring& key, const std::wstring& name,
                  const std::wstring& value, DWORD type = REG_SZ);
bool regSetDword(HKEY root, const std::wstring& key, const std::wstring& name, DWORD value);
void regDeleteTree(HKEY root, const std::wstring& key);

}  // namespace e2e
