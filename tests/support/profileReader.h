// Reads ini files back through the platform's own profile reader, as the
// product's uninstaller does: one copy for unit and end-to-end tests.
#pragma once
#include <windows.h>

#include <cwchar>
#include <string>
#include <vector>

// A value of a profile file, read by the platform's own reader.
inline std::wstring profileValue(const std::wstring& file, const std::wstring& section, const std::wstring& key) {
    wchar_t buffer[2048] = {};
    GetPrivateProfileStringW(section.c_str(), key.c_str(), L"<missing>", buffer, 2048, file.c_str());
    return buffer;
}

// The "key=value" entries of one section, in file order.
inline std::vector<std::wstring> profileSection(const std::wstring& file, const std::wstring& section) {
    std::vector<wchar_t> buffer(32768, L'\0');
    DWORD n = GetPrivateProfileSectionW(section.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()),
                                        file.c_str());
    std::vector<std::wstring> out;
    for (const wchar_t* p = buffer.data(); p < buffer.data() + n && *p; p += wcslen(p) + 1) out.push_back(p);
    return out;
}

inline std::vector<std::wstring> profileSections(const std::wstring& file) {
    std::vector<wchar_t> buffer(32768, L'\0');
    DWORD n = GetPrivateProfileSectionNamesW(buffer.data(), static_cast<DWORD>(buffer.size()), file.c_str());
    std::vector<std::wstring> out;
    for (const wchar_t* p = buffer.data(); p < buffer.data() + n && *p; p += wcslen(p) + 1) out.push_back(p);
    return out;
}
