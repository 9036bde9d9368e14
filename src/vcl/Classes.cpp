/*
 * Keeps lines in memory and writes them out as one text converted by toAnsi, each line ended by CR
 * LF; failing to create or write the file throws.
 */
#include "vcl/Classes.hpp"

#include <windows.h>

#include "vcl/SysUtils.hpp"
#include "vcl/ownedResources.hpp"

int TStringList::Add(const UnicodeString& line) {
    items_.push_back(line);
    return Count() - 1;
}

UnicodeString TStringList::Text() const {
    UnicodeString text;
    for (const auto& line : items_) text += line + L"\r\n";
    return text;
}

void TStringList::SaveToFile(const UnicodeString& fileName) const {
    const UniqueFileHandle file(CreateFileW(fileName.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        // The platform library's own wording, which the wizard shows as it is.
        throw EFCreateError(FileCreateErrorText(fileName, GetLastError()));
    }
    AnsiString bytes = toAnsi(Text());
    DWORD written = 0;
    // An empty list skips the write: CREATE_ALWAYS has already emptied the file, and 0 written
    // matches 0 bytes.
    BOOL ok = bytes.empty() ||
              WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    // Taken before another call can replace the write's error code.
    DWORD err = GetLastError();
    if (!ok || written != bytes.size()) throw EInOutError(SysErrorMessage(err), err);
}
