/*
 * Asks the Restart Manager which processes use one file and reduces its answer to distinct names.
 * A table of calls set by the caller is used as it is; otherwise one is filled from the DLL for
 * this call alone. Both ways run the same session: start, register the file, fetch the list, end.
 * A failed step leaves the result empty or shorter and reports no error.
 */
#include "system/restartManager.h"

#include <algorithm>

#include "system/Handles.h"
#include "system/SystemLibrary.h"

const RestartManagerApi* restartManagerApi = nullptr;

namespace {

std::wstring imageName(DWORD processId) {
    UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    if (!process) return {};
    wchar_t path[MAX_PATH * 2] = {};
    DWORD size = MAX_PATH * 2;
    using QueryFn = BOOL(WINAPI*)(HANDLE, DWORD, LPWSTR, PDWORD);
    // Vista and later, like the Restart Manager itself.
    auto query = exportAs<QueryFn>(kernel32Export("QueryFullProcessImageNameW"));
    if (!query || !query(process.get(), 0, path, &size)) return {};
    const wchar_t* name = wcsrchr(path, L'\\');
    return name ? name + 1 : path;
}

std::vector<std::wstring> holdersThrough(const RestartManagerApi& api, const std::wstring& path) {
    std::vector<std::wstring> names;
    DWORD session = 0;
    WCHAR key[CCH_RM_SESSION_KEY + 1] = {};
    if (api.startSession(&session, 0, key) != ERROR_SUCCESS) return names;
    LPCWSTR files[] = {path.c_str()};
    std::vector<RM_PROCESS_INFO> info;
    if (api.registerResources(session, 1, files, 0, nullptr, 0, nullptr) == ERROR_SUCCESS) {
        // The list can grow between the two calls; a few tries are enough.
        for (int attempt = 0; attempt < 3; ++attempt) {
            // The first pass offers no room: with two holders it gets ERROR_MORE_DATA and `needed`
            // 2, and the second pass offers two entries.
            UINT needed = 0, count = static_cast<UINT>(info.size());
            DWORD reasons = 0;
            DWORD rc = api.getList(session, &needed, &count, info.empty() ? nullptr : info.data(), &reasons);
            if (rc == ERROR_SUCCESS) {
                // `count` now tells how many entries were filled; if a holder has gone since, the
                // blank rest is cut off.
                info.resize(count);
                break;
            }
            info.clear();
            if (rc != ERROR_MORE_DATA) break;
            info.resize(needed);
        }
    }
    // Every path after a successful start must reach this, so the loop breaks and never returns.
    api.endSession(session);
    for (const RM_PROCESS_INFO& p : info) {
        // After three ERROR_MORE_DATA answers the entries are still zeroed: no name and process 0,
        // which cannot be opened, so they add nothing.
        std::wstring name = p.strAppName;
        if (name.empty()) name = imageName(p.Process.dwProcessId);
        if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    return names;
}

}  // namespace

std::vector<std::wstring> programsHoldingFile(const std::wstring& path) {
    if (restartManagerApi) return holdersThrough(*restartManagerApi, path);
    // `module` must outlive the call to holdersThrough, because the pointers in `api` lead into
    // this DLL.
    UniqueModule module = loadSystemLibrary(L"rstrtmgr.dll");
    if (!module) return {};
    RestartManagerApi api{};
    api.startSession = exportAs<decltype(api.startSession)>(GetProcAddress(module.get(), "RmStartSession"));
    api.endSession = exportAs<decltype(api.endSession)>(GetProcAddress(module.get(), "RmEndSession"));
    api.registerResources =
        exportAs<decltype(api.registerResources)>(GetProcAddress(module.get(), "RmRegisterResources"));
    api.getList = exportAs<decltype(api.getList)>(GetProcAddress(module.get(), "RmGetList"));
    if (!api.startSession || !api.endSession || !api.registerResources || !api.getList) return {};
    return holdersThrough(api, path);
}
