// Core types of our small stand-in for the VCL: text, exceptions and the
// command line. Everything here is plain Win32 underneath.
#pragma once
#include <string>

using UnicodeString = std::wstring;
using AnsiString = std::string;

// Base of every error the platform layer raises. Event handlers that let one
// escape are caught by the application object and shown in its error box.
class Exception {
public:
    explicit Exception(UnicodeString message) : Message(std::move(message)) {}
    virtual ~Exception() = default;
    UnicodeString Message;
};

class EInOutError : public Exception {
public:
    EInOutError(UnicodeString message, unsigned long errorCode)
        : Exception(std::move(message)), ErrorCode(errorCode) {}
    unsigned long ErrorCode;
};
class ERegistryException : public Exception { using Exception::Exception; };
class EIniFileException : public Exception { using Exception::Exception; };

// The command line, split by the same rules as the C runtime's argv
// (CommandLineToArgvW). ParamStr(0) is the program's path; out of range gives
// the empty text.
int ParamCount();
UnicodeString ParamStr(int index);

// Windows' ANSI code page conversions (CP_ACP), as the VCL's AnsiString does.
AnsiString toAnsi(const UnicodeString& text);
UnicodeString fromAnsi(const AnsiString& text);
// True when the text comes back unchanged through the ANSI code page (no '?'
// and no best-fit substitutes), that is when an ANSI file can hold it.
bool survivesAnsiCodePage(const UnicodeString& text);
