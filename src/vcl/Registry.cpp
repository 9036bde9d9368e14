#include "vcl/Registry.hpp"

#include <algorithm>
#include <vector>

bool TRegistry::OpenKey(const UnicodeString& key, bool canCreate) {
    CloseKey();
    HKEY opened = nullptr;
    LONG rc;
    if (canCreate)
        rc = RegCreateKeyExW(RootKey, key.c_str(), 0, nullptr, 0, access_, nullptr, &opened, nullptr);
    else
        rc = RegOpenKeyExW(RootKey, key.c_str(), 0, access_, &opened);
    if (rc != ERROR_SUCCESS) return false;
    current_ = opened;
    return true;
}

void TRegistry::CloseKey() {
    if (current_) RegCloseKey(current_);
    current_ = nullptr;
}

UnicodeString TRegistry::ReadString(const UnicodeString& name) const {
    if (!current_) return UnicodeString();
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(current_, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return UnicodeString();
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        throw ERegistryException(L"Ungültiger Datentyp für '" + name + L"'");
    // Rounded up: a writer that got the length wrong by one byte leaves an
    // odd size, which must still fit the buffer. A zero unit always follows.
    std::vector<wchar_t> data((size + 1) / sizeof(wchar_t) + 1, L'\0');
    DWORD bytes = static_cast<DWORD>((data.size() - 1) * sizeof(wchar_t));
    if (RegQueryValueExW(current_, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                         &bytes) != ERROR_SUCCESS)
        return UnicodeString();
    // Up to the first zero; a trailing half unit is no character.
    size_t units = bytes / sizeof(wchar_t);
    return UnicodeString(data.data(), std::find(data.data(), data.data() + units, L'\0') - data.data());
}
