// Shell links (.lnk files) through the shell's link object.
#pragma once
#include <windows.h>

#include "vcl/System.hpp"

// One shortcut. An empty text, a hotkey of 0 and a show command of 0 leave
// that property at the shell's default.
struct TShortcutCfg {
    UnicodeString name;    // base name of the link file, without ".lnk"
    UnicodeString folder;  // used when no special folder is given; trailing '\' optional
    UnicodeString target;
    UnicodeString arguments;
    UnicodeString iconFile;  // used only when the file exists
    int iconIndex = 0;
    UnicodeString workingFolder;
    UnicodeString description;
    // Virtual-key code in the low byte, modifiers in the high byte
    // (HOTKEYF_SHIFT 1, HOTKEYF_CONTROL 2, HOTKEYF_ALT 4).
    WORD hotkey = 0;
    int showCommand = SW_SHOWNORMAL;
};

class TWinShortCut {
public:
    // Writes `cfg.name` + ".lnk" into the shell special folder `folderId`
    // (a CSIDL value) or, for a negative `folderId`, into `cfg.folder`.
    // True when the link file was saved; an existing one is replaced.
    // False, with nothing written, when the folder does not exist, when the
    // link path would not fit MAX_PATH (260 UTF-16 units, terminating zero
    // included), when COM or the link object is unavailable, or when the
    // shell refuses the target or the arguments. Refused icon, working folder,
    // description, hotkey or show command leave that property at its default.
    // Initialises and uninitialises COM around its own work.
    bool createShortcut(const TShortcutCfg& cfg, int folderId);
};
