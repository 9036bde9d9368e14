// TRegistry: one open key at a time, closed by CloseKey or the destructor.
#pragma once
#include <windows.h>

#include "vcl/Classes.hpp"

class TRegistry : public TObject {
public:
    explicit TRegistry(REGSAM access = KEY_ALL_ACCESS) : access_(access) {}
    ~TRegistry() override { CloseKey(); }
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    HKEY RootKey = HKEY_CURRENT_USER;
    // Opens `key` below RootKey with the access given at construction.
    bool OpenKey(const UnicodeString& key, bool canCreate);
    void CloseKey();
    // The value as text: missing gives the empty text; REG_SZ and
    // REG_EXPAND_SZ give their text up to the first zero, unexpanded. Any other
    // type raises ERegistryException.
    UnicodeString ReadString(const UnicodeString& name) const;

private:
    REGSAM access_;
    HKEY current_ = nullptr;
};
