// TIniFile over the Windows profile-file functions.
#pragma once
#include "vcl/Classes.hpp"

class TIniFile : public TObject {
public:
    explicit TIniFile(UnicodeString fileName) : fileName_(std::move(fileName)) {}
    const UnicodeString& FileName() const { return fileName_; }
    // Raises EIniFileException when Windows refuses the write.
    void WriteString(const UnicodeString& section, const UnicodeString& key,
                     const UnicodeString& value);
    UnicodeString ReadString(const UnicodeString& section, const UnicodeString& key,
                             const UnicodeString& defaultValue) const;

private:
    UnicodeString fileName_;
};
