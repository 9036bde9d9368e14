// File-system and string helpers with the VCL's names and semantics.
#pragma once
#include "vcl/System.hpp"

bool FileExists(const UnicodeString& path);
// A link (reparse point) to a folder counts as the folder.
bool DirectoryExists(const UnicodeString& path);
// Creates the folder and every missing parent; an existing folder counts as
// success. Raises EInOutError for an empty path, as the VCL does.
bool ForceDirectories(const UnicodeString& path);
// Windows' own DeleteFile is a macro for DeleteFileW; this overload takes our
// text type and reports success.
bool DeleteFileW(const UnicodeString& path);

UnicodeString IncludeTrailingPathDelimiter(const UnicodeString& path);
UnicodeString ExcludeTrailingPathDelimiter(const UnicodeString& path);
// Replaces the last extension (after the last '.' of the file-name part).
UnicodeString ChangeFileExt(const UnicodeString& path, const UnicodeString& ext);
// The folder part, up to and including the last '\' or ':'.
UnicodeString ExtractFilePath(const UnicodeString& path);
// The file-name part, after the last '\' or ':'.
UnicodeString ExtractFileName(const UnicodeString& path);
UnicodeString ExpandFileName(const UnicodeString& path);
// Lower-cases A..Z only, like the VCL's LowerCase: switch names and the
// word "second" compare the same in every locale.
UnicodeString LowerCase(const UnicodeString& text);
// Decimal text, no leading zeros, no grouping; IntToStr with a minus sign
// for a negative value, UIntToStr of a Windows error code as "%lu" gives it.
UnicodeString IntToStr(int value);
UnicodeString UIntToStr(unsigned value);
// The platform's text for an error code, without the trailing line break.
UnicodeString SysErrorMessage(unsigned long code);
// The library's text for a file that cannot be created (the one its
// EFCreateError carries), with the platform's reason for `code`.
UnicodeString FileCreateErrorText(const UnicodeString& fileName, unsigned long code);

enum TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };
// ffFixed: the value rounded to `precision` significant digits, written with
// `digits` decimals and the user's decimal separator.
UnicodeString FloatToStrF(double value, TFloatFormat format, int precision, int digits);
// The user's decimal separator (LOCALE_SDECIMAL), '.' when none is set.
wchar_t userDecimalSeparator();

// A new, empty, uniquely named file in the user's temporary folder. Raises
// EInOutError when no such file can be made.
UnicodeString createTempFileName();
