// The C++ library's own error helpers (std::__throw_length_error and its
// kin, which the string and container code calls), defined here so that the
// linker takes these instead of the library's. The library's versions throw
// std::length_error and its siblings, whose code drags in a second,
// copy-on-write string implementation and its helpers: about 55 KB of the
// 32-bit exe. These throw the same exceptions where they are small, and one
// small std::exception otherwise; the program catches std::exception (with
// its text) and everything else, never a particular library error, so every
// catch still sees what it saw before, with the library's own texts.
//
// Every helper of the library's set is defined, so the library's object
// file is never needed and cannot clash with this one.
#include <bits/functexcept.h>

#include <cstdarg>
#include <cstddef>
#include <exception>
#include <new>
#include <typeinfo>
#if ARVEX_ONE_THREAD
#include <bits/gthr.h>
#endif

namespace {

class LibraryError : public std::exception {
public:
    LibraryError() = default;
    explicit LibraryError(const char* text) { append(text ? text : ""); }
    const char* what() const noexcept override { return text_; }

    // The library's formats use only %s, %zu and %% (its own small printf).
    void appendFormatted(const char* format, va_list args) {
        for (const char* p = format; *p; ++p) {
            if (p[0] == '%' && p[1] == 's') {
                append(va_arg(args, const char*));
                ++p;
            } else if (p[0] == '%' && p[1] == 'z' && p[2] == 'u') {
                appendNumber(va_arg(args, size_t));
                p += 2;
            } else if (p[0] == '%' && p[1] == '%') {
                append("%");
                ++p;
            } else {
                const char one[2] = {*p, '\0'};
                append(one);
            }
        }
    }

private:
    void append(const char* text) {
        while (*text && length_ + 1 < sizeof text_) text_[length_++] = *text++;
        text_[length_] = '\0';
    }
    void appendNumber(size_t value) {
        char digits[24];
        char* p = digits + sizeof digits;
        *--p = '\0';
        do *--p = static_cast<char>('0' + value % 10);
        while ((value /= 10) != 0);
        append(p);
    }

    char text_[256] = {};
    size_t length_ = 0;
};

}  // namespace

namespace std {

void __throw_bad_alloc() { throw bad_alloc(); }
void __throw_bad_array_new_length() { throw bad_array_new_length(); }
void __throw_bad_cast() { throw bad_cast(); }
void __throw_bad_typeid() { throw bad_typeid(); }
void __throw_bad_exception() { throw bad_exception(); }
void __throw_logic_error(const char* text) { throw LibraryError(text); }
void __throw_domain_error(const char* text) { throw LibraryError(text); }
void __throw_invalid_argument(const char* text) { throw LibraryError(text); }
void __throw_length_error(const char* text) { throw LibraryError(text); }
void __throw_out_of_range(const char* text) { throw LibraryError(text); }
void __throw_out_of_range_fmt(const char* format, ...) {
    LibraryError error;
    va_list args;
    va_start(args, format);
    error.appendFormatted(format, args);
    va_end(args);
    throw error;
}
void __throw_runtime_error(const char* text) { throw LibraryError(text); }
void __throw_range_error(const char* text) { throw LibraryError(text); }
void __throw_overflow_error(const char* text) { throw LibraryError(text); }
void __throw_underflow_error(const char* text) { throw LibraryError(text); }

}  // namespace std

#if ARVEX_ONE_THREAD
// The exception runtime's record of the exceptions caught and not yet caught
// is per thread; the library keeps it in emulated thread-local storage, whose
// support code (libgcc's emutls) is about 1.5 KB of the 32-bit exe. A program
// with one thread keeps it in one static record of the same layout.
namespace __cxxabiv1 {

struct __cxa_eh_globals {
    void* caughtExceptions;
    unsigned int uncaughtExceptions;
};

namespace {
__cxa_eh_globals ehGlobals;
}

extern "C" __cxa_eh_globals* __cxa_get_globals() noexcept { return &ehGlobals; }
extern "C" __cxa_eh_globals* __cxa_get_globals_fast() noexcept { return &ehGlobals; }

}  // namespace __cxxabiv1

// The exception runtime guards its emergency buffer (for a throw when memory
// runs out) with a mutex of the thread library. With one thread there is no
// other thread to keep out: these stand in for the library's mutex functions,
// and the thread library (semaphores, thread-local keys and their imports)
// stays out of the exe, about 2.5 KB.
extern "C" {
void __gthr_win32_mutex_init_function(__gthread_mutex_t* mutex) { *mutex = __gthread_mutex_t(); }
int __gthr_win32_mutex_lock(__gthread_mutex_t*) { return 0; }
int __gthr_win32_mutex_unlock(__gthread_mutex_t*) { return 0; }
void __gthr_win32_mutex_destroy(__gthread_mutex_t*) {}
}
#endif

#if ARVEX_NO_RUNTIME_RELOCATOR
// The C runtime's start-up patches the addresses of data that a program takes
// from a DLL without declaring it imported, through a list that ld makes
// (runtime pseudo relocations). The program has no such data: its link stops
// if that list is not empty (tools/exe/noPseudoRelocations.ld), so there is
// nothing to patch, and the patching code with the helpers that find and
// unprotect sections stays out of the exe, about 3 KB.
extern "C" void _pei386_runtime_relocator() {}
#endif
