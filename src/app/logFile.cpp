#include "app/logFile.h"

#include <windows.h>
#include <shlobj.h>

#include <cwchar>
#include <string>

#include "install/folderRights.h"
#include "system/Handles.h"
#include "system/safeFiles.h"
#include "vcl/SysUtils.hpp"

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

UnicodeString fileIdentity(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!file || !GetFileInformationByHandle(file, &info)) return UnicodeString();
    wchar_t text[32];
    _snwprintf(text, 32, L"%08lX-%08lX%08lX", static_cast<unsigned long>(info.dwVolumeSerialNumber),
               static_cast<unsigned long>(info.nFileIndexHigh), static_cast<unsigned long>(info.nFileIndexLow));
    return text;
}

UnicodeString TLogFile::identity() const { return fileIdentity(file_.get()); }

bool TLogFile::start(const UnicodeString& path, bool append, const UnicodeString& firstRunFile,
                     bool judgeRights) {
    path_ = path;
    failed_ = false;
    linked_ = false;
    file_.reset();
    heldLevels_.release();
    if (path_.empty()) return true;
    // The log's folder may be one that other users write (a temp folder): a
    // level that is a link to some other place gets no line of this run, and
    // with administrator rights neither does a level that others could
    // change (and so swap for a link later).
    const UnicodeString folder = ExtractFilePath(path_);
    if (!firstLinkedLevel(folder).empty() ||
        (judgeRights && firstUnsafeLevel(folder, TWindowsFolders()).fault != LevelFault::none)) {
        linked_ = true;
        failed_ = true;
        return false;
    }
    heldLevels_.hold(folder);
    if (append && !firstRunFile.empty()) {
        // Only the very file that the first process made: whatever else has
        // the name now (a file that the limited first run could not replace,
        // one put there after it) never gets the elevated copy's lines.
        file_ = openPlainFile(path_, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE);
        if (file_ && lstrcmpiW(fileIdentity(file_.get()).c_str(), firstRunFile.c_str()) == 0) {
            if (writeMark()) return true;
        }
        file_.reset();
    }
    if (!createFresh()) {
        failed_ = true;
        return false;
    }
    return true;
}

bool TLogFile::createFresh() {
    // Whatever has the name is removed, and the log is a new file of the
    // run's own: a name planted there never takes the lines elsewhere.
    file_ = createFreshFile(path_, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_ATTRIBUTE_NORMAL);
    if (!file_ || !writeMark()) {
        file_.reset();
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

void TLogFile::box(TMsgDlgType type, const UnicodeString& text, const UnicodeString& answer) {
    const wchar_t* kind = type == mtError ? L"error" : type == mtInformation ? L"information"
                        : type == mtWarning ? L"warning" : L"confirmation";
    line(UnicodeString(L"box (") + kind + L"): " + text + (answer.empty() ? UnicodeString() : L" -> " + answer));
}

bool TLogFile::createMissing() {
    // Append access only, and shared: the first process and its elevated
    // copy both hold the file, and each line lands at its end whoever wrote
    // last; a reader may watch it meanwhile. Made only where the name is
    // free: a file that someone put there since is not this run's.
    file_ = createNewFile(path_, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_ATTRIBUTE_NORMAL);
    if (!file_) return false;
    if (!writeMark()) {
        file_.reset();
        return false;
    }
    return true;
}

bool TLogFile::writeMark() {
    LARGE_INTEGER size{};
    if (GetFileSizeEx(file_.get(), &size) && size.QuadPart == 0) {
        DWORD written = 0;
        if (!WriteFile(file_.get(), "\xEF\xBB\xBF", 3, &written, nullptr) || written != 3) return false;
    }
    return true;
}

bool TLogFile::write(const UnicodeString& text) {
    // A file that could not be opened is tried again for each line.
    if (linked_ || (!file_ && !createMissing())) return false;
    int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                nullptr);
    std::string utf8(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &utf8[0], n, nullptr, nullptr);
    DWORD written = 0;
    return WriteFile(file_.get(), utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr) &&
           written == utf8.size();
}

namespace {
std::vector<UnicodeString> takenOverLevels;
}  // namespace

const std::vector<UnicodeString>& logFolderLevelsTakenOver() { return takenOverLevels; }

const wchar_t* const kLogFolderRights = L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";

UnicodeString administratorsLogFolder() {
    const UnicodeString appData = installSpecialFolder(CSIDL_COMMON_APPDATA);
    if (appData.empty()) return UnicodeString();
    const UnicodeString levels[] = {companyName, productName, L"Logs"};
    UnicodeString folder = IncludeTrailingPathDelimiter(appData);
    for (const UnicodeString& level : levels) {
        folder += level;
        // Users may make folders in the application-data folder: one of them
        // may have made a level a link to some other place first.
        const DWORD attributes = linkLevelAttributes(folder.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES &&
            (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT)))
            return UnicodeString();
        // The company's and the product's levels, which only this program
        // should make: one that a user made first (and may change) is taken
        // over before anything is made below it.
        if (&level != &levels[2] && attributes != INVALID_FILE_ATTRIBUTES) {
            switch (takeOverLevel(folder)) {
            case TakeOver::notNeeded: break;
            case TakeOver::taken: takenOverLevels.push_back(folder); break;
            case TakeOver::failed: return UnicodeString();
            }
        }
        if (&level == &levels[2]) {
            if (!folderWithRights(folder, kLogFolderRights)) return UnicodeString();
        } else if (attributes == INVALID_FILE_ATTRIBUTES && !CreateDirectoryW(folder.c_str(), nullptr) &&
                   GetLastError() != ERROR_ALREADY_EXISTS) {
            return UnicodeString();
        }
        folder += L"\\";
    }
    return folder;
}
