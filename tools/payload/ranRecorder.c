/* Stand-in for the product's programs (Arvex.exe, and ArvexUninst.exe when
 * built with ARVEX_STANDIN_UNINST) in builds without the maker's files. It
 * records that it ran and how, then exits with code 0 (1 when the record
 * cannot be written).
 *
 * The record goes to the file named by the environment variable
 * ARVEX_RAN_FILE (ARVEXUNINST_RAN_FILE for the uninstaller), else to
 * "<its own path>.ran". Same format as tests/fixtures/arvexStandIn.cpp, so one
 * reader serves both: UTF-16LE without byte-order mark, one "key=value" line
 * per item, each ended by "\n":
 *   exe=     its own path (GetModuleFileNameW)
 *   cwd=     its working folder (GetCurrentDirectoryW)
 *   cmdline= its command line as Windows handed it over (GetCommandLineW)
 *   flags=   STARTUPINFO dwFlags, decimal
 *   show=    STARTUPINFO wShowWindow, decimal
 * It is written under the name plus ".part" and then renamed over any
 * earlier record, so a reader never sees half of one. */
#include <windows.h>

#ifdef ARVEX_STANDIN_UNINST
#define RAN_FILE_VARIABLE L"ARVEXUNINST_RAN_FILE"
#else
#define RAN_FILE_VARIABLE L"ARVEX_RAN_FILE"
#endif

/* Long enough for any path or command line Windows hands out, in UTF-16
 * units, terminating zero included. */
#define TEXT_UNITS 32768

/* From the heap: static buffers would be stored in the exe as zeros. */
struct Buffers {
    wchar_t record[TEXT_UNITS + 8];
    wchar_t partial[TEXT_UNITS + 16];
    wchar_t ownPath[TEXT_UNITS];
    wchar_t workDir[TEXT_UNITS];
    wchar_t number[16];
};

static BOOL writeText(HANDLE file, const wchar_t* text) {
    DWORD bytes = (DWORD)(lstrlenW(text) * sizeof(wchar_t));
    DWORD written = 0;
    return WriteFile(file, text, bytes, &written, NULL) && written == bytes;
}

static BOOL writeItem(HANDLE file, const wchar_t* key, const wchar_t* value) {
    return writeText(file, key) && writeText(file, value) && writeText(file, L"\n");
}

static BOOL writeNumber(HANDLE file, const wchar_t* key, DWORD value, wchar_t* number) {
    wsprintfW(number, L"%lu", value);
    return writeItem(file, key, number);
}

static BOOL record(struct Buffers* b) {
    DWORD units = GetModuleFileNameW(NULL, b->ownPath, TEXT_UNITS);
    if (units == 0 || units >= TEXT_UNITS) b->ownPath[0] = 0;
    units = GetCurrentDirectoryW(TEXT_UNITS, b->workDir);
    if (units == 0 || units >= TEXT_UNITS) b->workDir[0] = 0;
    STARTUPINFOW si;
    ZeroMemory(&si, sizeof si);
    si.cb = sizeof si;
    GetStartupInfoW(&si);

    units = GetEnvironmentVariableW(RAN_FILE_VARIABLE, b->record, TEXT_UNITS);
    if (units == 0 || units >= TEXT_UNITS) {
        if (!b->ownPath[0]) return FALSE;
        lstrcpyW(b->record, b->ownPath);
        lstrcatW(b->record, L".ran");
    }
    lstrcpyW(b->partial, b->record);
    lstrcatW(b->partial, L".part");

    HANDLE file = CreateFileW(b->partial, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) return FALSE;
    BOOL ok = writeItem(file, L"exe=", b->ownPath) && writeItem(file, L"cwd=", b->workDir) &&
              writeItem(file, L"cmdline=", GetCommandLineW()) &&
              writeNumber(file, L"flags=", si.dwFlags, b->number) &&
              writeNumber(file, L"show=", si.wShowWindow, b->number);
    CloseHandle(file);
    return ok && MoveFileExW(b->partial, b->record, MOVEFILE_REPLACE_EXISTING);
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, PWSTR commandLine, int show) {
    struct Buffers* b = HeapAlloc(GetProcessHeap(), 0, sizeof *b);
    if (!b) return 1;
    BOOL ok = record(b);
    HeapFree(GetProcessHeap(), 0, b);
    return ok ? 0 : 1;
}
