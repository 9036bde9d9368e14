/*
 * Turns the raw command line into the settings that steer a run. splitArguments cuts the text into
 * words and drops the quotes, and parseCommandLine then sorts those words into a CommandLine,
 * using switchName to compare names without regard to letter case. quoteArgument goes the other
 * way, so that a word put back on a command line is split into the same word again. Nothing here
 * reports an error: an unusable switch is only noted in the result for the caller to act on.
 */
#include "app/commandLine.h"

#include <windows.h>

#include "vcl/SysUtils.hpp"

namespace {

bool isBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

}  // namespace

UnicodeString switchName(const UnicodeString& argument) {
    const size_t equals = argument.find(L'=');
    // The argument must not be empty, since the name starts at index 1. For "/DIR=C:\x" the '=' is
    // at 4, so 3 characters are taken.
    return LowerCase(argument.substr(1, equals == UnicodeString::npos ? UnicodeString::npos : equals - 1));
}

std::vector<UnicodeString> splitArguments(const UnicodeString& commandLine) {
    std::vector<UnicodeString> arguments;
    size_t i = 0;
    const size_t n = commandLine.size();
    // The program's name: up to the closing quote when it starts with one,
    // else up to the first blank (a quote inside it does not count).
    if (i < n && commandLine[i] == L'"') {
        size_t close = commandLine.find(L'"', 1);
        // Without a closing quote the whole line counts as the program's name and no arguments
        // follow.
        i = close == UnicodeString::npos ? n : close + 1;
    }
    while (i < n && !isBlank(commandLine[i])) ++i;
    for (;;) {
        while (i < n && isBlank(commandLine[i])) ++i;
        if (i >= n) break;
        UnicodeString argument;
        bool quoted = false;
        // Quotes may open in mid-word, and an unclosed one runs to the end of the line. A bare ""
        // still yields an empty argument.
        for (; i < n && (quoted || !isBlank(commandLine[i])); ++i) {
            if (commandLine[i] == L'"') quoted = !quoted;
            else argument += commandLine[i];
        }
        arguments.push_back(argument);
    }
    return arguments;
}

UnicodeString quoteArgument(const UnicodeString& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t") == UnicodeString::npos) return argument;
    return L"\"" + argument + L"\"";
}

CommandLine parseCommandLine(const std::vector<UnicodeString>& arguments) {
    CommandLine c;
    c.second = !arguments.empty() && LowerCase(arguments[0]) == L"second";
    for (const UnicodeString& argument : arguments) {
        if (argument.empty() || (argument[0] != L'/' && argument[0] != L'-')) continue;
        c.switches.push_back(argument);
        size_t equals = argument.find(L'=');
        const UnicodeString name = switchName(argument);
        const bool hasValue = equals != UnicodeString::npos;
        const UnicodeString value = hasValue ? argument.substr(equals + 1) : UnicodeString();
        bool known = true;
        // An empty value fails this test and falls through to the hasValue branch below, which
        // marks the switch as bad. When a switch is repeated, the last one wins.
        if (name == L"dir" && hasValue && !value.empty()) {
            c.hasDir = true;
            c.dir = value;
        } else if (name == L"cad" && hasValue && !value.empty()) {
            c.hasCad = true;
            c.cad = value;
        } else if (name == L"log" && hasValue && !value.empty()) {
            c.hasLog = true;
            c.logFile = value;
        } else if (name == L"logid" && hasValue && !value.empty()) {
            c.logId = value;
        } else if (hasValue) {
            known = false;
        } else if (name == L"s" || name == L"silent" || name == L"verysilent") {
            c.unattended = true;
        } else if (name == L"?" || name == L"help") {
            c.help = true;
        } else if (name == L"allusers") {
            c.allUsers = 1;
        } else if (name == L"currentuser") {
            c.allUsers = 0;
        } else if (name == L"nodesktopicon") {
            c.noDesktopIcon = true;
        } else if (name == L"nostartmenu") {
            c.noStartMenu = true;
        } else if (name == L"launch") {
            c.launch = true;
        } else {
            known = false;
        }
        // Parsing goes on after a bad switch, so an /S behind it still makes the run unattended.
        if (!known && c.bad.empty()) c.bad = argument;
    }
    return c;
}
