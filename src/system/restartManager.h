// Which programs hold a file open, as the Restart Manager (rstrtmgr.dll,
// Vista and later) names them. The DLL is looked up at run time: Windows XP
// has none, and the program imports nothing that XP lacks.
#pragma once
#include <windows.h>
#include <restartmanager.h>

#include <string>
#include <vector>

// The four calls used. Tests set restartManagerApi to fakes: Wine's Restart
// Manager answers every file with an empty list.
struct RestartManagerApi {
    DWORD(WINAPI* startSession)(DWORD* session, DWORD flags, WCHAR* key);
    DWORD(WINAPI* endSession)(DWORD session);
    DWORD(WINAPI* registerResources)(DWORD session, UINT files, LPCWSTR* names, UINT processes,
                                     RM_UNIQUE_PROCESS* ids, UINT services, LPCWSTR* serviceNames);
    DWORD(WINAPI* getList)(DWORD session, UINT* needed, UINT* count, RM_PROCESS_INFO* info, DWORD* reasons);
};
// Null (the default): the calls of rstrtmgr.dll from the system folder.
extern const RestartManagerApi* restartManagerApi;

// The names of the programs that hold `path` open (the application name the
// Restart Manager gives, else the image file's name), without repeats; empty
// where there is no Restart Manager or it names none.
std::vector<std::wstring> programsHoldingFile(const std::wstring& path);
