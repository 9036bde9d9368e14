// The running-program guard: the setup refuses to start while the add-on,
// its uninstaller or the CAD program runs.
#include "app/runningPrograms.h"

#include <windows.h>

#include "app/arvexInst.h"
#include "lang/languageTables.h"
#include "system/processSnapshot.h"
#include "vcl/Dialogs.hpp"
#include "vcl/SysUtils.hpp"

namespace {

const wchar_t* const kWatchedNames[] = {L"ARVEXUNINST.EXE", L"ARVEX.EXE", L"ICAD.EXE"};

std::wstring upperCase(std::wstring text) {
    if (!text.empty()) CharUpperBuffW(&text[0], static_cast<DWORD>(text.size()));
    return text;
}

bool isWatchedName(const std::wstring& fileName) {
    std::wstring upper = upperCase(fileName);
    for (const wchar_t* watched : kWatchedNames)
        if (upper == watched) return true;
    return false;
}

bool isWatchedExeName(const wchar_t* exeName) { return isWatchedName(exeName); }

}  // namespace

const std::wstring* findWatchedProgram(const std::vector<std::wstring>& processes,
                                       const std::wstring& ownPath) {
    for (const auto& entry : processes)
        if (isWatchedName(ExtractFileName(entry)) && entry != ownPath) return &entry;
    return nullptr;
}

std::wstring runningWatchedProgram() {
    TProcInfo procInfo;
    std::vector<std::wstring> processes;
    // A snapshot that cannot be taken never blocks the start. Only the
    // processes that bear a watched name are opened for their paths: the
    // others could not match, and opening each one cost the start-up about
    // a millisecond per running process under Wine.
    if (!procInfo.getProcessListOf(processes, isWatchedExeName)) return std::wstring();
    if (processes.empty()) return std::wstring();
    // Empty when unreadable: then no entry is passed over as our own.
    std::wstring ownPath = procInfo.getProcessImageName(procInfo.getOwnProcessId());
    const std::wstring* running = findWatchedProgram(processes, ownPath);
    return running ? *running : std::wstring();
}

bool checkRunningPrograms() {
    const std::wstring running = runningWatchedProgram();
    if (running.empty()) return true;
    MessageDlg(stringRes[msgProgramRunningBefore] + running + stringRes[msgProgramRunningAfter], mtError, mbOK, 0);
    return false;
}
