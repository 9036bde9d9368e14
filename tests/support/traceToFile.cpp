// Linked only into the test build of the program: sends every trace line to
// the file named by ARVEX_TRACE_FILE, UTF-8, each line followed by the record
// separator 0x1E (lines may hold line feeds of their own).
#include <windows.h>

#include <cstdio>

#include "system/trace.h"
#include "utf8.h"

namespace {

void appendToTraceFile(const UnicodeString& line) {
    wchar_t path[MAX_PATH];
    if (!GetEnvironmentVariableW(L"ARVEX_TRACE_FILE", path, MAX_PATH)) return;
    FILE* f = _wfopen(path, L"ab");
    if (!f) return;
    const std::string bytes = narrow(line) + '\x1e';
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

struct Install {
    Install() { setTraceObserver(appendToTraceFile); }
} install;

}  // namespace
