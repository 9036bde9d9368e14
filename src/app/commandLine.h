// The setup program's command line: the switches of an unattended
// installation, apart from the word "second" that marks the elevated copy.
#pragma once
#include <vector>

#include "vcl/System.hpp"

// The arguments after the program's name. Blanks and tabs outside double
// quotes separate them; a double quote only opens or closes a quoted stretch
// and is dropped, so `/DIR="C:\CAD Tools\"` is one argument ending in a
// backslash (a backslash never escapes anything, unlike the C runtime's rules).
std::vector<UnicodeString> splitArguments(const UnicodeString& commandLine);

// One argument as the copy's command line carries it: in double quotes when it
// is empty or holds a blank or tab, else unchanged. Arguments from
// splitArguments hold no double quote, so a quoted one stays one argument.
UnicodeString quoteArgument(const UnicodeString& argument);

// The name of switch `argument` ("/DIR=C:\x" gives "dir"): after its '/'
// or '-', up to its '=', lower-cased (A..Z only).
UnicodeString switchName(const UnicodeString& argument);

struct CommandLine {
    bool second = false;       // the first argument is "second", any letter case
    bool unattended = false;   // /S, /SILENT or /VERYSILENT
    bool help = false;         // /? or /HELP
    bool hasDir = false;
    UnicodeString dir;         // /DIR=: the text of the install-folder field
    bool hasCad = false;
    UnicodeString cad;         // /CAD=: the text of the CAD-program field
    int allUsers = -1;         // /ALLUSERS 1, /CURRENTUSER 0, neither -1 (the wizard's default)
    bool noDesktopIcon = false;
    bool noStartMenu = false;
    bool launch = false;
    bool hasLog = false;
    UnicodeString logFile;     // /LOG=
    // /LOGID=: which file the first process made for the log (its
    // fileIdentity), on the elevated copy's argument line only.
    UnicodeString logId;
    // The first argument that is not a known switch (empty when all are):
    // any argument that begins with '/' or '-' and is not one of the above,
    // a switch that needs a value and has none, or one that takes none and
    // has one.
    UnicodeString bad;
    // Every argument that begins with '/' or '-', as given: what the elevated
    // copy is started with.
    std::vector<UnicodeString> switches;
};

// Reads the arguments after the program's name. Switches begin with '/' or
// '-', in any letter case, anywhere; other words are not switches and keep
// their old meaning (only "second" as the first one counts).
CommandLine parseCommandLine(const std::vector<UnicodeString>& arguments);
