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
    file_.reset();
    if (path_.empty()) return true;
    if (!append) {
        // Emptied by a handle of its own: the one kept for the lines may only
        // append (see openForAppending).
        UniqueSnapshotHandle fresh(CreateFileW(path_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                               nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!fresh) {
            failed_ = true;
            return false;
        }
    }
    // The first line writes the mark if the file is new.
    if (!openForAppending() && !append) {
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
    if (!write(stamp + logLineText(text) + L"\r\n")) failed_ = true;
}

bool TLogFile::openForAppending() {
    // Append access only, and shared: the first process and its elevated
    // copy both hold the file, and each line lands at its end whoever wrote
    // last; a reader may watch it meanwhile.
    file_.reset(CreateFileW(path_.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file_) return false;
    LARGE_INTEGER size{};
    if (GetFileSizeEx(file_.get(), &size) && size.QuadPart == 0) {
        DWORD written = 0;
        if (!WriteFile(file_.get(), "\xEF\xBB\xBF", 3, &written, nullptr) || written != 3) return false;
    }
    return true;
}

bool TLogFile::write(const UnicodeString& text) {
    // A file that could not be opened is tried again for each line.
    if (!file_ && !openForAppending()) return false;
    int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                nullptr);
    std::string utf8(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &utf8[0], n, nullptr, nullptr);
    DWORD written = 0;
    return WriteFile(file_.get(), utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr) &&
           written == utf8.size();
}
