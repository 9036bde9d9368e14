#include "app/logFile.h"

#include <windows.h>

#include <cwchar>
#include <string>

#include "system/Handles.h"

UnicodeString logLineText(const UnicodeString& text) {
    UnicodeString out;
    out.reserve(text.size());
    bool inBreak = false;
    for (wchar_t c : text) {
        if (c == L'\r' || c == L'\n') {
            if (!inBreak) out += L' ';
            inBreak = true;
            continue;
        }
        inBreak = false;
        out += c;
    }
    return out;
}

bool TLogFile::start(const UnicodeString& path, bool append) {
    path_ = path;
    failed_ = false;
    if (path_.empty()) return true;
    if (append) return true;  // the first line writes the mark if the file is new
    if (!write(UnicodeString(), true)) {
        failed_ = true;
        return false;
    }
    return true;
}

void TLogFile::line(const UnicodeString& text) {
    if (path_.empty()) return;
    SYSTEMTIME t;
    GetLocalTime(&t);
    wchar_t stamp[32];
    _snwprintf(stamp, 32, L"%04u-%02u-%02u %02u:%02u:%02u.%03u  ", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
               t.wSecond, t.wMilliseconds);
    if (!write(stamp + logLineText(text) + L"\r\n", false)) failed_ = true;
}

bool TLogFile::write(const UnicodeString& text, bool fresh) {
    // Opened for each line and shared: the first process and its elevated
    // copy write one file in turn, and a reader may watch it meanwhile.
    UniqueSnapshotHandle file(CreateFileW(path_.c_str(), fresh ? GENERIC_WRITE : FILE_APPEND_DATA,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          fresh ? CREATE_ALWAYS : OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    std::string bytes;
    LARGE_INTEGER size{};
    if (fresh || (GetFileSizeEx(file.get(), &size) && size.QuadPart == 0)) bytes = "\xEF\xBB\xBF";
    if (!text.empty()) {
        int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                    nullptr);
        std::string utf8(static_cast<size_t>(n), '\0');
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &utf8[0], n, nullptr, nullptr);
        bytes += utf8;
    }
    if (bytes.empty()) return true;
    DWORD written = 0;
    return WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}
