// For one scope, the program's process snapshot shows only this test process
// and the processes the test names. The real snapshot lists whatever else
// runs in the Wine session, and ctest runs tests two at a time there: the
// "icad.exe" of another test would be a watched program running here, and
// another case of the same test exe a second copy of this one.
#pragma once
#include <windows.h>

#include <algorithm>
#include <vector>

#include "playedSeam.h"
#include "system/processSnapshot.h"

class OwnProcessesOnly {
public:
    explicit OwnProcessesOnly(std::vector<DWORD> children = {}) {
        shown() = std::move(children);
        shown().push_back(GetCurrentProcessId());
        processSnapshotApi.first = first;
        processSnapshotApi.next = next;
    }
    OwnProcessesOnly(const OwnProcessesOnly&) = delete;
    OwnProcessesOnly& operator=(const OwnProcessesOnly&) = delete;

private:
    PlayedSeam<ProcessSnapshotApi> seam_{processSnapshotApi};
    static std::vector<DWORD>& shown() {
        static std::vector<DWORD> ids;
        return ids;
    }
    static BOOL skipOthers(HANDLE snapshot, PROCESSENTRY32W* entry, BOOL found) {
        while (found && std::find(shown().begin(), shown().end(), entry->th32ProcessID) == shown().end())
            found = realProcessSnapshotApi.next(snapshot, entry);
        return found;
    }
    static BOOL WINAPI first(HANDLE snapshot, PROCESSENTRY32W* entry) {
        return skipOthers(snapshot, entry, realProcessSnapshotApi.first(snapshot, entry));
    }
    static BOOL WINAPI next(HANDLE snapshot, PROCESSENTRY32W* entry) {
        return skipOthers(snapshot, entry, realProcessSnapshotApi.next(snapshot, entry));
    }
};
