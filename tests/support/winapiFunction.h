// Seams and callbacks of the platform take WINAPI functions: __stdcall on
// i686, where a lambda's own conversion gives a __cdecl pointer that does not
// compile (and on x86_64 the difference is invisible, so a slip there shows
// only in the 32-bit build). winapi(lambda) converts to any WINAPI function
// pointer whose parameters the lambda accepts:
//     seam.open = winapi([](LPCWSTR, DWORD) -> HANDLE { return nullptr; });
// The lambda must capture nothing; it is called through a default-constructed
// copy of its type.
#pragma once

#include <windows.h>

#include <type_traits>

template <typename Lambda>
class WinapiFunction {
public:
    template <typename R, typename... A>
    using Pointer = R(WINAPI*)(A...);

    template <typename R, typename... A>
    operator Pointer<R, A...>() const {
        return &call<R, A...>;
    }

private:
    template <typename R, typename... A>
    static R WINAPI call(A... args) {
        return static_cast<R>(Lambda{}(args...));
    }
};

template <typename Lambda>
WinapiFunction<Lambda> winapi(Lambda) {
    static_assert(std::is_empty_v<Lambda> && std::is_default_constructible_v<Lambda>,
                  "winapi() takes a lambda without captures");
    return {};
}
