#include "install/iniSectionWriter.h"

#include <windows.h>

#include "lang/catalogue.h"
#include "system/Handles.h"

UnicodeString cannotWriteInto(const UnicodeString& fileName) {
    UnicodeString text = stringRes[msgCannotWriteInto];
    const size_t at = text.find(L"%s");
    if (at != UnicodeString::npos) text.replace(at, 2, fileName);
    return text;
}

namespace {

bool hasByteOrderMark(const std::string& bytes) {
    auto startsWith = [&](const char* mark, size_t n) {
        return bytes.size() >= n && bytes.compare(0, n, mark, n) == 0;
    };
    // UTF-16LE, UTF-16BE, UTF-8: the profile functions keep each of them.
    return startsWith("\xFF\xFE", 2) || startsWith("\xFE\xFF", 2) || startsWith("\xEF\xBB\xBF", 3);
}

bool writeAllAt0(HANDLE file, const std::string& bytes) {
    if (SetFilePointer(file, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return false;
    DWORD written = 0;
    if (!bytes.empty() &&
        (!WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
         written != bytes.size()))
        return false;
    return SetEndOfFile(file) != FALSE;
}

// Profile files are small; anything larger is left as it is.
const LONGLONG kMaxConvertedSize = 16 * 1024 * 1024;

// Turns the profile file into UTF-16LE with a byte-order mark, its content
// unchanged as the profile functions read it (ANSI code page); a missing file
// is created holding the mark alone. Best effort: when this fails, the write
// that follows behaves as it would have without it, and reports its own error.
void makeUnicodeProfile(const UnicodeString& fileName) {
    // A name without a folder means the Windows folder to the profile
    // functions but the current folder to CreateFile: leave such files alone.
    if (fileName.find_first_of(L"\\/") == UnicodeString::npos) return;
    UniqueFileHandle file(CreateFileW(fileName.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                           nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size) || size.QuadPart > kMaxConvertedSize) return;
    std::string old(static_cast<size_t>(size.QuadPart), '\0');
    DWORD got = 0;
    if (!old.empty() &&
        (!ReadFile(file.get(), &old[0], static_cast<DWORD>(old.size()), &got, nullptr) ||
         got != old.size()))
        return;
    if (hasByteOrderMark(old)) return;

    UnicodeString text = fromAnsi(old);
    std::string converted("\xFF\xFE", 2);
    converted.append(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
    // A short write (disk full) must not leave half a file behind: put the
    // old bytes back, which fit where they were.
    if (!writeAllAt0(file.get(), converted)) writeAllAt0(file.get(), old);
}

}  // namespace

TReadStringListFromIniFile::TReadStringListFromIniFile(const UnicodeString& fileName, const UnicodeString& section,
                                                       std::function<void(const UnicodeString&)> report)
    : section_(section), fileName_(fileName), report_(std::move(report)) {
    if (fileName_.empty()) return;
    try {
        iniFile_.reset(new TIniFile(fileName_));
    } catch (const EIniFileException& e) {
        report_(e.Message);
    }
}

UnicodeString TReadStringListFromIniFile::readValue(const UnicodeString& key) const {
    return iniFile_ ? iniFile_->ReadString(section_, key, UnicodeString()) : UnicodeString();
}

TReadStringListFromIniFile::~TReadStringListFromIniFile() = default;

bool TReadStringListFromIniFile::writeValue(const UnicodeString& key, const UnicodeString& value) {
    if (!iniFile_) return false;
    if (!survivesAnsiCodePage(section_) || !survivesAnsiCodePage(key) ||
        !survivesAnsiCodePage(value))
        makeUnicodeProfile(fileName_);
    try {
        iniFile_->WriteString(section_, key, value);
    } catch (const EIniFileException&) {
        report_(cannotWriteInto(fileName_));
        return false;
    }
    return true;
}
