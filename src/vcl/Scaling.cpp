/*
 * Converts 96-DPI lengths to pixels and asks user32 for DPI values, looking up each newer call
 * once into a function-local static; where one is absent, windowDpi falls back to systemDpi, and
 * that to the screen DC, then kDesignDpi.
 */
#include "vcl/Scaling.hpp"

namespace {

// user32 is imported, so its module is loaded for the process's life.
template <class Fn>
Fn user32Export(const char* name) {
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    // Nothing checks Fn against the export, so its signature and WINAPI convention must match
    // exactly.
    return user32 ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(user32, name))) : nullptr;
}

}  // namespace

RECT scaleRectToDpi(const RECT& r, int dpi) {
    // At 144 DPI edges 1 and 2 become 2 and 3, one pixel apart; the width scaled alone would give
    // 2.
    return {scaleToDpi(r.left, dpi), scaleToDpi(r.top, dpi), scaleToDpi(r.right, dpi), scaleToDpi(r.bottom, dpi)};
}

int systemDpi() {
    static const auto getDpiForSystem = user32Export<UINT(WINAPI*)()>("GetDpiForSystem");
    if (getDpiForSystem) return static_cast<int>(getDpiForSystem());
    HDC screen = GetDC(nullptr);
    int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : kDesignDpi;
    if (screen) ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : kDesignDpi;
}

int windowDpi(HWND hwnd) {
    static const auto getDpiForWindow = user32Export<UINT(WINAPI*)(HWND)>("GetDpiForWindow");
    if (getDpiForWindow && hwnd) {
        int dpi = static_cast<int>(getDpiForWindow(hwnd));
        // Zero means an invalid window handle.
        if (dpi > 0) return dpi;
    }
    return systemDpi();
}

void adjustWindowRectForDpi(RECT* rect, DWORD style, DWORD exStyle, int dpi) {
    static const auto adjustForDpi =
        user32Export<BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT)>("AdjustWindowRectExForDpi");
    // FALSE reserves no menu row; a failed call also falls through.
    if (adjustForDpi && adjustForDpi(rect, style, FALSE, exStyle, static_cast<UINT>(dpi))) return;
    AdjustWindowRectEx(rect, style, FALSE, exStyle);
}

void enableNonClientDpiScaling(HWND hwnd) {
    static const auto enable = user32Export<BOOL(WINAPI*)(HWND)>("EnableNonClientDpiScaling");
    if (enable) enable(hwnd);
}
