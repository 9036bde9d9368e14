// The running processes and the image paths of their executables, in the
// platform's device form ("\Device\HarddiskVolume1\..."), exactly as
// GetProcessImageFileNameW reports them: no drive letters, case as reported.
#pragma once
#include <windows.h>
#include <tlhelp32.h>

#include <string>
#include <vector>

class TProcInfo {
public:
    DWORD getOwnProcessId();
    // Appends the image path of every process that can be opened for query
    // and whose path fits 200 UTF-16 units, in snapshot order, duplicates
    // kept; the list is not cleared. False, with nothing appended, when no
    // snapshot could be taken or it has no first entry.
    bool getProcessList(std::vector<std::wstring>& list);
    // The same, for only the processes whose file name in the snapshot
    // (`szExeFile`, the file-name part of the image path) `wanted` accepts:
    // the others are not opened at all.
    bool getProcessListOf(std::vector<std::wstring>& list, bool (*wanted)(const wchar_t* exeName));
    // The image path of process `pid`; empty when it is not in the snapshot
    // or cannot be opened or queried.
    std::wstring getProcessImageName(DWORD pid);
};

// The snapshot calls. Tests point them elsewhere: a real snapshot cannot be
// refused on demand, and it lists the programs of every test that runs in the
// same Wine session at that moment.
struct ProcessSnapshotApi {
    HANDLE(WINAPI* snapshot)(DWORD flags, DWORD processId);
    BOOL(WINAPI* first)(HANDLE snapshot, PROCESSENTRY32W* entry);
    BOOL(WINAPI* next)(HANDLE snapshot, PROCESSENTRY32W* entry);
};
extern const ProcessSnapshotApi realProcessSnapshotApi;
extern ProcessSnapshotApi processSnapshotApi;
