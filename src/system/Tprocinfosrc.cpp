#include "system/Tprocinfosrc.h"

#include <psapi.h>
#include <tlhelp32.h>

#include "system/Handles.h"

const ProcessSnapshotApi realProcessSnapshotApi = {::CreateToolhelp32Snapshot, ::Process32FirstW,
                                                   ::Process32NextW};
ProcessSnapshotApi processSnapshotApi = realProcessSnapshotApi;

namespace {

// In UTF-16 units, terminating zero included; a longer path makes the query
// fail, and the process counts as unreadable.
constexpr DWORD kImagePathUnits = 200;

// Walks a process snapshot from its first entry to its end.
class SnapshotWalk {
public:
    SnapshotWalk() : snapshot_(processSnapshotApi.snapshot(TH32CS_SNAPPROCESS, 0)) {
        entry_.dwSize = sizeof entry_;
#ifndef _WIN64
        static_assert(sizeof(PROCESSENTRY32W) == 556, "32-bit PROCESSENTRY32W is 556 bytes");
#endif
    }
    bool taken() const { return snapshot_.valid(); }
    bool first() { return processSnapshotApi.first(snapshot_.get(), &entry_) != FALSE; }
    bool next() { return processSnapshotApi.next(snapshot_.get(), &entry_) != FALSE; }
    DWORD processId() const { return entry_.th32ProcessID; }

private:
    UniqueSnapshotHandle snapshot_;
    PROCESSENTRY32W entry_{};
};

// The image path of `pid`, false when the process cannot be opened for query
// (some refuse that right, and it may have ended since the snapshot) or its
// path cannot be read.
bool queryImagePath(DWORD pid, std::wstring& path) {
    UniqueHandle process(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, pid));
    if (!process) return false;
    wchar_t buffer[kImagePathUnits];
    if (GetProcessImageFileNameW(process.get(), buffer, kImagePathUnits) == 0) return false;
    path = buffer;
    return true;
}

}  // namespace

DWORD TProcInfo::getOwnProcessId() { return GetCurrentProcessId(); }

bool TProcInfo::getProcessList(std::vector<std::wstring>& list) {
    SnapshotWalk walk;
    if (!walk.taken() || !walk.first()) return false;
    do {
        std::wstring path;
        if (queryImagePath(walk.processId(), path)) list.push_back(path);
    } while (walk.next());
    return true;
}

std::wstring TProcInfo::getProcessImageName(DWORD pid) {
    SnapshotWalk walk;
    if (!walk.taken() || !walk.first()) return std::wstring();
    do {
        if (walk.processId() != pid) continue;
        std::wstring path;
        if (queryImagePath(pid, path)) return path;
    } while (walk.next());
    return std::wstring();
}
