// Host commands from a Windows test: Wine starts a host program handed to
// CreateProcessW, but gives back no handle to wait on, so each command ends
// by creating a marker file that the test polls for.
#pragma once
#include <windows.h>

#include <string>

#include "testSupport.h"
#include "wizardSupport.h"

namespace wiz {

// Runs `script` with the host's /bin/sh and waits until it has finished;
// false when it could not be started or did not finish in time. Host paths
// inside `script` must not hold single quotes.
inline bool runOnHost(const std::string& script, DWORD timeoutMs = 20000) {
    static int sequence = 0;
    std::string marker = std::string(ARVEX_BUILD_DIR) + "/host-command-" + std::to_string(GetCurrentProcessId()) +
                         "-" + std::to_string(++sequence) + ".done";
    std::wstring markerPath = hostPathToWindows(marker);
    DeleteFileW(markerPath.c_str());
    std::string line = "/bin/sh -c \"" + script + "; touch '" + marker + "'\"";
    std::wstring command(line.begin(), line.end());
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(L"Z:\\bin\\sh", &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return false;
    if (pi.hThread) CloseHandle(pi.hThread);
    if (pi.hProcess) CloseHandle(pi.hProcess);
    bool done = waitUntil(timeoutMs, [&] { return GetFileAttributesW(markerPath.c_str()) != INVALID_FILE_ATTRIBUTES; });
    DeleteFileW(markerPath.c_str());
    return done;
}

}  // namespace wiz
