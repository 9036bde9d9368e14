// Key-by-key writer for one section of an ini file (used for the uninstall record).
#pragma once
#include <functional>
#include <memory>

#include "vcl/IniFiles.hpp"
#include "vcl/System.hpp"

// The catalogue's text for a settings or record file that Windows refuses
// to write, with its path.
UnicodeString cannotWriteInto(const UnicodeString& fileName);

class TReadStringListFromIniFile {
public:
    // Keeps both names; makes the ini-file object only for a non-empty file
    // name. Does not touch the file. The text of every ini-file error goes to
    // `report`: the caller tells its user, this class shows nothing.
    TReadStringListFromIniFile(const UnicodeString& fileName, const UnicodeString& section,
                               std::function<void(const UnicodeString&)> report);
    ~TReadStringListFromIniFile();
    TReadStringListFromIniFile(const TReadStringListFromIniFile&) = delete;
    TReadStringListFromIniFile& operator=(const TReadStringListFromIniFile&) = delete;

    // Sets `key` to `value` in the section, creating the file and the section
    // when needed and keeping everything else in the file. False without an
    // ini-file object, or when Windows refuses the write (the error has then
    // been handed to the report).
    //
    // Windows writes a new profile file in the ANSI code page and keeps the
    // code page of an existing one, so a value outside that code page (a
    // Cyrillic user name in a documents path under code page 1252) would be
    // stored as '?'. For such a value the file is first made UTF-16LE with a
    // byte-order mark, which the profile functions then keep; readers through
    // GetPrivateProfileStringW get the text back unchanged. Files that only
    // ever receive ANSI-safe text stay ANSI.
    bool writeValue(const UnicodeString& key, const UnicodeString& value);

    // The value of `key` in the section as the profile functions read it;
    // empty without an ini-file object.
    UnicodeString readValue(const UnicodeString& key) const;

private:
    std::unique_ptr<TIniFile> iniFile_;  // null when it could not be made
    UnicodeString section_;
    UnicodeString fileName_;
    std::function<void(const UnicodeString&)> report_;
};
