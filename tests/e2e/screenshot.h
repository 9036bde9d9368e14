// Screenshots of the wizard for people to look at (the README's pictures).
#pragma once
#include <string>

#include "hostShell.h"
#include "wizardSupport.h"

namespace wiz {

// The locale this run of a language test stands for.
inline std::string localeTag() {
    wchar_t tag[32] = {};
    DWORD n = GetEnvironmentVariableW(L"ARVEX_LOCALE", tag, 32);
    return (n > 0 && n < 32) ? narrow(tag) : std::string("session");
}

// Saves the wizard's window, frame included, from the screen to
// <build>/screenshots/<name>-<locale>.png, for people to look at.
inline bool screenshot(App& app, const std::string& name) {
    SetForegroundWindow(app.wizard());
    app.settle();
    RECT r{};
    GetWindowRect(app.wizard(), &r);
    std::string dir = std::string(ARVEX_BUILD_DIR) + "/screenshots";
    std::string file = dir + "/" + name + "-" + localeTag() + ".png";
    std::string geometry = std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top) + "+" +
                           std::to_string(r.left) + "+" + std::to_string(r.top);
    DeleteFileW(hostPathToWindows(file).c_str());
    if (!runOnHost("mkdir -p '" + dir + "' && import -window root -crop " + geometry + " +repage '" + file + "'"))
        return false;
    return GetFileAttributesW(hostPathToWindows(file).c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace wiz
