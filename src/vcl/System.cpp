#include "vcl/System.hpp"

#include <windows.h>
#include <shellapi.h>

#include <cstdlib>

#include "vcl/ownedResources.hpp"

namespace {

// CommandLineToArgvW treats the first word with the special rules for
// program paths, exactly as the C runtime does.
struct ArgList {
    int argc = 0;  // declared first: argv's initialiser writes it
    LocalMemory<LPWSTR> argv{CommandLineToArgvW(GetCommandLineW(), &argc)};
};

UnicodeString ownExePath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
        if (n == 0) return UnicodeString();
        if (n < path.size()) { path.resize(n); return path; }
        path.resize(path.size() * 2);
    }
}

}  // namespace

// libstdc++'s default terminate handler prints the demangled type of an
// uncaught exception, which links its whole demangler (about 45 KB) into a GUI
// program that has no console to print on. Every exception of this program is
// caught; should one escape, ending at once is all that is left to do.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx

int ParamCount() {
    ArgList args;
    return args.argv.get() && args.argc > 0 ? args.argc - 1 : 0;
}

UnicodeString ParamStr(int index) {
    if (index == 0) return ownExePath();
    ArgList args;
    if (!args.argv.get() || index < 0 || index >= args.argc) return UnicodeString();
    return args.argv.get()[index];
}

AnsiString toAnsi(const UnicodeString& text) {
    if (text.empty()) return AnsiString();
    int n = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                nullptr, 0, nullptr, nullptr);
    AnsiString out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &out[0], n,
                        nullptr, nullptr);
    return out;
}

UnicodeString fromAnsi(const AnsiString& text) {
    if (text.empty()) return UnicodeString();
    int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    UnicodeString out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &out[0], n);
    return out;
}

bool survivesAnsiCodePage(const UnicodeString& text) { return fromAnsi(toAnsi(text)) == text; }
