// Times the setup program against its floors in one Wine session, alternating
// the two (A, B, A, B, ...) after one untimed warm-up run of each, and appends
// every sample as a line "<key> <value>" to RESULT_FILE; bench/report.py makes
// the table (medians) from them.
//
// usage:
//   benchDriver startup RUNS RESULT_FILE SETUP_EXE FLOOR_WINDOW_EXE [SETUP_EXE_10X]
//     process start until the first window is visible and answers the settle
//     ping; the setup program with "second" (no relaunch), against
//     floorWindow. Keys: startup.ours, startup.floor, startup.ours10x (ms).
//   benchDriver startup RUNS RESULT_FILE KEY=EXE...
//     the same for any programs, in turn; keys beginning with "ours" are
//     setup programs, "peer" the NSIS peer (until its licence page is
//     visible and a sent WM_NULL comes back), the others floor window
//     programs. Keys: startup.KEY, and startup.KEY.sent (ms until a sent
//     WM_NULL came back, the peer's measure) for all but the peer.
//   benchDriver unattended RUNS RESULT_FILE SETUP_EXE PEER_EXE
//     our "/S /DIR=<folder>" against the peer's "/S /D=<folder>", process
//     start to process end. Keys: unattended.ours, unattended.peer (ms);
//     none for ours when its warm-up run did not install by itself.
//   benchDriver install RUNS RESULT_FILE TAG SETUP_EXE FLOOR_INFLATE_EXE
//     one installation run, from the click on "install" to the summary box,
//     against floorInflate doing the same visible work (the seven files, the
//     four small ones, the three links, its box), clicked and timed the same
//     way; and the memory of both over that span.
//     Keys: TAG.install.ours, TAG.install.floor (ms), TAG.memory.ours.growth,
//     TAG.memory.floor.growth, TAG.memory.ours.idle, TAG.memory.ours.peak,
//     TAG.memory.ours.ready, TAG.memory.ours.private.growth,
//     TAG.memory.floor.private.growth (bytes), TAG.install.ok (1 when the summary box
//     was the success message, the floor succeeded and the files match the
//     floor's), and where the time goes, read from the files' last-write
//     times against the wall clock at the click (ms): TAG.phase.first (click
//     to tolva.dll written), TAG.phase.payload (to the last payload file),
//     TAG.phase.settings (to arvex.lsp), TAG.phase.links (to unInstall.ini,
//     after the shortcuts), TAG.phase.box (to the summary box); the same for
//     the floor as TAG.floorphase.*.
// Exit code 0 when every run completed, 1 otherwise.
#include <windows.h>
#include <psapi.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Driver.h"
#include "testSupport.h"

namespace {

FILE* results = nullptr;

double nowMs() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return 1000.0 * static_cast<double>(t.QuadPart) / static_cast<double>(frequency.QuadPart);
}

void record(const std::string& key, double value) {
    std::fprintf(results, "%s %.3f\n", key.c_str(), value);
    std::fflush(results);
    std::printf("  %-28s %.3f\n", key.c_str(), value);
    std::fflush(stdout);
}

// Closes a handle; empty at NULL (process handles).
struct Handle {
    HANDLE h = nullptr;
    Handle() = default;
    explicit Handle(HANDLE handle) : h(handle) {}
    ~Handle() {
        if (h) CloseHandle(h);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
};

// The working set counts every page mapped in, the image's own included;
// the private bytes (pagefile usage; under Wine the process's anonymous
// resident memory) count only what the process allocated.
struct Memory {
    SIZE_T workingSet = 0, peak = 0, privateBytes = 0;
};

Memory memoryOf(HANDLE process) {
    PROCESS_MEMORY_COUNTERS pmc{};
    pmc.cb = sizeof pmc;
    if (!GetProcessMemoryInfo(process, &pmc, sizeof pmc)) return {};
    return {pmc.WorkingSetSize, pmc.PeakWorkingSetSize, pmc.PagefileUsage};
}

// A visible top-level window of class `cls` that belongs to `pid`.
HWND findWindowOf(DWORD pid, const wchar_t* cls) {
    for (HWND h = FindWindowExW(nullptr, nullptr, cls, nullptr); h;
         h = FindWindowExW(nullptr, h, cls, nullptr)) {
        DWORD owner = 0;
        GetWindowThreadProcessId(h, &owner);
        if (owner == pid && IsWindowVisible(h)) return h;
    }
    return nullptr;
}

constexpr double kTimeoutMs = 60000;

// ---- start-up --------------------------------------------------------------

// The peer's first page is up when its dialog shows the licence text: a
// visible rich edit control inside a visible dialog of the process.
BOOL CALLBACK findLicenceText(HWND h, LPARAM found) {
    wchar_t cls[32] = {};
    GetClassNameW(h, cls, 32);
    if (_wcsnicmp(cls, L"RichEdit", 8) == 0 && IsWindowVisible(h)) {
        *reinterpret_cast<HWND*>(found) = h;
        return FALSE;
    }
    return TRUE;
}

HWND findPeerPage(DWORD pid) {
    HWND dialog = findWindowOf(pid, L"#32770");
    HWND text = nullptr;
    if (dialog) EnumChildWindows(dialog, findLicenceText, reinterpret_cast<LPARAM>(&text));
    return text ? dialog : nullptr;
}

// One program of a start-up comparison: "KEY=EXE"; KEY beginning with
// "ours" is the setup program (started with "second", window TmainDlg),
// "peer" the NSIS peer (its licence page), anything else a floor window
// program (BenchFloorWindow).
struct StartupSubject {
    std::string key;
    std::wstring exe, args, windowClass;
    bool peer = false;
};

struct StartupTimes {
    double sent = -1;  // visible, and a sent message came back
    double ping = -1;  // then the settle ping came back (not for the peer)
};

// Milliseconds from CreateProcess until the first page is visible and its
// thread takes messages: first a sent WM_NULL comes back (the only answer the
// peer gives; a sent message is handled as soon as the thread asks for
// messages), then the settle ping, which is posted and so comes back only
// after everything posted before it. Negative on failure. The process is
// closed after.
StartupTimes timeStartup(const StartupSubject& s) {
    static const UINT ping = RegisterWindowMessageW(L"VclSettlePing");
    static UINT_PTR sequence = 0x1000;
    std::wstring cmd = L"\"" + s.exe + L"\"" + (s.args.empty() ? L"" : L" " + s.args);
    std::vector<wchar_t> line(cmd.begin(), cmd.end());
    line.push_back(L'\0');
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    StartupTimes times;

    const double start = nowMs();
    if (!CreateProcessW(s.exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        std::printf("cannot start %s: error %lu\n", narrow(s.exe).c_str(), GetLastError());
        return times;
    }
    Handle process(pi.hProcess), thread(pi.hThread);
    HWND window = nullptr;
    while (!(window = s.peer ? findPeerPage(pi.dwProcessId) : findWindowOf(pi.dwProcessId, s.windowClass.c_str()))) {
        if (nowMs() - start > kTimeoutMs || WaitForSingleObject(process.h, 0) == WAIT_OBJECT_0) break;
        Sleep(1);
    }
    if (window) {
        DWORD_PTR unused = 0;
        if (SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, static_cast<UINT>(kTimeoutMs), &unused))
            times.sent = nowMs() - start;
        if (!s.peer) {
            UINT_PTR mine = ++sequence;
            PostMessageW(window, ping, mine, 0);
            while (reinterpret_cast<UINT_PTR>(GetPropW(window, L"VclSettlePong")) != mine) {
                if (nowMs() - start > kTimeoutMs) break;
                Sleep(1);
            }
            if (reinterpret_cast<UINT_PTR>(GetPropW(window, L"VclSettlePong")) == mine) times.ping = nowMs() - start;
        }
        PostMessageW(window, WM_CLOSE, 0, 0);
    }
    if (WaitForSingleObject(process.h, 10000) != WAIT_OBJECT_0) {
        TerminateProcess(process.h, 99);
        WaitForSingleObject(process.h, 10000);
    }
    if ((s.peer ? times.sent : times.ping) < 0)
        std::printf("%s: no idle first page\n", narrow(s.exe).c_str());
    return times;
}

int startupMode(int runs, const std::vector<std::wstring>& a) {
    if (a.size() < 2) return 2;
    std::vector<StartupSubject> subjects;
    if (a[0].find(L'=') == std::wstring::npos) {  // SETUP FLOOR [SETUP_10X]
        subjects.push_back({"ours", a[0], L"second", L"TmainDlg"});
        subjects.push_back({"floor", a[1], L"", L"BenchFloorWindow"});
        if (a.size() > 2) subjects.push_back({"ours10x", a[2], L"second", L"TmainDlg"});
    } else {
        for (const std::wstring& subjectArg : a) {
            size_t eq = subjectArg.find(L'=');
            if (eq == std::wstring::npos) return 2;
            std::string key = narrow(subjectArg.substr(0, eq));
            const std::wstring exe = subjectArg.substr(eq + 1);
            if (key.rfind("ours", 0) == 0)
                subjects.push_back({key, exe, L"second", L"TmainDlg"});
            else if (key.rfind("peer", 0) == 0)
                subjects.push_back({key, exe, L"", L"#32770", true});
            else
                subjects.push_back({key, exe, L"", L"BenchFloorWindow"});
        }
    }
    bool ok = true;
    for (int i = -1; i < runs; ++i) {  // run -1 warms up, untimed
        std::vector<StartupTimes> times;
        for (const StartupSubject& s : subjects) {
            times.push_back(timeStartup(s));
            ok = ok && (s.peer ? times.back().sent : times.back().ping) > 0;
        }
        if (i < 0) continue;
        for (size_t k = 0; k < subjects.size(); ++k) {
            const StartupSubject& s = subjects[k];
            record("startup." + s.key, s.peer ? times[k].sent : times[k].ping);
            if (!s.peer) record("startup." + s.key + ".sent", times[k].sent);
        }
    }
    return ok ? 0 : 1;
}

// ---- installation run -------------------------------------------------------

const wchar_t* const kInstalledNames[7] = {
    L"tolva.dll", L"tolvaPrefs.dll", L"Arvex.exe", L"ArvexUninst.exe",
    L"support\\kerfset.shx", L"support\\arvex.lin", L"TolvaDllDB.sqlite"};

std::wstring installedPath(int i, const std::wstring& installDir, const std::wstring& documentsDir) {
    return (i == 6 ? documentsDir : installDir) + kInstalledNames[i];
}

std::wstring folderOf(int csidl) {
    wchar_t path[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path);
    return std::wstring(path) + L"\\Pelko IT Solutions LTD\\Arvex\\";
}

// The wall clock, in 100 ns units: the time base of file times.
long long wallClock() {
    FILETIME ft;
    GetSystemTimePreciseAsFileTime(&ft);
    return static_cast<long long>(ft.dwHighDateTime) << 32 | ft.dwLowDateTime;
}

long long lastWrite(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return static_cast<long long>(data.ftLastWriteTime.dwHighDateTime) << 32 | data.ftLastWriteTime.dwLowDateTime;
}

// Where the time of a run went, from its files' last-write times against the
// wall clock at the click (ms; 0 for a missing file).
struct Phases {
    double first = 0, payload = 0, settings = 0, links = 0, box = 0;
};

Phases phasesOf(const std::wstring& installDir, const std::wstring& documentsDir, long long clickWall,
                long long boxWall) {
    auto since = [&](long long t) { return t ? (t - clickWall) / 10000.0 : 0.0; };
    Phases p;
    p.first = since(lastWrite(installedPath(0, installDir, documentsDir)));
    long long payloadEnd = 0;
    for (int k = 0; k < 7; ++k) payloadEnd = std::max(payloadEnd, lastWrite(installedPath(k, installDir, documentsDir)));
    const double payload = since(payloadEnd);
    const double settings = since(lastWrite(documentsDir + L"arvex.lsp"));
    const double links = since(lastWrite(installDir + L"unInstall.ini"));
    p.payload = payload - p.first;
    p.settings = settings - payload;
    p.links = links - settings;
    p.box = since(boxWall) - links;
    return p;
}

void recordPhases(const std::string& prefix, const Phases& p) {
    record(prefix + ".first", p.first);
    record(prefix + ".payload", p.payload);
    record(prefix + ".settings", p.settings);
    record(prefix + ".links", p.links);
    record(prefix + ".box", p.box);
}

// The span from a click to the summary box: polls every millisecond until
// the process shows a dialog (class #32770), and samples its memory every
// other poll. Null when none came within the time-out or the process ended.
HWND waitForBox(DWORD pid, HANDLE process, double start, Memory& highest) {
    HWND box = nullptr;
    for (int n = 0; !(box = findWindowOf(pid, L"#32770")); ++n) {
        if (nowMs() - start > 10 * kTimeoutMs || WaitForSingleObject(process, 0) == WAIT_OBJECT_0) break;
        if (n % 2 == 0) {  // every other poll: enough to catch a buffer that comes and goes
            const Memory now = memoryOf(process);
            highest.workingSet = std::max(highest.workingSet, now.workingSet);
            highest.privateBytes = std::max(highest.privateBytes, now.privateBytes);
        }
        Sleep(1);
    }
    const Memory after = memoryOf(process);
    highest.workingSet = std::max(highest.workingSet, after.workingSet);
    highest.privateBytes = std::max(highest.privateBytes, after.privateBytes);
    highest.peak = after.peak;
    return box;
}

struct OurRun {
    double ms = -1;
    long long clickWall = 0, boxWall = 0;
    Memory idle, ready;
    SIZE_T peak = 0, peakPrivate = 0;
    bool success = false, allUsers = false;
    std::wstring documentsDir;
};

// One installation with the real wizard: start, agree, continue, fill the
// fields, then time "install" until the summary box shows.
OurRun installOurs(const std::wstring& exe, const std::wstring& field) {
    OurRun run;
    e2e::LaunchOptions options;
    options.exe = exe;
    options.args = {L"second"};
    auto app = e2e::App::launch(options);
    if (!app || !app->waitForWizard(kTimeoutMs)) return run;
    Handle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | SYNCHRONIZE, FALSE, app->pid()));
    run.idle = memoryOf(process.h);

    app->click(L"cbAgree");
    app->settle();
    app->click(L"btnOK");
    app->settle();
    if (!app->visible(L"edProgramPath")) {
        std::printf("the options page did not show\n");
        return run;
    }
    app->setText(L"edProgramPath", field);
    app->setText(L"edCADPath", e2e::programPath());  // any existing file
    if (app->checked(L"cbStartProgAfterInstall")) app->click(L"cbStartProgAfterInstall");
    // For all users (the default with administrator rights): the documents
    // folder and the links then stay inside the session's prefix, while the
    // user's own folders of a Wine prefix lead to the host's home folder.
    if (app->enabled(L"cbInstallForAllUsers") && !app->checked(L"cbInstallForAllUsers"))
        app->click(L"cbInstallForAllUsers");
    app->settle();
    run.allUsers = app->checked(L"cbInstallForAllUsers");
    run.documentsDir = folderOf(run.allUsers ? CSIDL_COMMON_DOCUMENTS : CSIDL_PERSONAL);
    HWND install = app->control(L"btnOK");
    run.ready = memoryOf(process.h);
    Memory highest = run.ready;

    run.clickWall = wallClock();
    const double start = nowMs();
    PostMessageW(install, BM_CLICK, 0, 0);
    HWND box = waitForBox(app->pid(), process.h, start, highest);
    if (!box) {
        std::printf("no summary box\n");
        return run;
    }
    run.ms = nowMs() - start;
    run.boxWall = wallClock();
    // The peak counter also holds the start-up's peak; it speaks for this
    // span only when it rose during it.
    run.peak = highest.peak > run.ready.peak ? highest.peak : highest.workingSet;
    run.peakPrivate = highest.privateBytes;

    auto info = app->currentMessageBox();
    // Message 29 in either language; 28 (errors occurred) is not a success.
    run.success = info && (info->text.find(L"successfully") != std::wstring::npos ||
                           info->text.find(L"erfolgreich") != std::wstring::npos);
    if (!run.success && info) std::printf("summary box: %s\n", narrow(info->text).c_str());
    if (info) app->press(*info, L"OK");
    app->click(L"btnOK");  // "finish", with the start of the product unticked
    app->waitForExit(10000);
    return run;
}

struct FloorRun {
    double ms = -1;
    double growth = 0, privateGrowth = 0;
    long long clickWall = 0, boxWall = 0;
    bool ok = false;  // it ended by itself with success
};

// floorInflate, started and left idle with its window, then clicked and
// timed until its box like the setup program; its memory is sampled by the
// same loop. For all users or the user alone, as ours ran.
FloorRun installFloor(const std::wstring& exe, std::wstring installDir, bool allUsers) {
    FloorRun run;
    // Without its trailing backslash, which would escape the closing quote.
    while (!installDir.empty() && installDir.back() == L'\\') installDir.pop_back();
    std::wstring cmd = L"\"" + exe + L"\" \"" + installDir + L"\" " + (allUsers ? L"1" : L"0");
    std::vector<wchar_t> line(cmd.begin(), cmd.end());
    line.push_back(L'\0');
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        std::printf("cannot start the floor: error %lu\n", GetLastError());
        return run;
    }
    Handle process(pi.hProcess), thread(pi.hThread);
    const double launched = nowMs();
    HWND window = nullptr;
    while (!(window = findWindowOf(pi.dwProcessId, L"BenchFloorInstall"))) {
        if (nowMs() - launched > kTimeoutMs || WaitForSingleObject(process.h, 0) == WAIT_OBJECT_0) break;
        Sleep(1);
    }
    DWORD_PTR unused = 0;
    if (window && SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, static_cast<UINT>(kTimeoutMs), &unused)) {
        const Memory idle = memoryOf(process.h);
        Memory highest = idle;
        run.clickWall = wallClock();
        const double start = nowMs();
        PostMessageW(window, WM_COMMAND, IDOK, 0);
        if (HWND box = waitForBox(pi.dwProcessId, process.h, start, highest)) {
            run.ms = nowMs() - start;
            run.boxWall = wallClock();
            const SIZE_T peak = highest.peak > idle.peak ? highest.peak : highest.workingSet;
            run.growth = static_cast<double>(peak) - static_cast<double>(idle.workingSet);
            run.privateGrowth = static_cast<double>(highest.privateBytes) - static_cast<double>(idle.privateBytes);
            PostMessageW(box, WM_COMMAND, IDOK, 0);
        } else {
            std::printf("the floor showed no box\n");
        }
    } else {
        std::printf("the floor's window did not come up\n");
    }
    DWORD code = 1;
    if (WaitForSingleObject(process.h, 10000) != WAIT_OBJECT_0) {
        TerminateProcess(process.h, 99);
        WaitForSingleObject(process.h, 10000);
    }
    GetExitCodeProcess(process.h, &code);
    run.ok = run.ms > 0 && code == 0;
    if (run.ms > 0 && code != 0) std::printf("the floor failed (exit code %lu)\n", code);
    return run;
}

// Sizes of the seven installed files; -1 for a missing one.
std::vector<long long> installedSizes(const std::wstring& installDir, const std::wstring& documentsDir) {
    std::vector<long long> sizes;
    for (int i = 0; i < 7; ++i) {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (!GetFileAttributesExW(installedPath(i, installDir, documentsDir).c_str(), GetFileExInfoStandard, &data))
            sizes.push_back(-1);
        else
            sizes.push_back(static_cast<long long>(data.nFileSizeHigh) << 32 | data.nFileSizeLow);
    }
    return sizes;
}

int installMode(int runs, const std::vector<std::wstring>& a) {
    if (a.size() < 3) return 2;
    const std::string tag = narrow(a[0]);
    const std::wstring setup = a[1], floor = a[2];
    const std::wstring root = L"C:\\bench-" + a[0];
    removeTree(root);
    CreateDirectoryW(root.c_str(), nullptr);
    bool ok = true;
    for (int i = -1; i < runs; ++i) {  // run -1 warms up, untimed
        const std::wstring field = root + L"\\ours" + std::to_wstring(i + 1);
        const std::wstring ourDir = field + L"\\Pelko IT Solutions LTD\\Arvex\\";
        OurRun ours = installOurs(setup, field);
        std::vector<long long> ourSizes = installedSizes(ourDir, ours.documentsDir);
        const Phases ourPhases = phasesOf(ourDir, ours.documentsDir, ours.clickWall, ours.boxWall);
        std::string ourContent = readFileBytes(installedPath(2, ourDir, ours.documentsDir));

        // The floor writes where ours did: its own program folder, the same
        // documents, program group and desktop (its links replace ours).
        const std::wstring floorDir = root + L"\\floor" + std::to_wstring(i + 1) + L"\\";
        const bool allUsers = ours.documentsDir.empty() || ours.allUsers;
        const std::wstring documentsDir = folderOf(allUsers ? CSIDL_COMMON_DOCUMENTS : CSIDL_PERSONAL);
        FloorRun base = installFloor(floor, floorDir, allUsers);
        std::vector<long long> floorSizes = installedSizes(floorDir, documentsDir);
        const Phases floorPhases = phasesOf(floorDir, documentsDir, base.clickWall, base.boxWall);

        // The same files: equal sizes, and Arvex.exe byte for byte.
        bool same = ourSizes == floorSizes && ourSizes[2] > 0 &&
                    ourContent == readFileBytes(installedPath(2, floorDir, documentsDir));
        ok = ok && ours.ms > 0 && base.ms > 0;
        removeTree(field);
        removeTree(floorDir);
        if (i < 0) continue;
        record(tag + ".install.ours", ours.ms);
        record(tag + ".install.floor", base.ms);
        record(tag + ".install.ok", ours.success && base.ok && same ? 1 : 0);
        record(tag + ".memory.ours.idle", static_cast<double>(ours.idle.workingSet));
        record(tag + ".memory.ours.ready", static_cast<double>(ours.ready.workingSet));
        record(tag + ".memory.ours.peak", static_cast<double>(ours.peak));
        record(tag + ".memory.ours.growth",
               static_cast<double>(ours.peak) - static_cast<double>(ours.idle.workingSet));
        record(tag + ".memory.floor.growth", base.growth);
        record(tag + ".memory.ours.private.growth",
               static_cast<double>(ours.peakPrivate) - static_cast<double>(ours.idle.privateBytes));
        record(tag + ".memory.floor.private.growth", base.privateGrowth);
        recordPhases(tag + ".phase", ourPhases);
        recordPhases(tag + ".floorphase", floorPhases);
    }
    removeTree(root);
    return ok ? 0 : 1;
}

// ---- unattended installation ------------------------------------------------

// Runs one command line in a job, so that a program that relaunches itself
// is ended as a whole; milliseconds from CreateProcess until the started
// process ends, negative when it does not end within `timeoutMs` (then the
// whole job is ended) or cannot start.
double timeProcess(const std::wstring& exe, const std::wstring& args, DWORD timeoutMs, DWORD* exitCode) {
    std::wstring cmd = L"\"" + exe + L"\" " + args;
    std::vector<wchar_t> line(cmd.begin(), cmd.end());
    line.push_back(L'\0');
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    Handle job(CreateJobObjectW(nullptr, nullptr));
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (job.h) SetInformationJobObject(job.h, JobObjectExtendedLimitInformation, &limits, sizeof limits);

    const double start = nowMs();
    if (!CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr, &si,
                        &pi)) {
        std::printf("cannot start %s: error %lu\n", narrow(exe).c_str(), GetLastError());
        return -1;
    }
    Handle process(pi.hProcess), thread(pi.hThread);
    if (job.h) AssignProcessToJobObject(job.h, process.h);
    ResumeThread(thread.h);
    double ms = -1;
    if (WaitForSingleObject(process.h, timeoutMs) == WAIT_OBJECT_0) {
        ms = nowMs() - start;
        GetExitCodeProcess(process.h, exitCode);
    } else {
        TerminateProcess(process.h, 99);
        WaitForSingleObject(process.h, 10000);
    }
    // Whatever the program left running (a relaunched copy, a wizard).
    if (job.h) TerminateJobObject(job.h, 99);
    return ms;
}

bool allInstalled(const std::wstring& installDir, const std::wstring& documentsDir) {
    for (long long size : installedSizes(installDir, documentsDir))
        if (size <= 0) return false;
    return true;
}

// The seven files, with the database in the all-users or the user's documents.
bool allInstalledAnyUser(const std::wstring& installDir) {
    return allInstalled(installDir, folderOf(CSIDL_COMMON_DOCUMENTS)) ||
           allInstalled(installDir, folderOf(CSIDL_PERSONAL));
}

// benchDriver unattended RUNS RESULT_FILE SETUP_EXE PEER_EXE: our "/S
// /DIR=<folder>" against the peer's "/S /D=<folder>", process start to
// process end; a run counts only when it installed the seven files. When our
// warm-up run does not end by itself within the time-out, or installs
// nothing, ours is left out of the other runs (no samples: "n/a").
int unattendedMode(int runs, const std::vector<std::wstring>& a) {
    if (a.size() < 2) return 2;
    const std::wstring setup = a[0], peer = a[1];
    const std::wstring root = L"C:\\bench-unattended";
    const std::wstring documentsDir = folderOf(CSIDL_COMMON_DOCUMENTS);
    const std::wstring product = L"Pelko IT Solutions LTD\\Arvex\\";
    removeTree(root);
    CreateDirectoryW(root.c_str(), nullptr);
    bool oursWorks = true, ok = true;
    for (int i = -1; i < runs; ++i) {  // run -1 warms up, untimed
        const std::wstring n = std::to_wstring(i + 1);
        double ours = -1;
        const std::wstring database = documentsDir + L"TolvaDllDB.sqlite";
        const std::wstring userDatabase = folderOf(CSIDL_PERSONAL) + L"TolvaDllDB.sqlite";
        if (oursWorks) {
            DeleteFileW(database.c_str());
            DeleteFileW(userDatabase.c_str());
            const std::wstring folder = root + L"\\ours" + n;
            DWORD code = 1;
            ours = timeProcess(setup, L"/S \"/DIR=" + folder + L"\"", i < 0 ? 20000 : static_cast<DWORD>(kTimeoutMs),
                               &code);
            // The folder names the parent of the product's folders, as the
            // wizard's field does; the program's own folder is taken too.
            bool installed = allInstalledAnyUser(folder + L"\\" + product) || allInstalledAnyUser(folder + L"\\");
            if (ours < 0 || code != 0 || !installed) {
                std::printf("ours /S: %s\n", ours < 0 ? "did not end by itself (killed)"
                                             : code != 0 ? "ended with a failure code"
                                                         : "installed nothing");
                ours = -1;
                if (i < 0) oursWorks = false;
            }
            removeTree(folder);
        }
        const std::wstring peerFolder = root + L"\\peer" + n;
        DeleteFileW(database.c_str());
        DWORD code = 1;
        // NSIS takes the rest of the line after /D= as the folder, unquoted.
        double theirs = timeProcess(peer, L"/S /D=" + peerFolder + L"\\" + product.substr(0, product.size() - 1),
                                    static_cast<DWORD>(kTimeoutMs), &code);
        if (theirs < 0 || code != 0 || !allInstalled(peerFolder + L"\\" + product, documentsDir)) {
            std::printf("peer /S: no complete installation\n");
            theirs = -1;
            ok = false;
        }
        removeTree(peerFolder);
        if (i < 0) continue;
        if (ours > 0) record("unattended.ours", ours);
        if (theirs > 0) record("unattended.peer", theirs);
    }
    removeTree(root);
    return ok ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 5) {
        std::printf("usage: benchDriver startup|install|unattended RUNS RESULT_FILE ...\n");
        return 2;
    }
    const std::wstring mode = argv[1];
    const int runs = _wtoi(argv[2]);
    results = _wfopen(argv[3], L"a");
    if (!results || runs < 1) return 2;
    std::vector<std::wstring> rest(argv + 4, argv + argc);
    int rc = mode == L"startup"      ? startupMode(runs, rest)
             : mode == L"install"    ? installMode(runs, rest)
             : mode == L"unattended" ? unattendedMode(runs, rest)
                                     : 2;
    std::fclose(results);
    return rc;
}
