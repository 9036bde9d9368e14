// What the contact links of the wizard's left-hand column need from the
// shell: a new mail to the maker's support address, and the user's browser.
// No window of its own: the wizard shows the boxes (wizard/contactLinks.h).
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

// The e-mail link: "mailto:<address>?subject=<subject>" opened through the
// shell with SW_SHOW. Whether a mail program took it is not looked at; no box.
void openSupportMail();

// Starts the browser command with one blank and `address` appended (the line
// in the ANSI code page, through WinExec, SW_SHOW; its result is not looked
// at). An elevated process whose desktop shell is not elevated hands the
// address itself to that shell instead (`command` is not used: the user's
// own default browser opens it as the user), or starts nothing where there
// is no desktop shell (see userStartRoute); the mail link likewise.
void startBrowser(const UnicodeString& command, const UnicodeString& address);

// The command line that starts the user's web browser, looked up afresh on
// every call, or the empty text. In an elevated process (see
// processIsElevated) only the machine's classes below HKEY_LOCAL_MACHINE
// are read, in the same order: the program that they associate with
// ".html", else their htmlfile key's command. Otherwise:
// - the program associated with ".HTML", its path in double quotes. An
//   association yields a bare path, not a command line, and a bare path with
//   a blank in it ("C:\Program Files\...") would let a program named after
//   its first word (C:\Program.exe) start in its place;
// - else the default value of HKEY_CLASSES_ROOT\htmlfile\shell\open\command,
//   unchanged: that is a command line already (empty when the value is
//   missing or empty);
// - else, the key not opening with KEY_READ, the empty text, and
//   *handlerKeyMissing (when given) becomes true; the caller names the key.
// The key path is kHtmlOpenCommandKey, below HKEY_CLASSES_ROOT.
inline constexpr const wchar_t kHtmlOpenCommandKey[] = L"htmlfile\\shell\\open\\command";
UnicodeString getDefaultBrowserCommand(bool* handlerKeyMissing = nullptr);

// The machine's own classes, without the user's (HKEY_LOCAL_MACHINE).
inline constexpr const wchar_t kMachineClassesKey[] = L"Software\\Classes\\";

// The program of a command line: the quoted text at its start without the
// quotes, else the text up to its first ".exe" that ends a word, else its
// first word; `rest` (when given) gets what follows, without
// the blanks in between.
UnicodeString commandProgram(const UnicodeString& command, UnicodeString* rest);

// The program that the machine's own classes associate with `extension`
// (its ProgID's open command's program, see commandProgram), never the
// user's; empty when they associate none.
UnicodeString machineAssociatedProgram(const UnicodeString& extension);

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
