// Set-up shared by the contact-link tests: a browser that records how it was
// started (the cmdRecorder fixture, copied into a folder whose name has a
// blank, with a decoy named after the folder's first word beside it), the
// HTML and mail associations that lead to it, and a private temporary folder
// in which leftover probe files can be counted. Every registry key and value
// that a test changes is put back when its guard goes.
//
// Wine 8 looks up associations in HKEY_CLASSES_ROOT only (the per-user
// classes in HKCU\Software\Classes are not consulted by FindExecutableW), so
// the guards write there, which is the machine-wide classes key.
#pragma once
#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <map>
#include <string>
#include <vector>

#include "testSupport.h"

namespace browsertest {

using ::Record;

// The values (not the subkeys) of one registry key, restored on destruction:
// a key that did not exist is deleted again.
class RegistryKeyGuard {
public:
    RegistryKeyGuard(HKEY root, std::wstring key) : root_(root), key_(std::move(key)) {
        HKEY h = nullptr;
        existed_ = RegOpenKeyExW(root_, key_.c_str(), 0, KEY_READ, &h) == ERROR_SUCCESS;
        if (!existed_) return;
        for (DWORD i = 0;; ++i) {
            wchar_t name[16384];
            DWORD nameLen = 16384, type = 0, size = 0;
            if (RegEnumValueW(h, i, name, &nameLen, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) break;
            Value v{std::wstring(name, nameLen), type, std::vector<BYTE>(size)};
            DWORD got = size;
            RegQueryValueExW(h, v.name.c_str(), nullptr, nullptr, v.data.empty() ? nullptr : v.data.data(), &got);
            values_.push_back(std::move(v));
        }
        RegCloseKey(h);
    }
    ~RegistryKeyGuard() { restore(); }
    RegistryKeyGuard(const RegistryKeyGuard&) = delete;
    RegistryKeyGuard& operator=(const RegistryKeyGuard&) = delete;

    bool setDefault(const std::wstring& text, DWORD type = REG_SZ) {
        return write(L"", type, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }
    bool setDefaultDword(DWORD value) { return write(L"", REG_DWORD, &value, sizeof value); }
    // Leaves the key in place without a default value.
    void removeDefault() {
        HKEY h = create();
        if (!h) return;
        RegDeleteValueW(h, nullptr);
        RegCloseKey(h);
    }
    // Only for a leaf key: the guard brings back its values, not subkeys.
    void removeKey() { RegDeleteTreeW(root_, key_.c_str()); }

    void restore() {
        if (!existed_) {
            RegDeleteTreeW(root_, key_.c_str());
            return;
        }
        HKEY h = create();
        if (!h) return;
        // Values added meanwhile go; the saved ones come back as they were.
        for (;;) {
            wchar_t name[16384];
            DWORD nameLen = 16384;
            if (RegEnumValueW(h, 0, name, &nameLen, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
            if (RegDeleteValueW(h, name) != ERROR_SUCCESS) break;
        }
        for (const Value& v : values_)
            RegSetValueExW(h, v.name.c_str(), 0, v.type, v.data.empty() ? nullptr : v.data.data(),
                           static_cast<DWORD>(v.data.size()));
        RegCloseKey(h);
    }

private:
    struct Value {
        std::wstring name;
        DWORD type;
        std::vector<BYTE> data;
    };
    HKEY create() {
        HKEY h = nullptr;
        if (RegCreateKeyExW(root_, key_.c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &h, nullptr) !=
            ERROR_SUCCESS)
            return nullptr;
        return h;
    }
    bool write(const wchar_t* name, DWORD type, const void* data, DWORD size) {
        HKEY h = create();
        if (!h) return false;
        bool ok = RegSetValueExW(h, name, 0, type, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
        RegCloseKey(h);
        return ok;
    }

    HKEY root_;
    std::wstring key_;
    bool existed_ = false;
    std::vector<Value> values_;
};

// Writes the default value of `key`, creating the key.
inline bool writeDefault(HKEY root, const std::wstring& key, const std::wstring& text) {
    HKEY h = nullptr;
    if (RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr) != ERROR_SUCCESS)
        return false;
    bool ok = RegSetValueExW(h, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                             static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    RegCloseKey(h);
    return ok;
}

// What the program finds when it looks for a browser: the ".html" extension
// (the same key as ".HTML") with a test ProgID, and the "htmlfile" handler
// command. Both are put back as they were, and the ProgID deleted, when this
// object goes.
class BrowserRegistry {
public:
    static constexpr const wchar_t* kProgId = L"ArvexTest.HtmlPage";

    BrowserRegistry()
        : extension_(HKEY_CLASSES_ROOT, L".html"),
          htmlCommand_(HKEY_CLASSES_ROOT, L"htmlfile\\shell\\open\\command") {}
    // The ProgID is the tests' own name: it goes as a whole.
    ~BrowserRegistry() { RegDeleteTreeW(HKEY_CLASSES_ROOT, kProgId); }
    BrowserRegistry(const BrowserRegistry&) = delete;
    BrowserRegistry& operator=(const BrowserRegistry&) = delete;

    // ".html" opens with `program`, registered as a browser usually is: the
    // path quoted, the document as "%1".
    bool associate(const std::wstring& program) {
        return extension_.setDefault(kProgId) &&
               writeDefault(HKEY_CLASSES_ROOT, std::wstring(kProgId) + L"\\shell\\open\\command",
                            L"\"" + program + L"\" \"%1\"");
    }
    void noAssociation() { extension_.removeDefault(); }
    RegistryKeyGuard& htmlCommand() { return htmlCommand_; }

private:
    RegistryKeyGuard extension_;
    RegistryKeyGuard htmlCommand_;
};

inline std::wstring upper(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towupper(c));
    return text;
}

// A test's own tree: "<root>\Web Browser\browser.exe", the decoy
// "<root>\Web.exe" that an unquoted start of that path would run, the folder
// that receives the recorder's records, and an empty folder to serve as the
// program's temporary folder.
class RecorderTree {
public:
    explicit RecorderTree(const std::wstring& tag) : root_(freshTempDir(L"browser-" + tag)) {
        std::wstring recorder = buildDir() + L"\\fixtures\\cmdRecorder.exe";
        CreateDirectoryW((root_ + L"Web Browser").c_str(), nullptr);
        CreateDirectoryW(records().c_str(), nullptr);
        CreateDirectoryW(temp().c_str(), nullptr);
        ok_ = CopyFileW(recorder.c_str(), browser().c_str(), FALSE) &&
              CopyFileW(recorder.c_str(), decoy().c_str(), FALSE);
    }
    ~RecorderTree() { removeTree(root_.substr(0, root_.size() - 1)); }
    RecorderTree(const RecorderTree&) = delete;
    RecorderTree& operator=(const RecorderTree&) = delete;

    bool ok() const { return ok_; }
    std::wstring browser() const { return root_ + L"Web Browser\\browser.exe"; }
    std::wstring decoy() const { return root_ + L"Web.exe"; }
    std::wstring records() const { return root_ + L"records"; }
    std::wstring temp() const { return root_ + L"temp"; }

    // The records present now, in file-name order.
    std::vector<Record> recordsNow() const {
        std::vector<Record> out;
        for (const std::wstring& name : listFolder(records()))
            if (name.size() > 4 && name.compare(name.size() - 4, 4, L".rec") == 0)
                out.push_back(parseRecord(readFileBytes(records() + L"\\" + name)));
        return out;
    }
    // Polls until at least `count` records are there (or 30 s have gone).
    std::vector<Record> waitForRecords(size_t count) const {
        DWORD start = GetTickCount();
        std::vector<Record> now = recordsNow();
        while (now.size() < count && GetTickCount() - start < 30000) {
            Sleep(20);
            now = recordsNow();
        }
        return now;
    }
    void clearRecords() const {
        for (const std::wstring& name : listFolder(records())) DeleteFileW((records() + L"\\" + name).c_str());
    }

private:
    std::wstring root_;  // with a trailing backslash
    bool ok_ = false;
};

}  // namespace browsertest
