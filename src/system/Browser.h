// The contact links of the wizard's left-hand column: a new mail to the
// maker's support address, and the maker's web site in the user's browser.
// Part of the Helper unit's services; unlike the rest of them, the two entry
// points own their whole click, error boxes included, so that the wizard's
// handlers stay one line each.
#pragma once
#include <windows.h>

#include "buildSettings.h"
#include "vcl/System.hpp"

// Build-time settings (CMake cache: ARVEX_SUPPORT_MAIL, ARVEX_SUPPORT_SUBJECT,
// ARVEX_WEB_SITE). The subject is plain ASCII letters: it goes into the mail
// link unescaped.
inline constexpr const wchar_t supportMailAddress[] = ARVEX_SUPPORT_MAIL;
inline constexpr const wchar_t supportMailSubject[] = ARVEX_SUPPORT_SUBJECT;
inline constexpr const wchar_t webSiteAddress[] = ARVEX_WEB_SITE;

// The catalogue number asked for ahead of the key path in the box about a
// missing HTML handler key. No table has it, so the lookup yields the empty
// text (and leaves an empty entry); giving the number a text in both tables
// is all it takes to put a sentence there.
inline constexpr int kMissingHtmlKeyMessage = 1311;

// The e-mail link: "mailto:<address>?subject=<subject>" opened through the
// shell with SW_SHOW. Whether a mail program took it is not looked at; no box.
void openSupportMail();

// The web link: starts the browser command of getDefaultBrowserCommand with
// one blank and the web site address appended (the line in the ANSI code page,
// through WinExec, SW_SHOW; its result is not looked at). Without a command:
// an error box with catalogue message 17. EInOutError (no temporary name) and
// ERegistryException (a default value that is not text) pass to the caller,
// the VCL's handler of the click.
void openWebSite();

// The command line that starts the user's web browser, looked up afresh on
// every call, or the empty text:
// - the program associated with ".HTML", its path in double quotes. An
//   association yields a bare path, not a command line, and a bare path with
//   a blank in it ("C:\Program Files\...") would let a program named after
//   its first word (C:\Program.exe) start in its place;
// - else the default value of HKEY_CLASSES_ROOT\htmlfile\shell\open\command,
//   unchanged: that is a command line already (empty when the value is
//   missing or empty);
// - else, the key not opening with KEY_READ, the empty text, after an error
//   box that names the key.
UnicodeString getDefaultBrowserCommand();

// The full path of the program associated with files named `extension`
// (with its leading dot), or the empty text. Asks the shell about an empty
// probe file in the user's temporary folder, named after a fresh unique
// temporary file plus `extension` and created exclusively, so that nobody
// can hand this function a file of theirs; both files are gone again when it
// returns. A probe name that exists already counts as no association.
// Raises EInOutError when no unique temporary name can be made.
UnicodeString findExecutableForExtension(UnicodeString extension);

// Tests take the moment between naming the probe and creating it, which is
// where another user's file would get in the way; it defaults to CreateFileW.
using ProbeCreateFn = HANDLE(WINAPI*)(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE);
extern ProbeCreateFn probeCreateFile;
