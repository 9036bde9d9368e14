#include "system/Browser.h"

#include <shellapi.h>

#include "system/Handles.h"
#include "system/trace.h"
#include "system/desktopShell.h"
#include "system/elevation.h"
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
    UniqueFileHandle created(probeCreateFile(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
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
    // Elevated, the merged classes view would hand this process a command
    // that the user (or anything running as the user) put into
    // HKCU\Software\Classes: only the machine's own classes count then.
    const bool machineOnly = processIsElevated();
    UnicodeString program = machineOnly ? machineAssociatedProgram(L".html") : findExecutableForExtension(L".HTML");
    // A path cannot hold a double quote, so quoting needs no escaping.
    if (!program.empty()) return L"\"" + program + L"\"";

    TRegistry registry(KEY_READ);
    registry.RootKey = machineOnly ? HKEY_LOCAL_MACHINE : HKEY_CLASSES_ROOT;
    if (!registry.OpenKey(machineOnly ? kMachineClassesKey + UnicodeString(kHtmlOpenCommandKey)
                                      : UnicodeString(kHtmlOpenCommandKey),
                          false)) {
        if (handlerKeyMissing) *handlerKeyMissing = true;
        return UnicodeString();
    }
    return registry.ReadString(UnicodeString());
}

UnicodeString commandProgram(const UnicodeString& command, UnicodeString* rest) {
    size_t start = command.find_first_not_of(L' ');
    if (start == UnicodeString::npos) {
        if (rest) rest->clear();
        return UnicodeString();
    }
    size_t end;
    UnicodeString program;
    if (command[start] == L'"') {
        end = command.find(L'"', start + 1);
        program = command.substr(start + 1, end == UnicodeString::npos ? UnicodeString::npos : end - start - 1);
        if (end != UnicodeString::npos) ++end;
    } else {
        // Unquoted, a path may still hold blanks ("C:\Program Files\Web\web.exe %1"):
        // it runs up to its ".exe", where it has one.
        // Upper-cased in place, character for character, so that positions
        // stay those of the command.
        UnicodeString upper = command;
        CharUpperBuffW(&upper[0], static_cast<DWORD>(upper.size()));
        const size_t exe = upper.find(L".EXE", start);
        end = exe != UnicodeString::npos && (exe + 4 == upper.size() || upper[exe + 4] == L' ')
                  ? exe + 4
                  : command.find(L' ', start);
        program = command.substr(start, end == UnicodeString::npos ? UnicodeString::npos : end - start);
    }
    if (rest) {
        const size_t next = end == UnicodeString::npos ? UnicodeString::npos : command.find_first_not_of(L' ', end);
        *rest = next == UnicodeString::npos ? UnicodeString() : command.substr(next);
    }
    return program;
}

UnicodeString machineAssociatedProgram(const UnicodeString& extension) {
    TRegistry classes(KEY_READ);
    classes.RootKey = HKEY_LOCAL_MACHINE;
    if (!classes.OpenKey(kMachineClassesKey + extension, false)) return UnicodeString();
    const UnicodeString progId = classes.ReadString(UnicodeString());
    classes.CloseKey();
    if (progId.empty()) return UnicodeString();
    if (!classes.OpenKey(kMachineClassesKey + progId + L"\\shell\\open\\command", false)) return UnicodeString();
    return commandProgram(classes.ReadString(UnicodeString()), nullptr);
}

void startBrowser(const UnicodeString& command, const UnicodeString& address) {
    switch (userStartRoute()) {
    case UserStart::direct: {
        AnsiString line = toAnsi(command + L" " + address);
        WinExec(line.c_str(), SW_SHOW);
        return;
    }
    case UserStart::desktopShell:
        // Explorer, as the user, opens the address in the user's own default
        // browser. A command of the registry is a template ("%1" and all)
        // that only the shell knows how to fill, and the machine's one is
        // not the browser that the user chose.
        startThroughDesktopShell(address, UnicodeString(), UnicodeString(), SW_SHOW);
        return;
    case UserStart::none:
        break;
    }
    traceLog(L"startBrowser():no desktop shell to start the browser as the user", 0);
}

void openSupportMail() {
    UnicodeString link = UnicodeString(L"mailto:") + supportMailAddress + L"?subject=" + supportMailSubject;
    switch (userStartRoute()) {
    case UserStart::direct:
        ShellExecuteW(nullptr, L"open", link.c_str(), nullptr, nullptr, SW_SHOW);
        return;
    case UserStart::desktopShell:
        // Explorer, as the user, looks up the mail program.
        startThroughDesktopShell(link, UnicodeString(), UnicodeString(), SW_SHOW);
        return;
    case UserStart::none:
        break;
    }
    traceLog(L"openSupportMail():no desktop shell to open the mail link as the user", 0);
}
