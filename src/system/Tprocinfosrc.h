// The running processes and the image paths of their executables, in the
// platform's device form ("\Device\HarddiskVolume1\..."), exactly as
// GetProcessImageFileNameW reports them: no drive letters, case as reported.
#pragma once
#include <windows.h>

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
    // The image path of process `pid`; empty when it is not in the snapshot
    // or cannot be opened or queried.
    std::wstring getProcessImageName(DWORD pid);
};

// The snapshot call; tests point it at a failing one, since a real snapshot
// cannot be refused on demand.
using ProcessSnapshotFn = HANDLE(WINAPI*)(DWORD flags, DWORD processId);
extern ProcessSnapshotFn processSnapshot;
