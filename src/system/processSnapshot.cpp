#include "system/processSnapshot.h"

#include <tlhelp32.h>

#include "system/Handles.h"
#include "system/SystemLibrary.h"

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
    const wchar_t* exeName() const { return entry_.szExeFile; }

private:
    UniqueSnapshotHandle snapshot_;
    PROCESSENTRY32W entry_{};
};

// GetProcessImageFileNameW: kernel32 has it as K32GetProcessImageFileNameW
// from Windows 7 on; before that only psapi.dll has it, which is no known DLL
// on XP and Vista and so is loaded from the system folder by its full path.
class ImagePathQuery {
public:
    ImagePathQuery() {
        query_ = exportAs<QueryFn>(kernel32Export("K32GetProcessImageFileNameW"));
        if (query_) return;
        psapi_ = loadSystemLibrary(L"psapi.dll");
        if (psapi_) query_ = exportAs<QueryFn>(dllLoadApi.getProcAddress(psapi_.get(), "GetProcessImageFileNameW"));
    }

    // The image path of `pid`, false when the process cannot be opened for
    // query (some refuse that right, and it may have ended since the
    // snapshot) or its path cannot be read.
    bool operator()(DWORD pid, std::wstring& path) const {
        if (!query_) return false;
        UniqueHandle process(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, pid));
        if (!process) return false;
        wchar_t buffer[kImagePathUnits];
        if (query_(process.get(), buffer, kImagePathUnits) == 0) return false;
        path = buffer;
        return true;
    }

private:
    using QueryFn = DWORD(WINAPI*)(HANDLE process, LPWSTR buffer, DWORD size);
    UniqueModule psapi_;
    QueryFn query_ = nullptr;
};

}  // namespace

DWORD TProcInfo::getOwnProcessId() { return GetCurrentProcessId(); }

bool TProcInfo::getProcessList(std::vector<std::wstring>& list) { return getProcessListOf(list, nullptr); }

bool TProcInfo::getProcessListOf(std::vector<std::wstring>& list, bool (*wanted)(const wchar_t* exeName)) {
    SnapshotWalk walk;
    if (!walk.taken() || !walk.first()) return false;
    ImagePathQuery queryImagePath;
    do {
        if (wanted && !wanted(walk.exeName())) continue;
        std::wstring path;
        if (queryImagePath(walk.processId(), path)) list.push_back(path);
    } while (walk.next());
    return true;
}

std::wstring TProcInfo::getProcessImageName(DWORD pid) {
    SnapshotWalk walk;
    if (!walk.taken() || !walk.first()) return std::wstring();
    ImagePathQuery queryImagePath;
    do {
        if (walk.processId() != pid) continue;
        std::wstring path;
        if (queryImagePath(pid, path)) return path;
    } while (walk.next());
    return std::wstring();
}
