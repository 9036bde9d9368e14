#include "system/startProgram.h"

#include <windows.h>

#include <vector>

#include "system/Handles.h"
#include "system/trace.h"

namespace {

// The command line goes over as a writable copy, since CreateProcessW may
// change that buffer in place; an empty one as an empty string, never as a
// null pointer, which would make the platform put the program's name there.
std::vector<wchar_t> writableCopy(const UnicodeString& text) {
    std::vector<wchar_t> copy(text.begin(), text.end());
    copy.push_back(L'\0');
    return copy;
}


}  // namespace

UnicodeString defaultWorkingFolder(const UnicodeString& appName) {
    size_t cut = appName.find_last_of(L"\\:");
    if (cut == UnicodeString::npos) return UnicodeString();
    UnicodeString folder = appName.substr(0, cut + 1);
    // "C:" would be the caller's current folder on drive C, and an empty text
    // no folder at all: the root keeps its backslash.
    if (folder.size() > 1 && folder.back() == L'\\' && folder[folder.size() - 2] != L':')
        folder.pop_back();
    return folder;
}

void reportLastError(UnicodeString name) {
    if (!tracePointsBuilt) return;
    DWORD code = GetLastError();
    LocalMemory<wchar_t> text;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                       FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, code, 0x0400, reinterpret_cast<LPWSTR>(text.put()), 0, nullptr);
    UnicodeString line = L"error (" + formatUnsigned(static_cast<int>(code)) + L") : " + name +
                         L" failed with error : ";
    if (text.get()) line += text.get();
    traceLog(line, 0);
}

int createProcess(UnicodeString appName, UnicodeString cmdLine, UnicodeString workDir, int showMode,
                  bool wait) {
    if (workDir.empty()) workDir = defaultWorkingFolder(appName);
    traceLog(L"createProcess():exec : " + appName, 0);
    traceLog(L"createProcess():cmdLine : " + cmdLine, 0);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
#ifndef _WIN64
    static_assert(sizeof(STARTUPINFOW) == 68, "32-bit STARTUPINFOW is 68 bytes");
#endif
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = showMode == 1 ? SW_SHOW : SW_HIDE;
    PROCESS_INFORMATION info{};

    std::vector<wchar_t> commandLine = writableCopy(cmdLine);
    // An empty current directory is refused (ERROR_DIRECTORY); no folder at
    // all means the caller's, where a bare program name is looked for too.
    const wchar_t* currentDirectory = workDir.empty() ? nullptr : workDir.c_str();
    if (!CreateProcessW(appName.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        currentDirectory, &startup, &info)) {
        reportLastError(L"error:CreateProcess");
        return -1;
    }
    UniqueHandle process(info.hProcess);
    UniqueHandle thread(info.hThread);
    traceLog(L"createProcess():succeeded", 0);
    if (wait) WaitForSingleObject(process.get(), INFINITE);
    return 0;
}
