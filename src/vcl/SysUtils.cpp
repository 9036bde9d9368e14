#include "vcl/SysUtils.hpp"

#include <windows.h>

#include <cmath>
#include <cstdio>

#include "vcl/ownedResources.hpp"

bool FileExists(const UnicodeString& path) {
    DWORD attr = GetFileAttributesW(path.c_str());
    return attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(const UnicodeString& path) {
    if (path.empty()) return false;
    DWORD attr = GetFileAttributesW(path.c_str());
    return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY);
}

bool ForceDirectories(const UnicodeString& path) {
    if (path.empty()) throw EInOutError(L"Verzeichnis kann nicht erstellt werden", ERROR_BAD_PATHNAME);
    UnicodeString dir = ExcludeTrailingPathDelimiter(path);
    // A drive ("C:") or a share root ends the recursion; it exists or it doesn't.
    if (dir.size() < 3 || DirectoryExists(dir)) return DirectoryExists(IncludeTrailingPathDelimiter(dir));
    UnicodeString parent = ExtractFilePath(dir);
    if (parent == dir) return false;
    if (!parent.empty() && parent != dir && !ForceDirectories(parent)) return false;
    if (CreateDirectoryW(dir.c_str(), nullptr)) return true;
    // ERROR_ALREADY_EXISTS also comes for a file of that name, which is no folder.
    return GetLastError() == ERROR_ALREADY_EXISTS && DirectoryExists(dir);
}

bool DeleteFileW(const UnicodeString& path) { return ::DeleteFileW(path.c_str()) != 0; }

UnicodeString IncludeTrailingPathDelimiter(const UnicodeString& path) {
    if (!path.empty() && path.back() == L'\\') return path;
    return path + L'\\';
}

UnicodeString ExcludeTrailingPathDelimiter(const UnicodeString& path) {
    if (!path.empty() && path.back() == L'\\') return path.substr(0, path.size() - 1);
    return path;
}

UnicodeString ExtractFilePath(const UnicodeString& path) {
    size_t pos = path.find_last_of(L"\\:");
    return pos == UnicodeString::npos ? UnicodeString() : path.substr(0, pos + 1);
}

UnicodeString ExtractFileName(const UnicodeString& path) {
    size_t pos = path.find_last_of(L"\\:");
    return pos == UnicodeString::npos ? path : path.substr(pos + 1);
}

UnicodeString ChangeFileExt(const UnicodeString& path, const UnicodeString& ext) {
    size_t pos = path.find_last_of(L".\\:");
    if (pos == UnicodeString::npos || path[pos] != L'.') return path + ext;
    return path.substr(0, pos) + ext;
}

UnicodeString ExpandFileName(const UnicodeString& path) {
    if (path.empty()) return path;
    DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (n == 0) return path;
    UnicodeString out(n, L'\0');
    n = GetFullPathNameW(path.c_str(), n, &out[0], nullptr);
    out.resize(n);
    return out;
}

UnicodeString LowerCase(const UnicodeString& text) {
    UnicodeString out(text);
    for (auto& c : out)
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c + (L'a' - L'A'));
    return out;
}

UnicodeString UIntToStr(unsigned value) {
    // Digit by digit: the C runtime's formatter is not needed for this, and
    // the standard names would pull in MinGW's replacement printf.
    wchar_t digits[10];
    wchar_t* const end = digits + 10;
    wchar_t* first = end;
    do {
        *--first = static_cast<wchar_t>(L'0' + value % 10);
        value /= 10;
    } while (value != 0);
    return UnicodeString(first, end);
}

UnicodeString IntToStr(int value) {
    // The magnitude as unsigned, so that the most negative int has one too.
    if (value < 0) return L"-" + UIntToStr(0u - static_cast<unsigned>(value));
    return UIntToStr(static_cast<unsigned>(value));
}

UnicodeString SysErrorMessage(unsigned long code) {
    LocalMemory<wchar_t> buffer;
    DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, 0, reinterpret_cast<LPWSTR>(buffer.put()), 0, nullptr);
    UnicodeString text = n && buffer.get() ? UnicodeString(buffer.get(), n) : UnicodeString();
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
        text.pop_back();
    return text;
}

UnicodeString FileCreateErrorText(const UnicodeString& fileName, unsigned long code) {
    return L"Datei \"" + fileName + L"\" kann nicht erstellt werden. " + SysErrorMessage(code);
}

wchar_t userDecimalSeparator() {
    wchar_t sep[8] = {};
    if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, sep, 8) > 1) return sep[0];
    return L'.';
}

namespace {

// 10 to an integral power by multiplication: std::pow would pull in MinGW's
// own pow and its helpers, 3 KB of the exe. Exact up to 10^22 (every product
// is a double); beyond that the last bit may differ from pow's, which no
// shown digit notices.
double powerOfTen(int exponent) {
    double result = 1.0;
    for (int i = exponent < 0 ? -exponent : exponent; i > 0; --i) result *= 10.0;
    return exponent < 0 ? 1.0 / result : result;
}

}  // namespace

UnicodeString FloatToStrF(double value, TFloatFormat format, int precision, int digits) {
    // The C runtime's _snprintf throughout: the standard names would pull in
    // MinGW's replacement printf and strtod, about 40 KB.
    char buf[64] = {};
    if (format == ffFixed && std::isfinite(value)) {
        // Round to `precision` significant digits first, as the VCL does, then
        // print with `digits` decimals.
        double rounded = value;
        if (value != 0.0 && precision > 0) {
            int exponent = static_cast<int>(std::floor(std::log10(std::fabs(value))));
            double scale = powerOfTen(precision - 1 - exponent);
            rounded = std::round(value * scale) / scale;
        }
        if (std::fabs(rounded) >= powerOfTen(precision))
            _snprintf(buf, sizeof buf - 1, "%.*E", precision > 0 ? precision - 1 : 0, value);
        else
            _snprintf(buf, sizeof buf - 1, "%.*f", digits, rounded);
    } else {
        _snprintf(buf, sizeof buf - 1, "%.*g", precision, value);
    }
    UnicodeString out;
    wchar_t sep = userDecimalSeparator();
    for (const char* p = buf; *p; ++p) out += (*p == '.') ? sep : static_cast<wchar_t>(*p);
    return out;
}

UnicodeString createTempFileName() {
    wchar_t dir[MAX_PATH + 1] = {};
    wchar_t name[MAX_PATH] = {};
    DWORD n = GetTempPathW(MAX_PATH + 1, dir);
    if (n == 0 || n > MAX_PATH || GetTempFileNameW(dir, L"tmp", 0, name) == 0) {
        DWORD err = GetLastError();
        throw EInOutError(SysErrorMessage(err), err);
    }
    return name;
}
