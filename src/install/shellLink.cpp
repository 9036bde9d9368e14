#include "install/shellLink.h"

#include <objbase.h>
#include <shlobj.h>

#include "system/ComHolders.h"
#include "vcl/SysUtils.hpp"

namespace {
// Our own copies of the three identifiers: the import library's versions live
// in one object file with every other GUID of the SDK (about 40 KB).
const GUID kClsidShellLink = {0x00021401, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const GUID kIidShellLinkW = {0x000214F9, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const GUID kIidPersistFile = {0x0000010B, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
}  // namespace

namespace {

// The file-system folder of a shell special folder, empty when the shell has
// none (virtual folders such as "My Computer") or does not know the id.
UnicodeString specialFolderPath(int csidl) {
    PidlHolder pidl;
    if (FAILED(SHGetSpecialFolderLocation(nullptr, csidl, pidl.out())) || !pidl.get()) return {};
    wchar_t path[MAX_PATH] = {};
    if (!SHGetPathFromIDListW(pidl.get(), path)) return {};
    return path;
}

// The full path of the link file, or empty when the receiving folder does not
// exist or the path does not fit MAX_PATH UTF-16 units with its terminating
// zero. Cutting it to fit would write the link somewhere else, so a long
// path is refused instead.
UnicodeString linkPathFor(const TShortcutCfg& cfg, int folderId) {
    UnicodeString folder = folderId >= 0 ? specialFolderPath(folderId) : cfg.folder;
    if (!DirectoryExists(folder)) return {};
    // Special folders come without a trailing backslash, except a drive root.
    UnicodeString link = IncludeTrailingPathDelimiter(folder) + cfg.name + L".lnk";
    if (link.size() + 1 > MAX_PATH) return {};
    return link;
}

// Sets the link's properties in a fixed order. Only a refused target or
// argument line makes the link unusable; the other properties fall back to
// the shell's defaults when refused, so their results are deliberately not
// looked at.
bool setLinkProperties(IShellLinkW* link, const TShortcutCfg& cfg) {
    if (!cfg.target.empty() && FAILED(link->SetPath(cfg.target.c_str()))) return false;
    if (!cfg.arguments.empty() && FAILED(link->SetArguments(cfg.arguments.c_str()))) return false;
    if (!cfg.iconFile.empty() && FileExists(cfg.iconFile))
        link->SetIconLocation(cfg.iconFile.c_str(), cfg.iconIndex);
    if (!cfg.workingFolder.empty()) link->SetWorkingDirectory(cfg.workingFolder.c_str());
    if (!cfg.description.empty()) link->SetDescription(cfg.description.c_str());
    if (cfg.hotkey != 0) link->SetHotkey(cfg.hotkey);
    if (cfg.showCommand != 0) link->SetShowCmd(cfg.showCommand);
    return true;
}

}  // namespace

bool TWinShortCut::createShortcut(const TShortcutCfg& cfg, int folderId) {
    const UnicodeString linkPath = linkPathFor(cfg, folderId);
    if (linkPath.empty()) return false;

    // Declared first so that it is torn down after the interfaces below.
    ComApartment com;
    if (!com.ok()) return false;
    ComRef<IShellLinkW> link;
    if (FAILED(CoCreateInstance(kClsidShellLink, nullptr, CLSCTX_INPROC_SERVER, kIidShellLinkW,
                                link.out())))
        return false;
    ComRef<IPersistFile> file;
    if (FAILED(link->QueryInterface(kIidPersistFile, file.out()))) return false;

    if (!setLinkProperties(link.get(), cfg)) return false;
    // TRUE: the saved file becomes the object's current file, as a shortcut
    // written by the shell itself would.
    return SUCCEEDED(file->Save(linkPath.c_str(), TRUE));
}
