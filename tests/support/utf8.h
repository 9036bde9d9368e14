// UTF-8 from the platform's UTF-16: on its own, because the test builds of
// the program write their trace files with it and link no other test code.
#pragma once
#include <windows.h>

#include <string>

// For failure messages and for comparing with UTF-8 files: umlauts and the
// like stay readable, and no two texts become one.
inline std::string narrow(const std::wstring& text) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                      nullptr);
    std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &out[0], n, nullptr, nullptr);
    return out;
}

// The other way; empty when the bytes are not UTF-8, so that a test that
// reads a broken file sees none of it.
inline std::wstring widen(const std::string& bytes) {
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()),
                                      nullptr, 0);
    std::wstring out(static_cast<size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), &out[0], n);
    return out;
}
