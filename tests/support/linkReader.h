// Reads a shell link file back through the shell's own link object in this
// process, not through the program's link writer. Unit and end-to-end tests
// share it.
#pragma once
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <string>

#include "system/ComHolders.h"
#include "testSupport.h"

struct LoadedLink {
    bool loaded = false;
    std::wstring target, arguments, workingFolder, description, iconFile;
    int iconIndex = -1;
    WORD hotkey = 0;
    int showCommand = 0;
};

inline LoadedLink loadLink(const std::wstring& path) {
    ComApartment com;
    LoadedLink out;
    ComRef<IShellLinkW> link;
    ComRef<IPersistFile> file;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.out())) ||
        FAILED(link->QueryInterface(IID_IPersistFile, file.out())) || FAILED(file->Load(path.c_str(), STGM_READ)))
        return out;
    out.loaded = true;
    wchar_t buffer[INFOTIPSIZE] = {};
    if (link->GetPath(buffer, MAX_PATH, nullptr, SLGP_RAWPATH) == S_OK) out.target = buffer;
    buffer[0] = 0;
    if (SUCCEEDED(link->GetArguments(buffer, INFOTIPSIZE))) out.arguments = buffer;
    buffer[0] = 0;
    if (SUCCEEDED(link->GetWorkingDirectory(buffer, MAX_PATH))) out.workingFolder = buffer;
    buffer[0] = 0;
    if (SUCCEEDED(link->GetDescription(buffer, INFOTIPSIZE))) out.description = buffer;
    buffer[0] = 0;
    if (SUCCEEDED(link->GetIconLocation(buffer, MAX_PATH, &out.iconIndex))) out.iconFile = buffer;
    // Wine's link loader answers SW_SHOWNORMAL whatever was saved, so show
    // command and hotkey come from the file's header (ShowCommand at 0x3C,
    // HotKey at 0x40, little-endian).
    const std::string bytes = readFileBytes(path);
    if (bytes.size() >= 0x4C && bytes[0] == 0x4C) {
        auto at = [&](size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[i])); };
        out.showCommand = static_cast<int>(at(0x3C) | at(0x3D) << 8 | at(0x3E) << 16 | at(0x3F) << 24);
        out.hotkey = static_cast<WORD>(at(0x40) | at(0x41) << 8);
    }
    return out;
}
