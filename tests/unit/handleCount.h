// The number of handles this process holds, for leak checks. Wine's
// GetProcessHandleCount always reports 0, but its system handle table
// (NtQuerySystemInformation, class 16) is accurate.
#pragma once
#include <windows.h>

#include <vector>

inline int ownHandleCount() {
    struct Entry {
        USHORT processId;  // truncated to 16 bits by the platform
        USHORT creatorBackTraceIndex;
        UCHAR objectType;
        UCHAR attributes;
        USHORT handle;
        PVOID object;
        ACCESS_MASK access;
    };
    struct Table {
        ULONG count;
        Entry entries[1];
    };
    using Query = LONG(NTAPI*)(ULONG, PVOID, ULONG, PULONG);
    auto query = reinterpret_cast<Query>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
    if (!query) return -1;
    std::vector<char> buffer(1 << 20);
    for (;;) {
        ULONG needed = 0;
        LONG status = query(16, buffer.data(), static_cast<ULONG>(buffer.size()), &needed);
        if (status == static_cast<LONG>(0xC0000004)) {  // STATUS_INFO_LENGTH_MISMATCH
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (status != 0) return -1;
        break;
    }
    const Table* table = reinterpret_cast<const Table*>(buffer.data());
    USHORT self = static_cast<USHORT>(GetCurrentProcessId());
    int n = 0;
    for (ULONG i = 0; i < table->count; ++i)
        if (table->entries[i].processId == self) ++n;
    return n;
}
