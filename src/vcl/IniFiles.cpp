/*
 * Reads and writes single profile-file values, passing the stored file name to Windows on each
 * call, so the object holds no open file.
 */
#include "vcl/IniFiles.hpp"

#include <windows.h>

void TIniFile::WriteString(const UnicodeString& section, const UnicodeString& key,
                           const UnicodeString& value) {
    // An empty value still passes a non-null pointer, so the key stays with empty text; null would
    // delete it.
    if (!WritePrivateProfileStringW(section.c_str(), key.c_str(), value.c_str(), fileName_.c_str()))
        throw EIniFileException(L"Unable to write to " + fileName_);
}

UnicodeString TIniFile::ReadString(const UnicodeString& section, const UnicodeString& key,
                                   const UnicodeString& defaultValue) const {
    std::wstring buffer(2048, L'\0');
    DWORD n = GetPrivateProfileStringW(section.c_str(), key.c_str(), defaultValue.c_str(),
                                       &buffer[0], static_cast<DWORD>(buffer.size()),
                                       fileName_.c_str());
    // The count leaves out the terminating zero: for "abc" n is 3, and the 2048 units shrink to
    // three.
    buffer.resize(n);
    return buffer;
}
