/*
 * Checks how readRegistryString turns a key's default value into text, against real keys in a
 * scratch tree that each test process names by its own id. The helpers store raw bytes with a
 * length of the test's choosing, so that values with odd or unterminated data can be made. String
 * types must give text, with an empty result where there is no value or no key; other types must
 * raise ERegistryException and leave no handle open.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "system/registryRead.h"
#include "vcl/Registry.hpp"
#include "handleCount.h"
#include "testSupport.h"

namespace {

// A scratch tree below HKCU\Software\ArvexTest, removed again.
class RegistryRead : public ::testing::Test {
protected:
    void SetUp() override { base_ = L"Software\\ArvexTest\\helper-" + std::to_wstring(GetCurrentProcessId()); }
    void TearDown() override {
        RegDeleteTreeW(HKEY_CURRENT_USER, base_.c_str());
        // RegDeleteKeyW refuses a key that still has subkeys, so the own tree goes first and the
        // shared parent stays while another process has one there.
        RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\ArvexTest");  // only if nobody else uses it
    }
    // Creates `sub` and, unless `type` is REG_NONE, its default value.
    std::wstring key(const std::wstring& sub, DWORD type = REG_NONE, const void* data = nullptr, DWORD bytes = 0) {
        std::wstring path = base_ + L"\\" + sub;
        HKEY k = nullptr;
        // EXPECT and not ASSERT, which gtest allows only in functions that return void.
        EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr),
                  ERROR_SUCCESS);
        if (type != REG_NONE) RegSetValueExW(k, nullptr, 0, type, static_cast<const BYTE*>(data), bytes);
        RegCloseKey(k);
        return path;
    }
    std::wstring keyWithText(const std::wstring& sub, DWORD type, const std::wstring& text) {
        // The size counts the terminating zero, in bytes: "t" is stored as (1 + 1) * 2 = 4.
        return key(sub, type, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }
    std::wstring base_;
};

TEST_F(RegistryRead, DefaultValueAsText) {
    const wchar_t zeroInside[] = L"abc\0def";
    const wchar_t unterminated[] = {L'a', L'b', L'c'};
    std::wstring named = key(L"onlyNamed");
    HKEY k = nullptr;
    RegOpenKeyExW(HKEY_CURRENT_USER, named.c_str(), 0, KEY_WRITE, &k);
    // Only a named value is written, so the key exists while its default value stays unset.
    RegSetValueExW(k, L"other", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"x"), 4);
    RegCloseKey(k);

    struct Row {
        const char* name;
        std::wstring keyPath, expected;
    };
    // The initialisers create every key before the first read. A character takes two bytes, so
    // "abc" with its zero needs 8: 7 bytes still hold all three letters, 5 hold two and half of
    // the third, which is dropped, and 1 holds none.
    const Row rows[] = {
        {"REG_SZ", keyWithText(L"sz", REG_SZ, L"\"C:\\Program Files\\progeCAD\\icad.exe\" \"%1\""),
         L"\"C:\\Program Files\\progeCAD\\icad.exe\" \"%1\""},
        {"REG_EXPAND_SZ stays unexpanded", keyWithText(L"expand", REG_EXPAND_SZ, L"%SystemRoot%\\x.exe %1"),
         L"%SystemRoot%\\x.exe %1"},
        {"embedded zero ends the text", key(L"zero", REG_SZ, zeroInside, sizeof zeroInside), L"abc"},
        {"data without terminating zero", key(L"unterminated", REG_SZ, unterminated, sizeof unterminated), L"abc"},
        // Lengths written off by one byte: the text up to its first zero.
        {"odd size, half of the terminating zero", key(L"odd7", REG_SZ, L"abc", 7), L"abc"},
        {"odd size, one byte past the terminating zero", key(L"odd9", REG_SZ, L"abc\0x", 9), L"abc"},
        {"odd size, half of the last character", key(L"odd5", REG_SZ, L"abc", 5), L"ab"},
        {"odd size, expandable", key(L"odd7x", REG_EXPAND_SZ, L"%a%", 7), L"%a%"},
        {"one byte", key(L"odd1", REG_SZ, L"a", 1), L""},
        {"empty default value", keyWithText(L"empty", REG_SZ, L""), L""},
        {"default value of zero bytes", key(L"zeroBytes", REG_SZ, L"", 0), L""},
        {"no default value", named, L""},
        {"missing key", base_ + L"\\missing\\deeper", L""},
        {"key path with a trailing backslash", keyWithText(L"trail", REG_SZ, L"t") + L"\\", L"t"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(readRegistryString(HKEY_CURRENT_USER, row.keyPath), row.expected) << row.name;
}

TEST_F(RegistryRead, NonStringDefaultValueRaisesAndClosesTheKey) {
    DWORD number = 7;
    const BYTE bytes[] = {1, 2, 3};
    const wchar_t multi[] = L"a\0b\0";
    const std::wstring paths[] = {key(L"dword", REG_DWORD, &number, sizeof number),
                                  key(L"binary", REG_BINARY, bytes, sizeof bytes),
                                  key(L"multi", REG_MULTI_SZ, multi, sizeof multi)};
    // The first exception of a process sets up the runtime's unwinding
    // state, handles included; only what follows counts.
    try {
        throw ERegistryException(L"warm-up");
    } catch (const ERegistryException&) {
    }
    for (const auto& path : paths) {
        // Counted anew for each path, after its key was made and closed, so a difference can be
        // put down to this one read.
        int before = ownHandleCount();
        ASSERT_GT(before, 0);
        EXPECT_THROW(readRegistryString(HKEY_CURRENT_USER, path), ERegistryException) << narrow(path);
        int after = ownHandleCount();
        EXPECT_EQ(after, before) << "key left open: " << narrow(path);
    }
}

}  // namespace
