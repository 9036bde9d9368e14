// The installation floor: the least a program does for the visible work of
// an installation run, from the click on "install" to the summary box. It
// waits with one window until the driver clicks (WM_COMMAND IDOK), then makes
// the folders, inflates the seven streams straight from its own image in 16
// KiB output chunks and writes them with WriteFile, writes the two settings
// files, the LISP script and the uninstall record, saves the three shortcuts
// through the shell's link object and shows one MessageBoxW. No temporary
// file, no check of the streams, no log, no C runtime streams: the driver
// times it like the setup program, from the click to the box.
//
// usage: floorInflate.exe INSTALL_DIR ALL_USERS
// INSTALL_DIR gets a backslash when it lacks one. ALL_USERS 1: the documents,
// the program group and the desktop of all users, as the setup program's
// run for all users; 0: the user's own. Like the setup program, it asks the
// shell for those folders after the click. The window's class is
// BenchFloorInstall; the exit code is 0 when everything was written, 1 when
// something failed, 2 on bad arguments.
#include <windows.h>
#include <shlobj.h>
#include <zlib.h>

#include <string>

#include "payload/payload.h"

namespace {

constexpr unsigned kChunk = 16384;
std::wstring installDir, documentsDir, programsDir, desktopDir;
bool allUsers = false, succeeded = false;

std::wstring specialFolder(int csidl) {
    wchar_t path[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path);
    return std::wstring(path) + L"\\";
}

// Creates `dir` (ending in a backslash) and its missing parents.
bool makeFolders(const std::wstring& dir) {
    for (size_t i = 3; i < dir.size(); ++i) {  // after "C:\"
        if (dir[i] != L'\\') continue;
        std::wstring part = dir.substr(0, i);
        if (!CreateDirectoryW(part.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
    }
    return true;
}

// Closes a file handle; empty at INVALID_HANDLE_VALUE.
struct FileHandle {
    HANDLE h;
    explicit FileHandle(HANDLE handle) : h(handle) {}
    ~FileHandle() {
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
};

bool inflateTo(const TPayloadEntry& entry, const std::wstring& path) {
    FileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                nullptr));
    if (file.h == INVALID_HANDLE_VALUE) return false;
    unsigned char out[kChunk];
    z_stream strm{};
    if (inflateInit(&strm) != Z_OK) return false;
    strm.next_in = const_cast<unsigned char*>(entry.data);
    strm.avail_in = static_cast<uInt>(entry.size);
    int ret = Z_OK;
    bool ok = true;
    do {
        strm.next_out = out;
        strm.avail_out = kChunk;
        ret = inflate(&strm, Z_NO_FLUSH);
        if (ret != Z_OK && ret != Z_STREAM_END) {
            ok = false;
            break;
        }
        DWORD have = kChunk - strm.avail_out, written = 0;
        if (have && (!WriteFile(file.h, out, have, &written, nullptr) || written != have)) {
            ok = false;
            break;
        }
    } while (ret != Z_STREAM_END);
    inflateEnd(&strm);
    return ok;
}

// A small text file in the ANSI code page, as the setup program writes them.
bool writeText(const std::wstring& path, const std::wstring& text) {
    std::string bytes(text.size() * 2, '\0');
    const int n = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &bytes[0],
                                      static_cast<int>(bytes.size()), nullptr, nullptr);
    FileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                nullptr));
    DWORD written = 0;
    return file.h != INVALID_HANDLE_VALUE && WriteFile(file.h, bytes.data(), n, &written, nullptr) &&
           written == static_cast<DWORD>(n);
}

// One shortcut with the properties that the setup program gives its links.
bool saveLink(const std::wstring& link, const std::wstring& target, const std::wstring& workingDir) {
    IShellLinkW* shellLink = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&shellLink))))
        return false;
    shellLink->SetPath(target.c_str());
    shellLink->SetIconLocation(target.c_str(), 0);
    shellLink->SetWorkingDirectory(workingDir.c_str());
    shellLink->SetDescription(L"Pelko IT Solutions LTD Arvex CAD software for ProgeCAD 2013");
    shellLink->SetHotkey(0x0377);
    shellLink->SetShowCmd(SW_SHOWNORMAL);
    IPersistFile* file = nullptr;
    bool ok = SUCCEEDED(shellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)));
    if (ok) {
        ok = SUCCEEDED(file->Save(link.c_str(), TRUE));
        file->Release();
    }
    shellLink->Release();
    return ok;
}

bool install() {
    const std::wstring levels = L"Pelko IT Solutions LTD\\Arvex\\";
    documentsDir = specialFolder(allUsers ? CSIDL_COMMON_DOCUMENTS : CSIDL_PERSONAL) + levels;
    programsDir = specialFolder(allUsers ? CSIDL_COMMON_PROGRAMS : CSIDL_PROGRAMS) + levels;
    desktopDir = specialFolder(allUsers ? CSIDL_COMMON_DESKTOPDIRECTORY : CSIDL_DESKTOPDIRECTORY);
    bool ok = makeFolders(installDir + L"support\\") && makeFolders(documentsDir) && makeFolders(programsDir);
    for (int i = 0; ok && i < payloadEntryCount; ++i) {
        const TPayloadEntry& e = payloadEntries[i];
        std::wstring name = e.tempName;
        name.resize(name.size() - 4);  // drop ".zip"
        ok = inflateTo(e, (e.target == TPayloadTarget::installFolder ? installDir : documentsDir) + name);
    }
    wchar_t cad[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, cad, MAX_PATH);
    std::wstring lisp = installDir;
    for (wchar_t& c : lisp)
        if (c == L'\\') c = L'/';
    ok = ok && writeText(installDir + L"arvex.ini", L"[PREFERENCES]\r\nALLUSERS=1\r\n") &&
         writeText(documentsDir + L"arvex.ini",
                   L"[PREFERENCES]\r\nEDITOR=\r\nEDITPARAMS=1\r\nASK_INFO=0\r\nUSE_INTERNAL_EDITOR=1\r\nCAD_APP=" +
                       std::wstring(cad) + L"\r\n[DEFAULTS]\r\nACTRECNO=1\r\n") &&
         writeText(documentsDir + L"arvex.lsp", L"(vmon)\r\n(arxload \"" + lisp + L"tolva.dll\")\r\n(princ)\r\n");
    if (ok && SUCCEEDED(CoInitialize(nullptr))) {
        const std::wstring program = installDir + L"Arvex.exe", uninstaller = installDir + L"ArvexUninst.exe";
        ok = saveLink(desktopDir + L"Arvex.lnk", program, installDir) &&
             saveLink(programsDir + L"Arvex.lnk", program, installDir) &&
             saveLink(programsDir + L"uninstall.lnk", uninstaller, L"c:\\");
        CoUninitialize();
    } else {
        ok = false;
    }
    return ok && writeText(installDir + L"unInstall.ini", L"[defaults]\r\ndocumentsPath=" + documentsDir +
                                                              L"\r\nprogramPath=" + installDir +
                                                              L"\r\nstartMenuPath=" + programsDir +
                                                              L"\r\ndesktopIcon=" + desktopDir + L"Arvex.lnk\r\n");
}

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
        succeeded = install();
        MessageBoxW(window, succeeded ? L"Arvex was installed successfully !" : L"Arvex was not installed",
                    L"Information", MB_OK | MB_ICONINFORMATION);
        DestroyWindow(window);
        return 0;
    }
    if (message == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    if (__argc != 3) return 2;
    installDir = __wargv[1];
    // A folder argument with its trailing backslash would escape the closing
    // quote on the command line, so callers may leave it off.
    if (installDir.empty() || installDir.back() != L'\\') installDir += L'\\';
    allUsers = __wargv[2][0] == L'1';
    WNDCLASSW wc{};
    wc.lpfnWndProc = windowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = L"BenchFloorInstall";
    if (!RegisterClassW(&wc)) return 1;
    HWND window = CreateWindowExW(0, wc.lpszClassName, L"Arvex", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CW_USEDEFAULT,
                                  CW_USEDEFAULT, 480, 360, nullptr, nullptr, instance, nullptr);
    if (!window) return 1;
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return succeeded ? 0 : 1;
}
