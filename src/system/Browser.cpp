#include "system/Browser.h"

#include <shellapi.h>

#include "system/Handles.h"
#include "vcl/Registry.hpp"
#include "vcl/SysUtils.hpp"

ProbeCreateFn probeCreateFile = CreateFileW;

namespace {

// Deletes a file of ours when the scope ends, whichever way it ends.
class FileRemover {
public:
    explicit FileRemover(UnicodeString path) : path_(std::move(path)) {}
    ~FileRemover() { ::DeleteFileW(path_.c_str()); }
    FileRemover(const FileRemover&) = delete;
    FileRemover& operator=(const FileRemover&) = delete;

private:
    UnicodeString path_;
};

}  // namespace

UnicodeString findExecutableForExtension(UnicodeString extension) {
    // The platform's unique-name service creates its file itself, in the
    // user's own temporary folder; the probe beside it takes the same name
    // plus the extension. Creating the probe with CREATE_NEW is what makes it
    // ours: a file or link planted under that name makes the creation fail
    // instead of being opened, and is then neither used nor deleted.
    UnicodeString uniqueName = createTempFileName();
    FileRemover uniqueFile(uniqueName);
    UnicodeString probe = uniqueName + extension;
    UniqueSnapshotHandle created(probeCreateFile(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!created) return UnicodeString();
    created.reset();
    FileRemover probeFile(probe);

    wchar_t result[MAX_PATH] = {};
    auto code = reinterpret_cast<INT_PTR>(FindExecutableW(probe.c_str(), L"", result));
    return code > 32 ? UnicodeString(result) : UnicodeString();
}

UnicodeString getDefaultBrowserCommand(bool* handlerKeyMissing) {
    if (handlerKeyMissing) *handlerKeyMissing = false;
    UnicodeString program = findExecutableForExtension(L".HTML");
    // A path cannot hold a double quote, so quoting needs no escaping.
    if (!program.empty()) return L"\"" + program + L"\"";

    TRegistry registry(KEY_READ);
    registry.RootKey = HKEY_CLASSES_ROOT;
    if (!registry.OpenKey(kHtmlOpenCommandKey, false)) {
        if (handlerKeyMissing) *handlerKeyMissing = true;
        return UnicodeString();
    }
    return registry.ReadString(UnicodeString());
}

void startBrowser(const UnicodeString& command, const UnicodeString& address) {
    AnsiString line = toAnsi(command + L" " + address);
    WinExec(line.c_str(), SW_SHOW);
}

void openSupportMail() {
    UnicodeString link = UnicodeString(L"mailto:") + supportMailAddress + L"?subject=" + supportMailSubject;
    ShellExecuteW(nullptr, L"open", link.c_str(), nullptr, nullptr, SW_SHOW);
}
